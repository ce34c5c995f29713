#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "core/bridge/dispatcher.hpp"
#include "tests/support/fake_runner.hpp"

using namespace vm;
using namespace std::chrono_literals;

namespace {

// Lets handlers wait until a number of them run at the same time.
struct Gathering {
    std::mutex m;
    std::condition_variable cv;
    int arrived = 0;
    bool all_met(int n) {
        std::unique_lock lock(m);
        ++arrived;
        cv.notify_all();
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
    std::vector<Outcome> answers;
    d.dispatch("reveal_path", {{"path", "/x"}}, [&](Outcome o) { answers.push_back(std::move(o)); });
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
        release_long = true;
    } // the destructor waits for the long runs
    for (int i = 0; i < kLongRuns; ++i) EXPECT_EQ(answers[i].get_future().get().value, Json("fetched"));
}

TEST(DispatcherTest, EveryQueuedRequestIsAnsweredOnceBeforeDestruction) {
    CommandTable table;
    table.add("work", {{"n", ParamKind::Count}}, [](Runner&, const Args& a) -> Result<Json> {
        if (a.count("n") % 2) return fail(GitError::git("odd"));
        return Json(a.count("n"));
    });
    test::FakeRunner git;
    std::atomic<int> ok{0}, failed{0};
    std::thread::id caller = std::this_thread::get_id();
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
