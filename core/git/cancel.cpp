/*
 * Lets one thread end a run that another is waiting on. A Cancellation pairs a flag to test with
 * an eventfd that wakes a poll, and CancelScope makes it current for its own thread, restoring the
 * previous one at the end. NewestRuns holds the latest run under each key behind a mutex.
 */
#include "core/git/cancel.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace vm {

namespace {
thread_local const Cancellation* current = nullptr;
}

Cancellation::Cancellation() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Cancellation::~Cancellation() {
    if (fd_ >= 0) ::close(fd_);
}

void Cancellation::cancel() {
    // Only the first call writes to the descriptor; repeated calls change nothing.
    if (cancelled_.exchange(true)) return;
    const std::uint64_t one = 1;
    if (fd_ >= 0) [[maybe_unused]] auto n = ::write(fd_, &one, sizeof one);
}

CancelScope::CancelScope(const Cancellation& c) : previous_(current) { current = &c; }

CancelScope::~CancelScope() { current = previous_; }

const Cancellation* current_cancellation() { return current; }

std::shared_ptr<Cancellation> NewestRuns::begin(const std::string& key) {
    auto run = std::make_shared<Cancellation>();
    std::lock_guard lock(mutex_);
    auto& slot = running_[key];
    if (slot) slot->cancel();
    slot = run;
    return run;
}

void NewestRuns::end(const std::string& key, const std::shared_ptr<Cancellation>& run) {
    std::lock_guard lock(mutex_);
    // If B replaced A under this key, A's late end finds B here and must leave it cancellable.
    if (auto it = running_.find(key); it != running_.end() && it->second == run) running_.erase(it);
}

void NewestRuns::cancel(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (auto it = running_.find(key); it != running_.end()) it->second->cancel();
}

NewestRuns& user_operations() {
    static NewestRuns operations;
    return operations;
}

} // namespace vm
