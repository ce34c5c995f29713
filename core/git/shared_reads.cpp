/*
 * Lets identical read-only git runs begun within 250 ms of each other share one answer. A thread
 * opts in by holding a ReadGenerationScope; run_shared_read then looks up its key under a lock and
 * either waits for the future found there or registers its own, runs git outside the lock and
 * publishes the result. With no scope, or one for another repository, git runs directly.
 */
#include "core/git/shared_reads.hpp"

#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <mutex>

namespace vm {

namespace {

using Clock = std::chrono::steady_clock;

// As the dispatcher's own sharing: a read this recent answers as well as a new run would.
constexpr auto kShareWindow = std::chrono::milliseconds(250);

struct SharedRun {
    Clock::time_point started;
    std::shared_future<Result<GitOutput>> answer;
};

std::mutex runs_mu;
std::map<std::string, SharedRun> runs; // by repository, generation and arguments

thread_local const ReadGenerationScope* current_scope = nullptr;

std::string key_of(const std::string& repo, std::uint64_t generation, const Argv& args) {
    std::string key = repo + '\0' + std::to_string(generation);
    for (const auto& a : args) key += '\0' + a;
    return key;
}

// Runs that can no longer be joined; only finished ones, whose answers nobody waits for here.
void forget_old(Clock::time_point now) {
    std::erase_if(runs, [&](const auto& entry) {
        const auto& run = entry.second;
        return now - run.started >= kShareWindow &&
               run.answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
}

} // namespace

// Scopes nest and must end in reverse order on the thread that opened them. repo_ is a reference,
// so its string must outlive the scope.
ReadGenerationScope::ReadGenerationScope(const std::string& repo, std::uint64_t generation)
    : previous_(current_scope), repo_(repo), generation_(generation) {
    current_scope = this;
}

ReadGenerationScope::~ReadGenerationScope() { current_scope = previous_; }

Result<GitOutput> run_shared_read(Runner& git, const std::string& repo, const Argv& args) {
    const ReadGenerationScope* scope = current_scope;
    if (!scope || scope->repo_ != repo) return git.run_git(repo, args, RunMode::ReadOnly);
    const std::string key = key_of(repo, scope->generation_, args);
    std::shared_future<Result<GitOutput>> joined;
    std::promise<Result<GitOutput>> mine;
    {
        std::lock_guard lock(runs_mu);
        const auto now = Clock::now();
        forget_old(now);
        auto it = runs.find(key);
        // Age counts from the start of a run: one begun 300 ms ago is replaced even if unfinished,
        // while its waiters keep its future.
        if (it != runs.end() && now - it->second.started < kShareWindow) joined = it->second.answer;
        else runs.insert_or_assign(key, SharedRun{now, mine.get_future().share()});
    }
    if (joined.valid()) return joined.get();
    auto result = git.run_git(repo, args, RunMode::ReadOnly);
    mine.set_value(result);
    return result;
}

} // namespace vm
