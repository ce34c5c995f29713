// Commit, amend and head_is_pushed against real repositories.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/working/commit.hpp"
#include "core/working/stage.hpp"
#include "tests/working/repo_helpers.hpp"

namespace vm {
namespace {

using test::TempDir;
using test::TempRepo;
using test::commit_all;
namespace fs = std::filesystem;

// Points TMPDIR at an empty folder for one test, so leftovers of the commands can be seen.
class OwnTmpdir {
public:
    // The folder member is built before this body runs, so it is still created under the previous
    // TMPDIR.
    OwnTmpdir() {
        const char* old = std::getenv("TMPDIR");
        if (old) old_ = old;
        ::setenv("TMPDIR", dir_.path().c_str(), 1);
    }
    // Restores the variable before the members are destroyed, so TMPDIR does not point at a
    // removed folder.
    ~OwnTmpdir() {
        if (old_) ::setenv("TMPDIR", old_->c_str(), 1);
        else ::unsetenv("TMPDIR");
    }
    bool empty() const { return fs::is_empty(dir_.path()); }

private:
    TempDir dir_;
    // Empty when TMPDIR was not set, which the destructor must tell apart from a value in order to
    // unset it again.
    std::optional<std::string> old_;
};

struct CommitGit : ::testing::Test {
    TempRepo repo;
    ProcessRunner git;
    // Git ends the stored message with a newline and log adds another, so the message "first"
    // reads back as "first\n\n".
    std::string last_message() { return repo.git({"log", "-1", "--format=%B"}); }
    std::string count() { return repo.git({"rev-list", "--count", "HEAD"}); }
};

TEST_F(CommitGit, MessageReachesGitUnchangedAndTemporaryFilesAreGone) {
    OwnTmpdir tmp;
    // Holds what an option parser, a shell or a change of encoding would alter: a leading dash,
    // quotes, $HOME, backticks, a tab and non-ASCII letters.
    const std::string message = "-dash: \"double\" and 'single' quotes\n\nÜnïcödé — “curly” … done\n\tindented $HOME `x`";
    repo.write("a.txt", "a\n");
    repo.git({"add", "a.txt"});
    auto r = commit(git, repo.str(), message, false);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_NE(r->summary.find("-dash"), std::string::npos);
    EXPECT_EQ(last_message(), message + "\n\n");
    // Makes git reject the patch, so the check for leftovers covers a failed command as well as
    // the successful commit.
    auto staged = apply_patch(git, repo.str(), "not a patch\n", true, false);
    EXPECT_FALSE(staged);
    EXPECT_TRUE(tmp.empty());
}

TEST_F(CommitGit, AmendReplacesOrKeepsTheMessage) {
    repo.write("a.txt", "a\n");
    commit_all(repo, "first");
    repo.write("b.txt", "b\n");
    repo.git({"add", "b.txt"});
    auto kept = commit(git, repo.str(), " \n ", true);
    ASSERT_TRUE(kept) << kept.error().message();
    EXPECT_EQ(last_message(), "first\n\n");
    // The amended commit holds the first file and the newly staged one; the count of 1 further
    // down shows that it replaced the old commit.
    EXPECT_EQ(repo.git({"show", "--format=", "--name-only", "HEAD"}), "a.txt\nb.txt\n");
    ASSERT_TRUE(commit(git, repo.str(), "second wording", true));
    EXPECT_EQ(last_message(), "second wording\n\n");
    EXPECT_EQ(count(), "1\n");
}

TEST_F(CommitGit, RefusalsLeaveTheRepositoryAlone) {
    repo.write("a.txt", "a\n");
    commit_all(repo, "first");
    repo.write("b.txt", "b\n");
    repo.git({"add", "b.txt"});
    auto blank = commit(git, repo.str(), " \n\n  ", false);
    ASSERT_FALSE(blank);
    EXPECT_EQ(blank.error().message(), "Could not parse git output: Commit message is empty.");
    // The blank message was refused with the staged file left in the index.
    EXPECT_EQ(repo.git({"diff", "--cached", "--name-only"}), "b.txt\n");
    // Leaves b.txt untracked with nothing staged, the state in which git says "nothing added to
    // commit".
    repo.git({"reset", "-q"});
    auto nothing = commit(git, repo.str(), "msg", false);
    ASSERT_FALSE(nothing);
    EXPECT_EQ(nothing.error().kind, ErrorKind::Git);
    EXPECT_NE(nothing.error().message().find("nothing added to commit"), std::string::npos);
    EXPECT_EQ(count(), "1\n");
}

TEST_F(CommitGit, HeadIsPushedFollowsTheUpstream) {
    TempRepo remote(TempRepo::Kind::Bare);
    repo.write("a.txt", "a\n");
    commit_all(repo, "first");
    EXPECT_EQ(head_is_pushed(git, repo.str()), false); // no upstream
    repo.git({"remote", "add", "origin", remote.str()});
    // The -u records the upstream, which the check needs for "@{u}" to name anything.
    repo.git({"push", "-q", "-u", "origin", "main"});
    EXPECT_EQ(head_is_pushed(git, repo.str()), true);
    repo.write("b.txt", "b\n");
    commit_all(repo, "local");
    EXPECT_EQ(head_is_pushed(git, repo.str()), false);
    // Has no commit yet, so HEAD cannot be resolved; the answer must still be false.
    TempRepo unborn;
    EXPECT_EQ(head_is_pushed(git, unborn.str()), false);
}

} // namespace
} // namespace vm
