/*
 * Checks how running child processes are cancelled, both directly through a shared flag and by
 * key. A scope ties the flag to runs made on the current thread while it is open, and another
 * thread may raise it. The second test needs no processes: it follows the flags that successive
 * runs of the same key receive.
 */
#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "core/git/cancel.hpp"
#include "core/git/runner.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_repo.hpp"

using namespace vm;
using namespace vm::test;
using namespace std::chrono;

namespace {

ChildCommand sh(std::string script) { return {"sh", {"-c", std::move(script)}, {}, {}, std::nullopt}; }

} // namespace

TEST(CancellationTest, CancellingEndsTheWatchingRunAndItsProcessGroup) {
    TempDir dir;
    const auto pidfile = (dir.path() / "pid").string();
    Cancellation cancel;
    // Cancelling waits up to 5 seconds (250 times 20 ms) for the pid file, so that the grandchild
    // exists by the time the group is ended.
    std::thread canceller([&] {
        for (int i = 0; i < 250 && dir.read("pid").empty(); ++i) std::this_thread::sleep_for(milliseconds(20));
        cancel.cancel();
    });
    const auto start = steady_clock::now();
    std::expected<RawOutput, SysError> r;
    {
        CancelScope scope(cancel);
        // The shell writes the background sleep's pid and then waits, which keeps both processes
        // alive until cancellation.
        r = output_with_timeout(sh("sleep 60 & echo $! > " + pidfile + "; wait"), 120);
    }
    canceller.join();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "Cancelled");
    EXPECT_LT(steady_clock::now() - start, seconds(20)); // far below the child's 60 s
    const pid_t grandchild = std::stoi(dir.read("pid"));
    // The grandchild may take a moment to disappear after the run returns, so it gets up to 2
    // seconds.
    for (int i = 0; i < 100 && running(grandchild); ++i) std::this_thread::sleep_for(milliseconds(20));
    EXPECT_FALSE(running(grandchild)) << "the whole group ended";
    // Outside the scope runs are not watched; inside, a cancelled one never starts.
    EXPECT_TRUE(output_with_timeout(sh("true"), 5));
    // The flag stays raised after the first run, so reusing it here ends the new run before the
    // script can print.
    CancelScope scope(cancel);
    auto late = output_with_timeout(sh("echo started"), 5);
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().text, "Cancelled");
}

TEST(CancellationTest, OnlyTheNewestRunOfAKeyLives) {
    NewestRuns runs;
    auto first = runs.begin("window-1");
    auto other = runs.begin("window-2");
    auto second = runs.begin("window-1");
    EXPECT_TRUE(first->cancelled());
    EXPECT_FALSE(second->cancelled());
    EXPECT_FALSE(other->cancelled());
    runs.end("window-1", first); // a superseded run ending late leaves the newest in place
    runs.begin("window-1");
    EXPECT_TRUE(second->cancelled());
}
