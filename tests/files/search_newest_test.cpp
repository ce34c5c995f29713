// A window's newer search ends its older one's git run at once; other windows' searches run on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/files/search.hpp"

namespace vm::test {
namespace {

using namespace std::chrono;

// Every git run is a long sleep, as a search of a huge tree is, and ends when its run is cancelled,
// as the real runner's runs do.
class SleepingGit final : public Runner {
public:
    std::atomic<int> started{0};

    Result<GitOutput> run_git(const std::string&, const Argv&, RunMode) override {
        ++started;
        auto r = output_with_timeout({"sleep", {"60"}, {}, {}, std::nullopt}, 120);
        if (!r) return std::unexpected(map_spawn_error(r.error(), 120));
        return GitOutput{r->out, r->err, r->code, r->stopped};
    }
    GhRun run_gh(const std::string&, const Argv&) override { return std::unexpected(SysError{}); }
};

TEST(GrepRepoNewest, ANewerSearchOfTheWindowEndsTheOlderRunAndNoOtherWindows) {
    SleepingGit git;
    const GrepQuery q{"needle", false, false, false};
    Result<GrepResult> older;
    Result<GrepResult> other;
    std::atomic<bool> other_done{false};
    std::thread first([&] { older = grep_repo_newest(git, "/r", q, "window-1"); });
    std::thread second([&] {
        other = grep_repo_newest(git, "/r", q, "window-2");
        other_done = true;
    });
    while (git.started < 2) std::this_thread::sleep_for(milliseconds(10));

    // The newer search of window 1 is blank: it runs no git, yet ends the older one.
    const auto start = steady_clock::now();
    EXPECT_TRUE(grep_repo_newest(git, "/r", GrepQuery{}, "window-1"));
    first.join();
    EXPECT_LT(steady_clock::now() - start, seconds(20)); // far below the run's 60 s
    ASSERT_FALSE(older);
    EXPECT_EQ(older.error().kind, ErrorKind::Cancelled);
    EXPECT_FALSE(other_done) << "another window's search is not its to end";

    EXPECT_TRUE(grep_repo_newest(git, "/r", GrepQuery{}, "window-2"));
    second.join();
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error().kind, ErrorKind::Cancelled);
    EXPECT_EQ(git.started, 2);
}

} // namespace
} // namespace vm::test
