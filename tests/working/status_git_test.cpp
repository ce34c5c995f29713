// get_status against real repositories.
#include <gtest/gtest.h>

#include "core/git/text.hpp"
#include "core/working/status.hpp"
#include "tests/working/repo_helpers.hpp"

namespace vm {
namespace {

using test::TempDir;
using test::TempRepo;
using test::commit_all;

// Turns a failed get_status into an exception carrying the error's message, so tests that expect
// success can read the fields directly.
StatusResult status_of(TempRepo& repo) {
    ProcessRunner git;
    auto s = get_status(git, repo.str());
    if (!s) throw std::runtime_error(s.error().message());
    return *s;
}

TEST(GetStatusGit, UpstreamAheadAndBehind) {
    // The remote is bare because git by default refuses a push to the branch a non-bare repository
    // has checked out.
    TempRepo remote(TempRepo::Kind::Bare), repo, other;
    repo.write("a.txt", "a\n");
    commit_all(repo, "one");
    repo.git({"remote", "add", "origin", remote.str()});
    // The -u records origin/main as the upstream of main; without it there would be no upstream to
    // report or count against.
    repo.git({"push", "-q", "-u", "origin", "main"});
    auto clean = status_of(repo);
    EXPECT_EQ(clean.branch, "main");
    EXPECT_EQ(clean.upstream, "origin/main");
    EXPECT_EQ(clean.ahead, 0);
    EXPECT_FALSE(clean.detached);
    EXPECT_TRUE(clean.staged.empty() && clean.unstaged.empty() && clean.untracked.empty() && clean.conflicts.empty());

    // Pulling first puts the next commit on top of "one", so the push back to main is a
    // fast-forward and is accepted.
    other.git({"pull", "-q", remote.str(), "main"});
    other.write("b.txt", "b\n");
    commit_all(other, "remote side");
    other.git({"push", "-q", remote.str(), "HEAD:main"});
    repo.write("c.txt", "c\n");
    commit_all(repo, "local 1");
    repo.write("d.txt", "d\n");
    commit_all(repo, "local 2");
    // Ahead and behind are counted against the local origin/main ref, which still points at "one"
    // until this fetch. Afterwards main has two commits of its own and origin/main has one, giving
    // 2 and 1.
    repo.git({"fetch", "-q"});
    auto diverged = status_of(repo);
    EXPECT_EQ(diverged.ahead, 2);
    EXPECT_EQ(diverged.behind, 1);
}

TEST(GetStatusGit, UnbornAndDetached) {
    TempRepo repo;
    auto unborn = status_of(repo);
    EXPECT_EQ(unborn.oid, "(initial)");
    EXPECT_EQ(unborn.branch, "main");
    EXPECT_EQ(unborn.upstream, std::nullopt);

    repo.write("a.txt", "a\n");
    commit_all(repo, "one");
    repo.git({"checkout", "-q", "--detach"});
    auto detached = status_of(repo);
    EXPECT_TRUE(detached.detached);
    EXPECT_EQ(detached.branch, std::nullopt);
    EXPECT_EQ(detached.oid, std::string(trim(repo.git({"rev-parse", "HEAD"}))));
}

TEST(GetStatusGit, ListsAndPathsAsOnDisk) {
    TempRepo repo;
    // Git's line output would by default quote and escape a name with quotes and non-ASCII
    // letters; the expected entry holds the raw name.
    const std::string odd = "dir/say \"hi\" — ünï.txt";
    repo.write(".gitignore", "*.log\n");
    repo.write("m.txt", "1\n");
    repo.write("old.txt", "rename me\n");
    commit_all(repo, "base");
    repo.write("m.txt", "2\n");
    repo.git({"add", "m.txt"});
    // With 1 in HEAD, 2 in the index and 3 on disk, m.txt must appear in both the staged and the
    // unstaged list.
    repo.write("m.txt", "3\n");
    // The content stays identical, so git pairs the removal and the addition as one rename, listed
    // under the new path with the old one beside it.
    repo.git({"mv", "old.txt", "new.txt"});
    repo.write(odd, "x\n");
    // Git's default status would fold this folder into a single "fresh/" entry; the test wants
    // each file listed.
    repo.write("fresh/deep/one.txt", "1\n");
    repo.write("fresh/two.txt", "2\n");
    repo.write("noise.log", "ignored\n");
    auto s = status_of(repo);
    EXPECT_EQ(s.staged, (std::vector<FileEntry>{{"m.txt", "M", std::nullopt}, {"new.txt", "R", "old.txt"}}));
    EXPECT_EQ(s.unstaged, (std::vector<FileEntry>{{"m.txt", "M", std::nullopt}}));
    EXPECT_EQ(s.untracked, (std::vector<FileEntry>{{odd, "?", std::nullopt},
                                                   {"fresh/deep/one.txt", "?", std::nullopt},
                                                   {"fresh/two.txt", "?", std::nullopt}}));
}

TEST(GetStatusGit, MergeConflicts) {
    TempRepo repo;
    repo.write("both.txt", "base\n");
    commit_all(repo, "base");
    repo.git({"checkout", "-q", "-b", "side"});
    repo.write("both.txt", "side\n");
    // This path is absent from the base commit, so both sides add it and the conflict is "A";
    // both.txt exists in the base and is modified on both sides, hence "U".
    repo.write("added.txt", "side\n");
    commit_all(repo, "side");
    repo.git({"checkout", "-q", "main"});
    repo.write("both.txt", "main\n");
    repo.write("added.txt", "main\n");
    commit_all(repo, "main");
    ProcessRunner git;
    // The merge has to stop on conflicts, so a non-zero exit code is the expected result here.
    ASSERT_NE(git.run_git(repo.str(), {"merge", "-q", "side"}, RunMode::Writing)->code, 0);
    auto s = status_of(repo);
    EXPECT_EQ(s.conflicts, (std::vector<FileEntry>{{"added.txt", "A", std::nullopt}, {"both.txt", "U", std::nullopt}}));
    EXPECT_TRUE(s.staged.empty());
    EXPECT_TRUE(s.unstaged.empty());
}

TEST(GetStatusGit, NotARepository) {
    TempDir folder;
    ProcessRunner git;
    auto s = get_status(git, folder.str());
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().kind, ErrorKind::NotARepo);
}

} // namespace
} // namespace vm
