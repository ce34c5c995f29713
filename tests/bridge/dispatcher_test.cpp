/*
 * Checks on which threads a dispatcher answers and how it runs requests side by side, shares reads
 * and keeps a stuck repository from blocking others. Each test fills a command table, gives it to
 * a Dispatcher with a fake runner and sends requests whose callbacks record the Outcome. Several
 * handlers block on purpose until the test or another handler lets them go, which makes sharing
 * and parallel runs show up in counts. The table and runner are declared before the dispatcher and
 * outlive it. Its destructor waits for outstanding work, so several tests end its block before
 * they check the results.
 */
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "core/bridge/dispatcher.hpp"
#include "core/git/shared_reads.hpp"
#include "tests/support/fake_runner.hpp"

using namespace vm;
using namespace std::chrono_literals;

namespace {

// Lets handlers wait until a number of them run at the same time.
struct Gathering {
    std::mutex m;
    std::condition_variable cv;
    // Guarded by m and not reset by all_met, so a test that gathers a second group must set it
    // back to 0 first.
    int arrived = 0;
    bool all_met(int n) {
        std::unique_lock lock(m);
        ++arrived;
        // Wakes all waiters, since the arrival that completes the group must let every one of them
        // go.
        cv.notify_all();
        // Gives false after 20 seconds if fewer than n arrived, so handlers run one after another
        // fail the test instead of hanging it.
        return cv.wait_for(lock, 20s, [&] { return arrived >= n; });
    }
};

} // namespace

TEST(DispatcherTest, MainCommandsAndRejectionsAnswerOnTheCallingThread) {
    CommandTable table;
    std::thread::id ran_on;
    table.add_main("reveal_path", {{"path", ParamKind::Text}}, [&](const Args&) -> std::expected<void, std::string> {
        ran_on = std::this_thread::get_id();
        return {};
    });
    test::FakeRunner git;
    Dispatcher d(table, git, 2);
    // Filled without a lock, which fits only because the callbacks are expected to run on this
    // thread.
    std::vector<Outcome> answers;
    d.dispatch("reveal_path", {{"path", "/x"}}, [&](Outcome o) { answers.push_back(std::move(o)); });
    // This request lacks path and the next names no command, so both are refused without any
    // handler running.
    d.dispatch("reveal_path", Json::object(), [&](Outcome o) { answers.push_back(std::move(o)); });
    d.dispatch("nope", Json::object(), [&](Outcome o) { answers.push_back(std::move(o)); });
    ASSERT_EQ(answers.size(), 3u); // all before dispatch returned
    EXPECT_EQ(ran_on, std::this_thread::get_id());
    EXPECT_TRUE(answers[0].ok);
    EXPECT_FALSE(answers[1].ok);
    EXPECT_EQ(answers[2].value, Json("Command nope not found"));
}

TEST(DispatcherTest, RefreshReadsRunTogetherWhileLongRunsHoldWorkers) {
    CommandTable table;
    Gathering gathering;
    // A read answers true only once nine are inside the handler, so with the four fetches held, 13
    // handlers must run at once. The nine requests are identical, yet each needs its own run:
    // merged into one, arrived would stay at 1 and the wait would time out.
    constexpr int kLongRuns = 4, kReads = 9;
    std::atomic<bool> release_long{false};
    table.add("fetch", {}, [&](Runner&, const Args&) -> Result<Json> {
        while (!release_long) std::this_thread::sleep_for(5ms);
        return Json("fetched");
    });
    table.add("read", {}, [&](Runner&, const Args&) -> Result<Json> {
        return Json(gathering.all_met(kReads));
    });
    test::FakeRunner git;
    std::vector<std::promise<Outcome>> answers(kLongRuns + kReads);
    {
        Dispatcher d(table, git);
        for (int i = 0; i < kLongRuns; ++i)
            d.dispatch("fetch", {}, [&, i](Outcome o) { answers[i].set_value(std::move(o)); });
        for (int i = kLongRuns; i < kLongRuns + kReads; ++i)
            d.dispatch("read", {}, [&, i](Outcome o) { answers[i].set_value(std::move(o)); });
        for (int i = kLongRuns; i < kLongRuns + kReads; ++i) {
            auto o = answers[i].get_future().get();
            EXPECT_TRUE(o.ok);
            EXPECT_EQ(o.value, Json(true)) << "the reads did not all run at once";
        }
        // Must be set before the block ends, because the destructor waits for the fetches and they
        // loop until they see it.
        release_long = true;
    } // the destructor waits for the long runs
    for (int i = 0; i < kLongRuns; ++i) EXPECT_EQ(answers[i].get_future().get().value, Json("fetched"));
}

TEST(DispatcherTest, EveryQueuedRequestIsAnsweredOnceBeforeDestruction) {
    CommandTable table;
    table.add("work", {{"n", ParamKind::Count}}, [](Runner&, const Args& a) -> Result<Json> {
        // Of the numbers 0 to 99, 50 are odd and fail and 50 are even and succeed, so a lost or
        // repeated answer changes one of the totals.
        if (a.count("n") % 2) return fail(GitError::git("odd"));
        return Json(a.count("n"));
    });
    test::FakeRunner git;
    std::atomic<int> ok{0}, failed{0};
    std::thread::id caller = std::this_thread::get_id();
    // Starts true and is only ever lowered, so a single answer on the calling thread is enough to
    // fail the test.
    std::atomic<bool> off_thread{true};
    {
        Dispatcher d(table, git, 2);
        for (int n = 0; n < 100; ++n)
            d.dispatch("work", {{"n", n}}, [&](Outcome o) {
                if (std::this_thread::get_id() == caller) off_thread = false;
                (o.ok ? ok : failed)++;
            });
    }
    EXPECT_EQ(ok, 50);
    EXPECT_EQ(failed, 50);
    EXPECT_TRUE(off_thread);
}

namespace {

// Handlers that block while their repository is "/hung", until released.
struct HungRepository {
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    std::atomic<int> runs{0};
    Result<Json> run(const Args& a) {
        // Counted on entry, before any wait, so runs includes those still blocked.
        ++runs;
        std::unique_lock lock(m);
        // The wait gives up the mutex, so runs for other repositories can pass through here while
        // those for "/hung" are stuck.
        if (a.text("repoPath") == "/hung") cv.wait(lock, [&] { return released; });
        return Json(a.text("repoPath"));
    }
    void release() {
        {
            // Setting the flag under the mutex keeps a waiter from missing the wake-up between its
            // check of released and its sleep.
            std::lock_guard lock(m);
            released = true;
        }
        cv.notify_all();
    }
};

// The handlers keep a reference to hung, so it must outlive the returned table and any dispatcher
// that uses it.
CommandTable hung_table(HungRepository& hung) {
    CommandTable table;
    for (const char* name : {"get_status", "get_diff", "fetch", "stage_path"})
        table.add(name, {{"repoPath", ParamKind::Text}}, [&hung](Runner&, const Args& a) { return hung.run(a); });
    return table;
}

} // namespace

TEST(DispatcherTest, HungRunsOfOneRepositoryLeaveTheOthersAnswerable) {
    HungRepository hung;
    CommandTable table = hung_table(hung);
    test::FakeRunner git;
    std::atomic<int> answered{0};
    const char* others[] = {"get_status", "fetch", "stage_path"};
    // Declared before the dispatcher, so an answer that comes late, while the destructor drains
    // the work, still finds its promise.
    std::promise<Outcome> other[3];
    Dispatcher d(table, git);
    // Queues 80 stuck requests: 40 reads, 20 fetches for odd i and 20 writes for even i. The
    // changing path argument makes each read distinct, so they cannot be merged into one run.
    for (int i = 0; i < 40; ++i) {
        // Distinct reads (no two alike), writes and network runs, all stuck.
        d.dispatch("get_diff", {{"repoPath", "/hung"}, {"path", std::to_string(i)}}, [&](Outcome) { ++answered; });
        d.dispatch(i % 2 ? "fetch" : "stage_path", {{"repoPath", "/hung"}}, [&](Outcome) { ++answered; });
    }
    for (int i = 0; i < 3; ++i) {
        d.dispatch(others[i], {{"repoPath", "/other"}}, [&, i](Outcome o) { other[i].set_value(std::move(o)); });
        auto answer = other[i].get_future();
        const bool ready = answer.wait_for(10s) == std::future_status::ready;
        EXPECT_TRUE(ready) << others[i] << " waited behind the hung repository";
        // Calling get() on an unanswered future would block here, before release() is reached, and
        // the test would never end.
        if (ready) EXPECT_EQ(answer.get().value, Json("/other"));
    }
    // Shows that the other repository was answered while all 80 requests were still stuck, not
    // after they had cleared.
    EXPECT_EQ(answered, 0);
    hung.release();
}

TEST(DispatcherTest, IdenticalReadsShareOneRunUntilAnotherCommandTouchesTheRepository) {
    HungRepository hung;
    CommandTable table = hung_table(hung);
    test::FakeRunner git;
    std::vector<Json> answers;
    std::mutex m;
    auto collect = [&](Outcome o) {
        std::lock_guard lock(m);
        answers.push_back(o.value);
    };
    {
        Dispatcher d(table, git, 1);
        d.dispatch("get_status", {{"repoPath", "/hung"}}, [](Outcome) {}); // holds the only local worker
        for (int i = 0; i < 5; ++i) d.dispatch("get_status", {{"repoPath", "/r"}}, collect);
        d.dispatch("stage_path", {{"repoPath", "/r"}}, [](Outcome) {});
        d.dispatch("get_status", {{"repoPath", "/r"}}, collect); // must see the staged state
        // Released only after everything is dispatched, so the five equal reads are waiting
        // together when the worker comes free.
        hung.release();
    }
    // Five answers from the shared run and one from the read after the write; the hung read and
    // the write are not collected.
    EXPECT_EQ(answers, std::vector<Json>(6, Json("/r")));
    EXPECT_EQ(hung.runs, 1 + 1 + 1 + 1) << "the hung read, one shared read, the write, one read after it";
}

TEST(DispatcherTest, TwoReadsOfOneRefreshShareTheGitRunBothNeedUntilAWriteIntervenes) {
    const Argv status = {"status"};
    Gathering together;
    CommandTable table;
    // As the status and the tree listing, which both read the status.
    for (const char* name : {"get_status", "list_tree"})
        table.add(name, {{"repoPath", ParamKind::Text}}, [&](Runner& git, const Args& a) -> Result<Json> {
            // Holds each handler until both are running, so the two requests for the status
            // overlap as they would in one refresh.
            together.all_met(2);
            auto run = run_shared_read(git, a.text("repoPath"), status);
            if (!run) return fail(run.error());
            return Json(run->out);
        });
    table.add("stage_path", {{"repoPath", ParamKind::Text}}, [](Runner&, const Args&) -> Result<Json> { return Json(); });
    test::FakeRunner git;
    // Two replies serve four handler runs: each pair of reads is to use one git run, the first
    // getting "before" and the second "after".
    git.reply("before").reply("after");
    std::vector<Json> answers;
    std::mutex m;
    auto collect = [&](Outcome o) {
        std::lock_guard lock(m);
        answers.push_back(o.value);
    };
    {
        Dispatcher d(table, git);
        d.dispatch("get_status", {{"repoPath", "/r"}}, collect);
        d.dispatch("list_tree", {{"repoPath", "/r"}}, collect);
    }
    {
        Dispatcher d(table, git);
        // The write is done before the refresh's reads start, as a refresh after staging would be.
        std::promise<void> staged;
        d.dispatch("stage_path", {{"repoPath", "/r"}}, [&](Outcome) { staged.set_value(); });
        staged.get_future().wait();
        // The first pair left arrived at 2; without the reset, the first handler of the new pair
        // would go on without waiting for the second.
        together.arrived = 0;
        d.dispatch("get_status", {{"repoPath", "/r"}}, collect);
        d.dispatch("list_tree", {{"repoPath", "/r"}}, collect);
    }
    // The order within a pair does not matter, as both answers are the same text. The first
    // dispatcher is gone before the second starts, so "before" comes first.
    EXPECT_EQ(answers, (std::vector<Json>{"before", "before", "after", "after"}));
    EXPECT_EQ(git.calls.size(), 2u);
}

TEST(DispatcherTest, AReadStartedEarlyAnswersTheFirstLaterRequestUnlessACommandCameBetween) {
    // Counts on through all three blocks, so an answer names the run it came from: 1 early and 2
    // fresh, then 3 early but unused and 4 fresh, then 5 early.
    std::atomic<int> runs{0};
    CommandTable table;
    table.add("get_status", {{"repoPath", ParamKind::Text}}, [&](Runner&, const Args&) -> Result<Json> { return Json(++runs); });
    table.add("stage_path", {{"repoPath", ParamKind::Text}}, [](Runner&, const Args&) -> Result<Json> { return Json(); });
    test::FakeRunner git;
    auto ask = [](Dispatcher& d, const char* name) {
        // The callback refers to this local promise, which works because ask waits for the answer
        // before it returns. That wait also makes successive requests run strictly one after
        // another.
        std::promise<Json> answer;
        d.dispatch(name, {{"repoPath", "/r"}}, [&](Outcome o) { answer.set_value(o.value); });
        return answer.get_future().get();
    };
    {
        Dispatcher d(table, git);
        d.start_early("get_status", {{"repoPath", "/r"}}, 60s);
        d.start_early("stage_path", {{"repoPath", "/r"}}, 60s); // not a read: ignored
        std::this_thread::sleep_for(400ms); // past the window in which any read is shared
        EXPECT_EQ(ask(d, "get_status"), Json(1)) << "the early run's answer";
        EXPECT_EQ(ask(d, "get_status"), Json(2)) << "an early answer serves one request";
    }
    {
        Dispatcher d(table, git);
        d.start_early("get_status", {{"repoPath", "/r"}}, 60s);
        std::this_thread::sleep_for(400ms);
        ask(d, "stage_path");
        EXPECT_EQ(ask(d, "get_status"), Json(4)) << "a fresh run after the command";
    }
    {
        Dispatcher d(table, git);
        d.start_early("get_status", {{"repoPath", "/r"}, {"limit", 1000}}, 60s);
        std::this_thread::sleep_for(400ms);
        std::promise<Json> answer;
        d.dispatch("get_status", {{"limit", 1000}, {"repoPath", "/r"}}, [&](Outcome o) { answer.set_value(o.value); });
        EXPECT_EQ(answer.get_future().get(), Json(5)) << "the same arguments in another order: the early run's answer";
    }
}
