#include "core/bridge/dispatcher.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "core/git/cancel.hpp"
#include "core/git/progress.hpp"
#include "core/git/shared_reads.hpp"

namespace vm {

namespace {

using Clock = std::chrono::steady_clock;

// A read that started this recently answers later identical requests as well as a new run would.
constexpr auto kShareWindow = std::chrono::milliseconds(250);

// Reads of the local repository only: identical ones may share one run.
const std::set<std::string, std::less<>> kSharedReads = {
    "get_status",   "get_diff",     "get_file_versions", "compare_refs",     "list_tree",
    "list_tree_if_changed", "get_file_content", "grep_repo", "head_is_pushed", "list_branches", "ahead_behind",
    "operation_state", "get_log",   "file_log",          "unpushed_commits", "commit_files",
    "commit_file_diff", "list_stashes", "list_tags", "search_commits",
};

// Commands that wait on a remote or the hosting service, for up to their long limits.
const std::set<std::string, std::less<>> kNetworkCommands = {
    "clone_repo", "fetch",           "pull",      "push",      "push_branch",     "update_branch",
    "pr_list",    "pr_view",         "pr_files",  "pr_create", "pr_review",       "pr_comment",
    "pr_merge",   "pr_add_reviewer", "pr_remove_reviewer",     "repo_provider",   "gh_accounts",
    "gh_switch",
};

std::string text_arg(const Json& args, const char* key) {
    auto it = args.find(key);
    return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Two requests with the same arguments are one read, whatever the order of their members: a web
// view hands the page's arguments over in an order of its own.
std::string share_text(const Json& args) { return nlohmann::json::parse(args.dump()).dump(); }

struct Task {
    std::string name;
    Json args;
    std::string repo;        // empty: no repository, not limited per repository
    std::string share_key;   // empty: never shared
    std::uint64_t generation = 0;
    std::vector<Dispatcher::Responder> responders;
    std::optional<Clock::time_point> started;
    std::string operation_id;                  // empty: not an operation the user can end
    std::shared_ptr<Cancellation> operation;
    Dispatcher::EventEmitter events;           // the first asker's: those who share its run get none
    std::optional<Clock::time_point> keep_until; // a read started ahead: joinable until then
    std::optional<Outcome> kept;                 // its answer, finished before anyone asked
};

// Unique in the process: a shared read of one dispatcher never joins one of another by chance.
std::uint64_t new_generation() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

} // namespace

struct Dispatcher::State {
    // A set of workers taking the first queued task whose repository is below its share.
    struct Lane {
        unsigned per_repo;
        std::deque<std::shared_ptr<Task>> queue;
        std::map<std::string, unsigned> running;
        std::vector<std::thread> workers;
    };

    const CommandTable& table;
    Runner& git;
    std::mutex mu;
    std::condition_variable wake;
    bool stopping = false;
    Lane local, network;
    std::map<std::string, std::shared_ptr<Task>> shareable;   // by share key: the latest such task
    std::map<std::string, std::uint64_t> generations;        // by repository: new when another command comes or ends

    State(const CommandTable& t, Runner& g, unsigned workers) : table(t), git(g) {
        workers = std::max(workers, 1u);
        local.per_repo = std::max(workers * 2 / 5, 1u);
        network.per_repo = std::max(workers / 8, 1u);
        start(local, workers);
        start(network, std::max(workers / 3, 1u));
    }

    ~State() {
        {
            std::lock_guard lock(mu);
            stopping = true;
        }
        wake.notify_all();
        for (Lane* lane : {&local, &network})
            for (auto& w : lane->workers) w.join();
    }

    void start(Lane& lane, unsigned n) {
        for (unsigned i = 0; i < n; ++i) lane.workers.emplace_back([this, &lane] { work(lane); });
    }

    void post(std::string name, Json args, Responder respond, EventEmitter events,
              std::optional<Clock::time_point> keep_until = {}) {
        auto task = std::make_shared<Task>();
        task->repo = text_arg(args, "repoPath");

        const bool read = kSharedReads.contains(name);
        Lane& lane = kNetworkCommands.contains(name) ? network : local;
        std::optional<Outcome> ready;
        {
            std::lock_guard lock(mu);
            const auto now = Clock::now();
            auto [at, first] = generations.try_emplace(task->repo);
            auto& generation = at->second;
            if (first) generation = new_generation(); // never one another dispatcher's reads may hold
            if (read) {
                task->share_key = name + '\n' + share_text(args);
                auto it = shareable.find(task->share_key);
                if (it != shareable.end() && it->second->generation == generation && joinable(*it->second, now)) {
                    if (it->second->kept) {
                        ready = std::move(it->second->kept);
                        shareable.erase(it); // a read started ahead answers one request
                    } else {
                        it->second->responders.push_back(std::move(respond));
                        return;
                    }
                }
            } else {
                generation = new_generation(); // what reads started before it may no longer hold
            }
            if (!ready) {
                // Registered while queued, so a cancel that comes before a worker is free still counts.
                task->operation_id = text_arg(args, "operationId");
                if (!task->operation_id.empty()) task->operation = user_operations().begin(task->operation_id);
                task->events = std::move(events);
                task->name = std::move(name);
                task->args = std::move(args);
                task->generation = generation;
                task->keep_until = keep_until;
                if (respond) task->responders.push_back(std::move(respond));
                if (read) shareable[task->share_key] = task;
                lane.queue.push_back(task);
            }
            forget_unasked(now);
        }
        if (ready) return respond(std::move(*ready));
        wake.notify_all();
    }

    static bool joinable(const Task& t, Clock::time_point now) {
        return !t.started || now - *t.started < kShareWindow || (t.keep_until && now < *t.keep_until);
    }

    // Answers of reads started ahead that nobody asked for in time, or that a command may have outdated.
    void forget_unasked(Clock::time_point now) {
        std::erase_if(shareable, [&](const auto& entry) {
            const Task& t = *entry.second;
            return t.kept && (now >= *t.keep_until || t.generation != generations[t.repo]);
        });
    }

    // The first task this lane may start now; all of them once stopping, so the queue runs out.
    std::shared_ptr<Task> take(Lane& lane) {
        for (auto it = lane.queue.begin(); it != lane.queue.end(); ++it) {
            const auto& repo = (*it)->repo;
            auto running = lane.running.find(repo);
            if (!stopping && !repo.empty() && running != lane.running.end() && running->second >= lane.per_repo) continue;
            auto task = *it;
            lane.queue.erase(it);
            return task;
        }
        return nullptr;
    }

    // A shared read's own git reads may join those of other reads of its generation; a command
    // that may write reads on its own.
    Outcome invoke(const Task& task) {
        if (task.share_key.empty()) return table.invoke(task.name, task.args, git);
        ReadGenerationScope scope(task.repo, task.generation);
        return table.invoke(task.name, task.args, git);
    }

    // A command's events go to its asker. An operation's runs watch its cancellation and report their
    // progress; once cancelled, its failure is the cancellation, whatever the run that noticed it
    // made of it.
    Outcome run(const Task& task) {
        std::optional<EventScope> events;
        if (task.events) events.emplace(task.events);
        if (!task.operation) return invoke(task);
        Outcome outcome;
        {
            CancelScope cancel(*task.operation);
            ProgressScope progress([&task](const Progress& p) {
                if (task.events) task.events(kProgressEvent, p.to_json(task.operation_id));
            });
            outcome = table.invoke(task.name, task.args, git);
        }
        user_operations().end(task.operation_id, task.operation);
        if (!outcome.ok && task.operation->cancelled()) outcome = {false, GitError::cancelled().to_json()};
        return outcome;
    }

    void work(Lane& lane) {
        std::unique_lock lock(mu);
        for (;;) {
            std::shared_ptr<Task> task;
            wake.wait(lock, [&] { return (task = take(lane)) || (stopping && lane.queue.empty()); });
            if (!task) return;
            task->started = Clock::now();
            ++lane.running[task->repo];
            lock.unlock();
            Outcome outcome = run(*task);
            lock.lock();
            if (--lane.running[task->repo] == 0) lane.running.erase(task->repo);
            if (task->share_key.empty()) generations[task->repo] = new_generation();
            else if (auto it = shareable.find(task->share_key); it != shareable.end() && it->second == task) {
                if (task->responders.empty() && task->keep_until) task->kept = outcome; // until asked for
                else shareable.erase(it);
            }
            auto responders = std::move(task->responders);
            lock.unlock();
            wake.notify_all(); // a repository below its share again
            for (auto& respond : responders) {
                try {
                    respond(outcome);
                } catch (...) {
                    // A failing responder must not take a worker with it.
                }
            }
            lock.lock();
        }
    }
};

Dispatcher::Dispatcher(const CommandTable& table, Runner& git, unsigned workers)
    : table_(table), git_(git), state_(std::make_unique<State>(table, git, workers)) {}

Dispatcher::~Dispatcher() = default;

void Dispatcher::dispatch(std::string name, Json args, Responder respond, EventEmitter events) {
    const Command* c = table_.find(name);
    if (!c || c->thread == CommandThread::Main) {
        respond(table_.invoke(name, args, git_)); // the unknown name is rejected here too
        return;
    }
    state_->post(std::move(name), std::move(args), std::move(respond), std::move(events));
}

void Dispatcher::start_early(std::string name, Json args, std::chrono::milliseconds keep) {
    if (!kSharedReads.contains(name) || !table_.find(name)) return;
    state_->post(std::move(name), std::move(args), {}, {}, Clock::now() + keep);
}

} // namespace vm
