#pragma once
// Ending a run before its time limit: a newer request makes an older one's git stop (a search
// superseded by the next keystroke), so no core keeps working for an answer nobody waits for.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vm {

class Cancellation {
public:
    Cancellation();
    ~Cancellation();
    Cancellation(const Cancellation&) = delete;
    Cancellation& operator=(const Cancellation&) = delete;

    // Ends the runs watching this cancellation (their process groups are signalled as at their
    // time limit) and fails every later one at once.
    void cancel();
    bool cancelled() const { return cancelled_; }
    int fd() const { return fd_; } // readable once cancelled

private:
    int fd_;
    std::atomic<bool> cancelled_{false};
};

// While a scope lives, the runs its thread starts watch its cancellation.
class CancelScope {
public:
    explicit CancelScope(const Cancellation& c);
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

private:
    const Cancellation* previous_;
};

// The cancellation the current thread's runs watch, or null.
const Cancellation* current_cancellation();

// Runs under one key of which only the newest counts: beginning one cancels the one before it.
class NewestRuns {
public:
    std::shared_ptr<Cancellation> begin(const std::string& key);
    void end(const std::string& key, const std::shared_ptr<Cancellation>& run);
    // Cancels the run under `key`, if one is under way.
    void cancel(const std::string& key);

private:
    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<Cancellation>> running_;
};

// The operations the user may end (a clone, a fetch, a push), by the id the interface gave them.
NewestRuns& user_operations();

} // namespace vm
