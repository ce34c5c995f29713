// How the commands turn git's answers into results and errors (fake runner).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/working/commit.hpp"
#include "core/working/diff.hpp"
#include "core/working/stage.hpp"
#include "core/working/status.hpp"
#include "tests/support/fake_runner.hpp"

namespace vm {
namespace {

using test::FakeRunner;
// Feeds the commands prepared exit codes, outputs and runner failures and checks which result or
// error they make of them, without starting git. FakeRunner hands out its replies in the order
// they were queued, so each queue must follow the order in which the command runs git. The tests
// keep two cases apart: git ran and exited with a non-zero status, or the runner could not
// complete the run at all. PeekingRunner wraps the fake where a command passes its input through a
// temporary file.
const std::string kRepo = "/repo";

// Reads the temporary file a run names while git would be reading it.
class PeekingRunner final : public Runner {
public:
    // file_arg is the index of the temporary file's name in the arguments. The inner runner is
    // held by reference and must outlive this object.
    explicit PeekingRunner(FakeRunner& inner, std::size_t file_arg) : inner_(inner), file_arg_(file_arg) {}
    std::string file;
    std::string seen;
    Result<GitOutput> run_git(const std::string& repo, const Argv& args, RunMode mode) override {
        // The file has to be read here, before the call returns, because the command removes it
        // afterwards. at() throws if the arguments are shorter than expected.
        file = args.at(file_arg_);
        std::ifstream in(file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        seen = s.str();
        return inner_.run_git(repo, args, mode);
    }
    GhRun run_gh(const std::string& cwd, const Argv& args) override { return inner_.run_gh(cwd, args); }

private:
    FakeRunner& inner_;
    std::size_t file_arg_;
};

TEST(ApplyPatch, PatchReachesGitByteForByteAndTheFileIsAlwaysRemoved) {
    // Mixes a CRLF, quotes, non-ASCII names and a missing final newline, so any conversion on the
    // way to the file would show.
    const std::string patch = "diff --git a/ü b/ü\r\n--- a/ü\n+++ b/ü\n@@ -1 +1 @@\n-\"a\"\n+'b'\n\\ No newline";
    for (int code : {0, 1}) {
        FakeRunner fake;
        fake.reply("", "error: patch failed", code);
        // Index 6 is where apply_patch puts the file name. Adding or removing an option before it
        // means changing this number.
        PeekingRunner peek(fake, 6);
        auto r = apply_patch(peek, kRepo, patch, true, false);
        EXPECT_EQ(r.has_value(), code == 0);
        EXPECT_EQ(peek.seen, patch);
        EXPECT_FALSE(std::filesystem::exists(peek.file)) << peek.file;
    }
}

TEST(ApplyPatch, RefusalIsAParseErrorWithGitsComplaint) {
    FakeRunner fake;
    // The first complaint loses its outer whitespace but keeps the line break inside. The second
    // is only whitespace, so nothing is left and the fixed text takes its place.
    fake.reply("", "\n error: patch failed: a.txt:1\nCONFLICT (content)\n", 1).reply("", " \n", 1);
    auto first = apply_patch(fake, kRepo, "p", true, false);
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error().kind, ErrorKind::Parse); // never classified, even with conflict words
    EXPECT_EQ(first.error().detail, "error: patch failed: a.txt:1\nCONFLICT (content)");
    auto second = apply_patch(fake, kRepo, "p", false, true);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().detail, "could not apply that change");
}

TEST(Commit, MessageReachesGitByteForByteAndTheFileIsAlwaysRemoved) {
    // Starts like an option and holds quotes, a blank line and an indented line, all of which must
    // arrive unchanged.
    const std::string message = "-x: \"quoted\" 'single'\n\nÜbergrößenträger — ok\n  indented\n";
    for (int code : {0, 1}) {
        FakeRunner fake;
        fake.reply("\n[main abc1234] -x: \"quoted\"\n 1 file changed\n\n", "nothing", code);
        PeekingRunner peek(fake, 2);
        auto r = commit(peek, kRepo, message, false);
        EXPECT_EQ(peek.seen, message);
        EXPECT_FALSE(std::filesystem::exists(peek.file)) << peek.file;
        // The summary is git's output without the blank lines around it. The space before "1 file
        // changed" is inside the text and stays.
        if (code == 0) EXPECT_EQ(r->summary, "[main abc1234] -x: \"quoted\"\n 1 file changed");
        else EXPECT_FALSE(r);
    }
}

TEST(Commit, SummaryJson) { EXPECT_EQ(CommitResult{"done"}.to_json().dump(), R"({"summary":"done"})"); }

TEST(HeadIsPushed, ExitStatusDecidesOnlyRunnerFailuresAreErrors) {
    FakeRunner fake;
    // Status 0 means pushed and 128 means not pushed, here for want of an upstream. Only the third
    // reply, a run that never finished, becomes an error.
    fake.reply("", "", 0).reply("", "fatal: no upstream configured", 128).reply_error(GitError::timeout("git", 120));
    EXPECT_EQ(head_is_pushed(fake, kRepo), true);
    EXPECT_EQ(head_is_pushed(fake, kRepo), false);
    auto r = head_is_pushed(fake, kRepo);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "git timed out after 120 seconds.");
}

TEST(CommitFileDiff, FailedRunGivesItsOutputRunnerFailureIsAnError) {
    FakeRunner fake;
    fake.reply("", "fatal: bad revision 'nope'", 128).reply_error(GitError::spawn("x"));
    // A failed run still yields its standard output, which is empty here; the complaint on
    // standard error is not passed on.
    EXPECT_EQ(commit_file_diff(fake, kRepo, "nope", "a.txt"), std::string());
    EXPECT_FALSE(commit_file_diff(fake, kRepo, "HEAD", "a.txt"));
}

TEST(ShowBlob, NonZeroExitIsAGitErrorWithStatusAndStderr) {
    FakeRunner fake;
    fake.reply("", "fatal: path 'x' does not exist in 'HEAD'\n", 128);
    auto r = show_blob(fake, kRepo, "HEAD:x");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, ErrorKind::Git);
    EXPECT_EQ(r.error().detail, "git show exited with status 128: fatal: path 'x' does not exist in 'HEAD'");
}

TEST(GetStatus, FailedRunIsReturnedWithoutPartialResult) {
    FakeRunner fake;
    // The length 19 includes the closing NUL, so the output is a complete, valid record. The exit
    // status must still win over it.
    fake.reply(std::string("# branch.head main\0", 19), "fatal: not a git repository (or any parent)", 128);
    auto r = get_status(fake, kRepo);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, ErrorKind::NotARepo);
}

TEST(DiscardAll, ProbeThatCannotRunStopsBeforeEmptyingTheIndex) {
    FakeRunner fake;
    // The first run only asks whether there is a commit. Taking a timeout for "no commits" would
    // lead to emptying the index.
    fake.reply_error(GitError::timeout("git", 120));
    auto r = discard_all(fake, kRepo);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, ErrorKind::Timeout);
    EXPECT_EQ(fake.calls.size(), 1u); // neither read-tree --empty nor clean
}

TEST(DiscardAll, FirstFailingStepEndsTheCommand) {
    FakeRunner fake;
    // The probe succeeds, so the second run is the reset, and its failure must leave untracked
    // files alone.
    fake.reply("", "", 0).reply("", "fatal: Unable to create '.git/index.lock': File exists.", 128);
    auto r = discard_all(fake, kRepo);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, ErrorKind::Git);
    EXPECT_EQ(fake.calls.size(), 2u); // no clean after a failed reset
}

} // namespace
} // namespace vm
