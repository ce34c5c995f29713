/*
 * Checks how the user's PATH is obtained from a login shell, using small scripts in place of a
 * real one. Each fake shell installs itself through the SHELL variable, and the probe then starts
 * it and looks for the path between two markers. The variable belongs to the whole process and is
 * not restored, so tests set it themselves before probing.
 */
#include <stdlib.h>

#include <chrono>

#include <gtest/gtest.h>

#include "core/git/child.hpp"
#include "tests/support/temp_repo.hpp"

using namespace vm;

namespace {

// A fake login shell: records its arguments and TERM, then runs the probe's command.
class FakeShell {
public:
    // The script saves its first two arguments and TERM before the body runs, so they are recorded
    // even if the body never evaluates the command.
    explicit FakeShell(const std::string& body) {
        dir_.write("shell", "#!/bin/sh\nprintf '%s\\n%s\\n%s' \"$1\" \"$2\" \"$TERM\" > " + (dir_ / "args").string() +
                                "\n" + body);
        std::filesystem::permissions(dir_ / "shell", std::filesystem::perms::owner_all);
        ::setenv("SHELL", (dir_ / "shell").c_str(), 1);
    }
    std::string args() const { return dir_.read("args"); }

private:
    vm::test::TempDir dir_;
};

} // namespace

TEST(LoginPathTest, PathBetweenMarkersDespiteBanners) {
    // The banner contains the end marker ahead of the real output, so searching for the first end
    // marker alone would go wrong. It must be the one after the start marker.
    FakeShell shell("echo 'Welcome <<END>>'\nPATH='/opt/a b/bin:/usr/bin'\neval \"$2\"\necho ' trailing banner'\n");
    EXPECT_EQ(resolve_user_path(), "/opt/a b/bin:/usr/bin");
    EXPECT_EQ(shell.args(), "-ilc\nprintf '<<QMK>>%s<<END>>' \"$PATH\"\ndumb");
}

TEST(LoginPathTest, NoneWithoutMarkersOrWithEmptyPath) {
    {
        FakeShell shell("echo no markers here\n");
        EXPECT_EQ(resolve_user_path(), std::nullopt);
    }
    {
        // Two spaces between the markers are treated as an empty path.
        FakeShell shell("printf '<<QMK>>  <<END>>'\n");
        EXPECT_EQ(resolve_user_path(), std::nullopt);
    }
    ::setenv("SHELL", "/nonexistent/vm-shell", 1);
    EXPECT_EQ(resolve_user_path(), std::nullopt);
}

TEST(LoginPathTest, ShellThatOutlivesTheLimitGivesNone) {
    // The shell ignores SIGTERM and sleeps for 30 seconds before it would answer.
    FakeShell shell("trap '' TERM\nsleep 30\neval \"$2\"\n");
    EXPECT_EQ(resolve_user_path(), std::nullopt);
}

TEST(LoginPathTest, ShellFallsBackToZsh) {
    ::unsetenv("SHELL");
    EXPECT_EQ(login_shell(), "/bin/zsh");
    ::setenv("SHELL", "/bin/\xFFsh", 1);
    // A shell path that is not valid UTF-8 is treated like an unset one.
    EXPECT_EQ(login_shell(), "/bin/zsh");
    ::setenv("SHELL", "/bin/bash", 1);
    EXPECT_EQ(login_shell(), "/bin/bash");
}

// A login shell whose start-up scripts are slow and hold a lock they remove when hung up on.
TEST(LoginPathTest, ASlowShellNeitherDelaysRunsNorIsKilledBeforeItCleansUp) {
    vm::test::TempDir dir;
    const auto lock = dir / "rehash.lock";
    // Hanging up runs a trap that takes a second and then removes the lock. The short sleeps in
    // the loop matter because a shell runs its trap only after the current foreground command
    // ends.
    FakeShell shell("trap '' TERM\ntrap 'sleep 1; rm -f " + lock.string() + "; exit 1' HUP\ntouch " + lock.string() +
                    "\nwhile :; do sleep 0.2; done\n");
    const auto started = std::chrono::steady_clock::now();
    start_user_path_probe(std::nullopt, [](const std::string&) { ADD_FAILURE() << "the shell never answers"; });
    ProcessRunner git;
    auto r = git.run_git(dir.str(), {"--version"}, RunMode::ReadOnly);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->code, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3)) << "the run waited for the probe";
    EXPECT_TRUE(user_path()->starts_with(::getenv("PATH"))) << "the inherited PATH comes first meanwhile";
    // Finishing must wait for the hang-up trap, or the lock would still be there on the next line.
    finish_user_path_probe();
    EXPECT_FALSE(std::filesystem::exists(lock)) << "the shell was killed before it could clean up";
}
