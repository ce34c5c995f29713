// Diffs and file versions against real repositories.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "core/working/diff.hpp"
#include "tests/working/repo_helpers.hpp"

namespace vm {
namespace {

using test::TempDir;
using test::TempRepo;
using test::commit_all;
using test::exists;
namespace fs = std::filesystem;

// Runs get_diff, get_file_versions, compare_refs and commit_file_diff through a real ProcessRunner
// on temporary repositories and checks the patches and file texts they return. A test writes and
// commits files, changes the worktree or the index, then asks for the difference, so the order of
// its write, add and commit steps decides which side holds which text. GoogleTest builds a new
// fixture object for each test, so no repository state carries over. The versions helper throws
// when a lookup fails, which ends the test at that call. CompareGit extends the fixture with a
// feature branch for the comparisons between revisions.
struct DiffGit : ::testing::Test {
    TempRepo repo;
    ProcessRunner git;
    FileVersions versions(const std::string& path, const std::string& mode) {
        auto v = get_file_versions(git, repo.str(), path, mode);
        if (!v) throw std::runtime_error(v.error().message());
        return *v;
    }
};

TEST_F(DiffGit, PatchesOfTheWorktreeAndTheIndex) {
    repo.write("a.txt", "one\n");
    commit_all(repo, "base");
    EXPECT_EQ(get_diff(git, repo.str(), "a.txt", false), "");
    repo.write("new.txt", "untracked\n");
    // git diff compares the index with the worktree, and an untracked file is in neither the index
    // nor the answer, so the patch is empty.
    EXPECT_EQ(get_diff(git, repo.str(), "new.txt", false), "");
    repo.write("a.txt", "two\n");
    EXPECT_EQ(get_diff(git, repo.str(), "a.txt", true), ""); // index equals HEAD
    auto patch = get_diff(git, repo.str(), "a.txt", false);
    ASSERT_TRUE(patch);
    // Searching for both lines as one string also pins their order and that nothing stands between
    // them.
    EXPECT_NE(patch->find("-one\n+two\n"), std::string::npos);
}

// Read as a pattern, [ab].txt would match a.txt too. Both files are modified, so a pattern match
// would put the a/a.txt header into the patch.
TEST_F(DiffGit, PathWithGlobCharactersIsTakenLiterally) {
    repo.write("[ab].txt", "x\n");
    repo.write("a.txt", "a\n");
    commit_all(repo, "base");
    repo.write("[ab].txt", "y\n");
    repo.write("a.txt", "b\n");
    auto patch = get_diff(git, repo.str(), "[ab].txt", false);
    ASSERT_TRUE(patch);
    EXPECT_NE(patch->find("+y"), std::string::npos);
    EXPECT_EQ(patch->find("a/a.txt"), std::string::npos);
}

TEST_F(DiffGit, StagedRenameShowsTheRenameAndOnlyTheRealChanges) {
    std::string body;
    for (int i = 1; i <= 20; ++i) body += "line " + std::to_string(i) + "\n";
    repo.write("old name.txt", body);
    commit_all(repo, "base");
    repo.git({"config", "diff.renames", "false"}); // the user's own setting must not hide the rename
    repo.git({"mv", "old name.txt", "new.txt"});
    repo.write("new.txt", body + "line 21\n");
    repo.git({"add", "new.txt"});
    auto patch = get_diff(git, repo.str(), "new.txt", true, "old name.txt");
    ASSERT_TRUE(patch);
    EXPECT_NE(patch->find("rename from old name.txt\nrename to new.txt\n"), std::string::npos) << *patch;
    EXPECT_NE(patch->find("@@ -18,3 +18,4 @@"), std::string::npos) << *patch;
    // A patch that showed new.txt as a wholly new file would contain this line.
    EXPECT_EQ(patch->find("+line 1\n"), std::string::npos);
    auto v = get_file_versions(git, repo.str(), "new.txt", "staged", "old name.txt");
    ASSERT_TRUE(v);
    // HEAD has no new.txt, so the old side can only come from the old path passed in.
    EXPECT_EQ(v->old_text, body);
    EXPECT_EQ(v->new_text, body + "line 21\n");
    // An old path that leads out of the repository fails the call instead of being dropped.
    EXPECT_FALSE(get_diff(git, repo.str(), "new.txt", true, "../outside"));
}

TEST_F(DiffGit, VersionsOfStagedChanges) {
    repo.write("keep.txt", "head\n");
    repo.write("gone.txt", "old\n");
    commit_all(repo, "base");
    repo.write("added.txt", "index\n");
    repo.git({"add", "added.txt"});
    repo.git({"rm", "-q", "gone.txt"});
    auto added = versions("added.txt", "staged");
    // The side on which a file does not exist is an empty text, not an error: added.txt is not in
    // HEAD, and gone.txt is no longer in the index.
    EXPECT_EQ(added.old_text, "");
    EXPECT_EQ(added.new_text, "index\n");
    auto deleted = versions("gone.txt", "staged");
    EXPECT_EQ(deleted.old_text, "old\n");
    EXPECT_EQ(deleted.new_text, "");
    EXPECT_FALSE(deleted.binary);
    EXPECT_EQ(versions("keep.txt", "staged").to_json().dump(), R"({"old":"head\n","new":"head\n","binary":false})");
}

TEST_F(DiffGit, VersionsOfUnstagedAndUntrackedFiles) {
    repo.write("del.txt", "was here\n");
    // In git's revision syntax ":1:notes" means stage 1 of the file "notes". A path that starts
    // with a digit and a colon therefore can't simply be put after a single colon.
    repo.write("1:notes", "index of 1:notes\n");
    repo.write("notes", "other file\n");
    commit_all(repo, "base");
    fs::remove((repo / "del.txt"));
    auto deleted = versions("del.txt", "unstaged");
    EXPECT_EQ(deleted.old_text, "was here\n");
    EXPECT_EQ(deleted.new_text, "");
    // A deleted file is told apart from an unreadable one: both have an empty new text, but only
    // the unreadable one is marked binary.
    EXPECT_FALSE(deleted.binary);
    repo.write("1:notes", "edited\n");
    auto colon = versions("1:notes", "unstaged"); // not stage 1 of "notes"
    EXPECT_EQ(colon.old_text, "index of 1:notes\n");
    EXPECT_EQ(colon.new_text, "edited\n");
    repo.write("fresh.txt", "ünï\n");
    auto fresh = versions("fresh.txt", "untracked");
    EXPECT_EQ(fresh.old_text, "");
    EXPECT_EQ(fresh.new_text, "ünï\n");
}

TEST_F(DiffGit, UnreadableWorktreeSidesAreBinary) {
    repo.write("bin.dat", "x");
    commit_all(repo, "base");
    // The NUL sits behind 100000 ordinary bytes, so a check that looks only at the start of the
    // file would miss it.
    repo.write("bin.dat", std::string(100000, 'a') + std::string(1, '\0') + "tail");
    EXPECT_TRUE(versions("bin.dat", "unstaged").binary);
    // The byte 0xE9 opens a three-byte UTF-8 sequence, but a newline follows, so the text is not
    // valid UTF-8.
    repo.write("latin1.txt", "caf\xe9\n");
    repo.write("outside-target.txt", "secret\n");
    TempDir elsewhere;
    // The stream is a temporary, so it is closed, and its text written out, before the link to the
    // file is followed.
    std::ofstream(elsewhere.path() / "secret.txt") << "secret\n";
    fs::create_symlink(elsewhere.path() / "secret.txt", (repo / "out-link"));
    // Both files end up the same way: marked binary with an empty text, so neither the broken
    // bytes nor the content behind the link is passed on.
    for (const char* path : {"latin1.txt", "out-link"}) {
        auto v = versions(path, "untracked");
        EXPECT_TRUE(v.binary) << path;
        EXPECT_EQ(v.new_text, "") << path;
    }
}

// Pins that the staged side returns a NUL byte as ordinary text with binary false, unlike the
// worktree side above. The explicit length 3 keeps the bytes after the NUL in the string.
TEST_F(DiffGit, StagedBinaryIsNotDetected) {
    repo.write("bin.dat", std::string("a\0b", 3));
    repo.git({"add", "bin.dat"});
    auto v = versions("bin.dat", "staged");
    EXPECT_FALSE(v.binary);
    EXPECT_EQ(v.new_text, std::string("a\0b", 3));
}

// Commits a base state on the initial branch, which the tests call main, and one commit on feature
// holding an edit, a rename with an edit, a pure rename, a deletion, a binary file and a non-ASCII
// name.
struct CompareGit : DiffGit {
    void SetUp() override {
        repo.write("edit.txt", "1\n2\n3\n4\n5\n6\n7\n8\n");
        repo.write("move-edit.txt", "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\n");
        repo.write("pure-move.txt", "same\n");
        repo.write("delete.txt", "bye\n");
        commit_all(repo, "base");
        repo.git({"checkout", "-q", "-b", "feature"});
        // The added line appears in the patch as "+++4", which looks like a file header. It must
        // still count as one addition.
        repo.write("edit.txt", "1\n2\n3\n++4\n5\n6\n7\n8\n");
        repo.git({"mv", "move-edit.txt", "moved edited.txt"});
        // One changed line out of ten leaves the file similar enough to be found as a rename.
        repo.write("moved edited.txt", "a\nb\nc\nd\ne\nf\ng\nh\ni\nJ\n");
        repo.git({"mv", "pure-move.txt", "moved.txt"});
        repo.git({"rm", "-q", "delete.txt"});
        repo.write("img.bin", std::string("\0\1\2", 3));
        repo.write("ünï.txt", "x\n");
        commit_all(repo, "feature");
    }
};

TEST_F(CompareGit, FilesPathsAndCounts) {
    auto files = compare_refs(git, repo.str(), "main", "feature");
    ASSERT_TRUE(files) << files.error().message();
    // Keyed by path, so the comparison does not depend on the order of the files. Each pair is
    // additions, then deletions.
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> got;
    for (const auto& f : *files) {
        got[f.path] = {f.additions, f.deletions};
        EXPECT_TRUE(f.patch.starts_with("diff --git ")) << f.path;
    }
    EXPECT_EQ(got, (std::map<std::string, std::pair<std::int64_t, std::int64_t>>{{"delete.txt", {0, 1}},
                                                                                 {"edit.txt", {1, 1}},
                                                                                 {"img.bin", {0, 0}},
                                                                                 {"moved edited.txt", {1, 1}},
                                                                                 {"moved.txt", {0, 0}},
                                                                                 {"ünï.txt", {1, 0}}}));
    // Two equal refs give a successful, empty list, while an unknown ref is an error.
    EXPECT_EQ(compare_refs(git, repo.str(), "feature", "feature")->size(), 0u);
    auto unknown = compare_refs(git, repo.str(), "main", "nope");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().kind, ErrorKind::Git);
}

TEST_F(CompareGit, ACommitsRenameShowsAsARenameWithItsRealChanges) {
    repo.git({"config", "diff.renames", "false"}); // the user's own setting must not hide the rename
    auto renamed = commit_file_diff(git, repo.str(), "feature", "moved edited.txt", "move-edit.txt");
    ASSERT_TRUE(renamed);
    EXPECT_NE(renamed->find("rename from move-edit.txt\nrename to moved edited.txt\n"), std::string::npos) << *renamed;
    EXPECT_NE(renamed->find("-j\n+J\n"), std::string::npos);
    EXPECT_EQ(renamed->find("+a\n"), std::string::npos); // not the whole file as new
    auto pure = commit_file_diff(git, repo.str(), "feature", "moved.txt", "pure-move.txt");
    ASSERT_TRUE(pure);
    EXPECT_NE(pure->find("similarity index 100%"), std::string::npos) << *pure;
    // Limited to the new path, git can't see the file it came from.
    auto alone = commit_file_diff(git, repo.str(), "feature", "moved.txt"); // the path alone: a new file
    ASSERT_TRUE(alone);
    EXPECT_NE(alone->find("new file mode"), std::string::npos);
}

TEST_F(CompareGit, OptionLikeRevisionsNeverReachGitAsOptions) {
    TempDir scratch;
    // git's --output option writes the diff to a file. If one of the three calls below let the
    // text through as an option, this file would appear.
    const std::string out = scratch.str() + "/written";
    EXPECT_FALSE(compare_refs(git, repo.str(), "--output=" + out, "main"));
    EXPECT_EQ(commit_file_diff(git, repo.str(), "--output=" + out, "edit.txt"), "");
    // As an old path the same text is just a name that matches nothing, so the call succeeds.
    EXPECT_TRUE(commit_file_diff(git, repo.str(), "feature", "edit.txt", "--output=" + out));
    EXPECT_FALSE(fs::exists(out));
    auto patch = commit_file_diff(git, repo.str(), "feature", "edit.txt");
    ASSERT_TRUE(patch);
    EXPECT_TRUE(patch->starts_with("diff --git a/edit.txt b/edit.txt\n")); // no commit header
    // A well-formed id without a commit behind it gives an empty patch, not an error.
    EXPECT_EQ(commit_file_diff(git, repo.str(), "0000000000000000000000000000000000000000", "edit.txt"), "");
}

} // namespace
} // namespace vm
