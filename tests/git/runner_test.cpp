/*
 * Starts real child processes and real git to pin down how runs are started, limited in time,
 * stopped and reported. The lower tests hand a ChildCommand to output_with_timeout and read the
 * streams, exit code and stopped flag, or a SysError when the run fails. The ProcessRunner tests
 * work one level up, in temporary folders and repositories, where failures carry the text a user
 * sees. Two tests compare descriptor counts, and each makes one warm-up run first, because the
 * runner keeps some descriptors open between runs.
 */
#include <dirent.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "core/git/runner.hpp"
#include "tests/support/temp_repo.hpp"

using namespace vm;
using namespace std::chrono;

namespace {

// The empty fields after the arguments are the working folder, the child's environment entries and
// the data for its standard input, in that order.
ChildCommand sh(std::string script) { return {"sh", {"-c", std::move(script)}, {}, {}, std::nullopt}; }

// Useful only for comparing two calls: the count also takes in ".", ".." and the descriptor that
// opendir itself holds. If the folder cannot be opened the result is 0.
std::size_t open_descriptors() {
    std::size_t n = 0;
    DIR* d = ::opendir("/proc/self/fd");
    while (d && ::readdir(d)) ++n;
    if (d) ::closedir(d);
    return n;
}

const std::string kNotFound = "Could not run git: the `git` executable was not found on your PATH.";

} // namespace

// A sequence that starts well and then breaks off costs one replacement, while bytes that cannot
// continue what came before cost one each. So E2 82 followed by "x" gives one replacement and "x",
// but E0 80 AF gives three, because 80 may not follow E0.
TEST(LossyUtf8Test, EachInvalidSequenceBecomesOneReplacement) {
    const std::string R = "\xEF\xBF\xBD";
    struct Row {
        std::string in, out;
    };
    // The split in "\xFF" "b" is needed, since a hex escape swallows every hex digit after it and
    // b is one. The explicit length 3 keeps the text after the embedded NUL.
    const Row rows[] = {
        {"plain ascii", "plain ascii"},
        {"caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80"},
        {"a\xFF" "b", "a" + R + "b"},
        {"\xC0\xAF", R + R},                        // overlong two-byte: both bytes invalid
        {"\xE0\x80\xAF", R + R + R},                // overlong three-byte
        {"\xED\xA0\x80", R + R + R},                // surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},        // above U+10FFFF
        {"\xE2\x82" "x", R + "x"},                  // truncated: the maximal prefix is one replacement
        {"\xF0\x9F\x98", R},                        // truncated at the end
        {"\x80\xBF", R + R},                        // lone continuation bytes
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& r : rows) EXPECT_EQ(lossy_utf8(r.in), r.out) << r.in;
}

// Only the Other kind passes on the error's own text. For a timeout the number of seconds comes
// from the second argument, and "x" is dropped.
TEST(MapSpawnErrorTest, Texts) {
    EXPECT_EQ(map_spawn_error({SysError::Kind::NotFound, "x"}, 120).message(), kNotFound);
    EXPECT_EQ(map_spawn_error({SysError::Kind::TimedOut, "x"}, 120).message(), "git timed out after 120 seconds.");
    EXPECT_EQ(map_spawn_error({SysError::Kind::TimedOut, "x"}, 1200).message(), "git timed out after 1200 seconds.");
    auto other = map_spawn_error({SysError::Kind::Other, "Permission denied"}, 120);
    EXPECT_EQ(other.kind, ErrorKind::Spawn);
    EXPECT_EQ(other.message(), "Could not run git: Permission denied");
}

// A non-zero exit is still a successful run here: the error side is kept for children that could
// not be started or ran out of time.
TEST(OutputWithTimeoutTest, CollectsBothStreamsAndExitStatus) {
    auto r = output_with_timeout(sh("printf out; printf err >&2; exit 3"), 10);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->out, "out");
    EXPECT_EQ(r->err, "err");
    EXPECT_EQ(r->code, 3);
}

// Both failures give the same kind, so a caller that wants to tell a missing folder from a missing
// program has to look at the folder itself.
TEST(OutputWithTimeoutTest, MissingProgramAndMissingFolderAreNotFound) {
    auto missing = output_with_timeout({"vm-no-such-program", {}, {}, {}, std::nullopt}, 10);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, SysError::Kind::NotFound);
    auto no_dir = output_with_timeout({"sh", {"-c", "true"}, "/nonexistent/vm-folder", {}, std::nullopt}, 10);
    ASSERT_FALSE(no_dir);
    EXPECT_EQ(no_dir.error().kind, SysError::Kind::NotFound);
}

TEST(OutputWithTimeoutTest, ProgramIsLookedUpOnTheChildsPath) {
    vm::test::TempDir bin;
    bin.write("vm-tool", "#!/bin/sh\necho from-tool\n");
    // Without the execute bit the script could not be run, even though the lookup finds it.
    std::filesystem::permissions(bin / "vm-tool", std::filesystem::perms::owner_all);
    // The tool exists only in the temporary folder, so the run succeeds only if the search uses
    // the PATH given to the child and not the one of this process.
    auto r = output_with_timeout({"vm-tool", {}, {}, {{"PATH", bin.str() + ":/usr/bin:/bin"}}, std::nullopt}, 10);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->out, "from-tool\n");
}

TEST(OutputWithTimeoutTest, StdinIsEmptyOrTheGivenData) {
    auto empty = output_with_timeout({"cat", {}, {}, {}, std::nullopt}, 10);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->out, "");
    // One mebibyte is more than a pipe holds by default, so the input must be fed while the output
    // is being read. Writing all of it first would leave cat and the runner each waiting for the
    // other.
    std::string big(1 << 20, 'x');
    auto fed = output_with_timeout({"cat", {}, {}, {}, big}, 10);
    ASSERT_TRUE(fed);
    EXPECT_EQ(fed->out, big);
    // A child that never reads its input does not make the run fail.
    auto ignored = output_with_timeout({"true", {}, {}, {}, big}, 10);
    // The child exits with most of the input unwritten, so the write meets a closed pipe. That
    // must neither kill this process through SIGPIPE nor replace the child's own exit code.
    ASSERT_TRUE(ignored);
    EXPECT_EQ(ignored->code, 0);
}

TEST(OutputWithTimeoutTest, ChildEndedBySignalHasCodeMinusOne) {
    // $$ is the shell's own process id, so the direct child dies without an exit status. An
    // ordinary exit gives 0 to 255, which keeps -1 distinct.
    auto r = output_with_timeout(sh("kill -9 $$"), 10);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->code, -1);
}

// Both sizes are far beyond a pipe's buffer, so the child blocks in a write as soon as one stream
// is left unread.
TEST(OutputWithTimeoutTest, LargeOutputOnBothStreamsDoesNotDeadlock) {
    // Standard error first: a reader that drained only standard output would never see the end.
    auto r = output_with_timeout(sh("head -c 3000000 /dev/zero >&2; head -c 4000000 /dev/zero"), 60);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->err.size(), 3000000u);
    EXPECT_EQ(r->out.size(), 4000000u);
}

TEST(OutputWithTimeoutTest, EnoughOutputEndsTheWholeGroupAndKeepsWhatWasRead) {
    auto whole = output_with_timeout(sh("echo short"), 10); // also opens the runner's lasting descriptors
    ASSERT_TRUE(whole);
    EXPECT_FALSE(whole->stopped);

    const auto before = open_descriptors();
    const auto start = steady_clock::now();
    // An ignored signal stays ignored across exec, so yes and cat do not react to SIGTERM either.
    // The pipeline has no end of its own.
    auto command = sh("trap '' TERM; yes | cat");
    // Output arrives in chunks, so the size may jump past 100,000 without ever being equal to it.
    // The checks below therefore give only a lower bound.
    command.enough = [](std::string_view out) { return out.size() >= 100'000; };
    auto r = output_with_timeout(command, 60);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->stopped);
    EXPECT_GE(r->out.size(), 100'000u);
    EXPECT_EQ(r->out.substr(0, 4), "y\ny\n");
    EXPECT_LT(steady_clock::now() - start, seconds(30)); // far below the 60 s limit
    EXPECT_EQ(open_descriptors(), before);
}

TEST(OutputWithTimeoutTest, TimedOutGroupIsTerminatedEvenWhenItIgnoresTerm) {
    ASSERT_TRUE(output_with_timeout(sh("true"), 5)); // the first run opens the process-wide quit signal
    const auto before = open_descriptors();
    const auto start = steady_clock::now();
    // The shell and both sleeps ignore SIGTERM. If only the background sleep were killed, wait
    // would return and the shell would start another 60 seconds.
    auto r = output_with_timeout(sh("trap '' TERM; sleep 60 & wait; sleep 60"), 1);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, SysError::Kind::TimedOut);
    EXPECT_EQ(r.error().text, "process timed out after 1 seconds");
    EXPECT_LT(steady_clock::now() - start, seconds(30)); // far below the children's 60 s
    EXPECT_EQ(open_descriptors(), before);
}

TEST(OutputWithTimeoutTest, GrandchildHoldingThePipesDoesNotHoldTheRun) {
    vm::test::TempDir dir;
    // The grandchild leaves the process group, so no group signal reaches it; it keeps stdout open.
    auto escaping = [&](const std::string& pidfile) {
        // setsid gives the grandchild its own session and group. The shell writes its id before
        // exec, and exec keeps that id, so the pid file names the sleep that must be killed later.
        return "setsid sh -c 'echo $$ > " + (dir / pidfile).string() + "; exec sleep 60' & ";
    };
    const auto start = steady_clock::now();
    auto timed_out = output_with_timeout(sh(escaping("a") + "sleep 60"), 1);
    EXPECT_FALSE(timed_out);
    // When the child ends by itself, a lingering descendant does not keep the run waiting either.
    auto finished = output_with_timeout(sh(escaping("b") + "echo done"), 30);
    ASSERT_TRUE(finished);
    // The pipe never reaches its end here, yet what was written before the child exited must still
    // be returned.
    EXPECT_EQ(finished->out, "done\n");
    EXPECT_LT(steady_clock::now() - start, seconds(30));
    for (auto pidfile : {"a", "b"}) {
        // The grandchild may not have written its id yet, so this polls up to 100 times 20 ms,
        // about two seconds.
        for (int i = 0; i < 100 && dir.read(pidfile).empty(); ++i) std::this_thread::sleep_for(milliseconds(20));
        // atoi gives 0 for an empty file, and kill with 0 would hit the test's own process group,
        // hence the check for a positive id.
        if (auto pid = std::atoi(dir.read(pidfile).c_str()); pid > 0) ::kill(pid, SIGKILL);
    }
}

TEST(ProcessRunnerTest, MissingFolderIsNamedInsteadOfBlamingGit) {
    ProcessRunner git;
    // The empty name needs its own check: the tests above start children with an empty folder
    // field and succeed, so it would not fail at a lower level.
    for (std::string repo : {"/nonexistent/vm-repo", ""}) {
        auto r = git.run_git(repo, {"status"}, RunMode::ReadOnly);
        ASSERT_FALSE(r) << repo;
        EXPECT_EQ(r.error().kind, ErrorKind::Spawn);
        EXPECT_EQ(r.error().message(), "Could not run git: the folder \"" + repo + "\" does not exist.");
    }
}

TEST(ProcessRunnerTest, ReadOnlyRunsGetTheCommonPrefix) {
    // These are options of git itself and must stand before the subcommand. Writing runs pass
    // their arguments through unchanged.
    EXPECT_EQ(git_argv({"status", "-z"}, RunMode::ReadOnly),
              (Argv{"-c", "core.quotepath=false", "--no-optional-locks", "status", "-z"}));
    EXPECT_EQ(git_argv({"commit", "-F", "-"}, RunMode::Writing), (Argv{"commit", "-F", "-"}));
}

TEST(ProcessRunnerTest, EnvironmentOfReadOnlyAndWritingRuns) {
    vm::test::TempRepo repo;
    ProcessRunner git;
    // An alias beginning with "!" is run by the shell, so env prints exactly what git's own
    // children inherit.
    const Argv env_alias = {"-c", "alias.show-env=!env", "show-env"};
    auto ro = git.git_stdout(repo.str(), env_alias, RunMode::ReadOnly);
    ASSERT_TRUE(ro) << ro.error().message();
    // The newline in each entry makes the whole value count, not just its beginning. LC_ALL=C
    // keeps git's messages in English, and an editor of "true" returns at once instead of waiting
    // for a user.
    for (auto var : {"GIT_TERMINAL_PROMPT=0\n", "LC_ALL=C\n", "GIT_EDITOR=true\n", "GIT_SEQUENCE_EDITOR=true\n",
                     "GIT_OPTIONAL_LOCKS=0\n"})
        EXPECT_NE(ro->find(var), std::string::npos) << var;
    auto rw = git.git_stdout(repo.str(), env_alias, RunMode::Writing);
    ASSERT_TRUE(rw);
    EXPECT_EQ(rw->find("GIT_OPTIONAL_LOCKS"), std::string::npos);
    EXPECT_NE(rw->find("LC_ALL=C\n"), std::string::npos);
}

TEST(ProcessRunnerTest, InvalidUtf8IsReplacedNotFailed) {
    vm::test::TempRepo repo;
    ProcessRunner git;
    // The shell's printf turns \377 into the single byte FF, which can never occur in UTF-8.
    auto r = git.run_git(repo.str(), {"-c", "alias.bad=!printf 'a\\377b'", "bad"}, RunMode::ReadOnly);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->out, "a\xEF\xBF\xBD" "b");
}

TEST(ProcessRunnerTest, CheckedRunClassifiesFailuresAndSignals) {
    // rev-parse also searches the parent folders, so this relies on the temporary folder not lying
    // inside a repository.
    vm::test::TempDir plain;
    ProcessRunner git;
    auto outside = git.run_git_checked(plain.str(), {"rev-parse", "--show-toplevel"}, RunMode::ReadOnly);
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error().kind, ErrorKind::NotARepo);

    vm::test::TempRepo repo;
    const Argv killed = {"-c", "alias.die=!kill -9 $$", "die"};
    auto raw = git.run_git(repo.str(), killed, RunMode::ReadOnly);
    ASSERT_TRUE(raw);
    // Git reports the death of the alias through its own exit code, so only "not zero" is checked.
    // run_git hands that code back as a result, while run_git_checked turns it into an error.
    EXPECT_NE(raw->code, 0);
    EXPECT_FALSE(git.run_git_checked(repo.str(), killed, RunMode::ReadOnly));

    auto top = git.git_stdout(repo.str(), {"rev-parse", "--show-toplevel"}, RunMode::ReadOnly);
    ASSERT_TRUE(top);
    EXPECT_EQ(*top, repo.str() + "\n"); // untrimmed
}

TEST(ProcessRunnerTest, RefusesAFolderOrArgumentHoldingANul) {
    vm::test::TempDir dir;
    ProcessRunner git;
    const std::string refused = "Could not run git: refusing a path or argument that contains a NUL character";
    // As C strings both values would end at the NUL: the first would run init in the folder
    // itself, the second would create "made". The lengths 11 and 6 keep the hidden part.
    for (auto [repo, args] : {std::pair<std::string, Argv>{dir.str() + std::string("\0/elsewhere", 11), {"init"}},
                              std::pair<std::string, Argv>{dir.str(), {"init", std::string("made\0x", 6)}}}) {
        auto r = git.run_git(repo, args, RunMode::Writing);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), refused);
    }
    // A run with a shortened value would have left .git or "made" behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}
