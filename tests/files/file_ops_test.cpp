// The file commands on real repositories: what they change, and everything they must refuse.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <functional>

#include "core/files/file_ops.hpp"
#include "core/git/guard.hpp"
#include "tests/files/repo_fixture.hpp"

namespace vm::test {
namespace {

// Runs the save, create, rename, delete, duplicate and restore commands against a repository on
// disk, then compares file contents, link targets, git's short status and index paths with what
// should be left. FileOps adds checks on refusals to the RepoTest fixture, which supplies the
// runner, the repository and a separate outside folder. Refusals replays a table of forbidden
// calls over one prepared tree and checks after each call that the tree is unchanged. Calls that
// return a value pass through status_of, which drops the value and keeps the error, so they fit
// the table's single operation type.
template <class T>
Status status_of(const Result<T>& r) {
    if (!r) return fail(r.error());
    return {};
}

class FileOps : public RepoTest {
protected:
    // A fatal assertion inside a helper leaves the helper, not the calling test. Here it keeps
    // error() from being read on a success, while the checks after the call in the test still run.
    void expect_refused(const Status& s, const std::string& detail) {
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error().kind, ErrorKind::Parse);
        // The text is compared whole. Refusals share the kind Parse, so the detail is what tells
        // which rule turned the call down.
        EXPECT_EQ(s.error().detail, detail);
    }
    template <class T>
    void expect_refused(const Result<T>& r, const std::string& detail) {
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind, ErrorKind::Parse);
        EXPECT_EQ(r.error().detail, detail);
    }
    // fs::status follows links, so for a link this gives the mode of its target.
    fs::perms perms_of(const std::string& rel) { return fs::status(root / rel).permissions(); }
};

// --- saving ---

TEST_F(FileOps, SaveOverAnExecutableKeepsItsBitsAndLeavesNoTemporaryFile) {
    write("run.sh", "echo old\n");
    // 0754 differs from the mode a newly created file normally gets, so a save that swaps in a
    // fresh file without copying the old bits would fail the check below.
    fs::permissions(root / "run.sh", fs::perms(0754));
    ASSERT_TRUE(write_file(runner, repo, "run.sh", "echo new\n"));
    EXPECT_EQ(read("run.sh"), "echo new\n");
    EXPECT_EQ(perms_of("run.sh"), fs::perms(0754));
    EXPECT_FALSE(has("run.sh.vellumora-tmp"));
}

TEST_F(FileOps, SaveCreatesANewFileOnlyInAnExistingFolder) {
    ASSERT_TRUE(write_file(runner, repo, "Makefile", "all:\n"));
    EXPECT_EQ(read("Makefile"), "all:\n");
    // Saving does not make parent folders, unlike create_dir. The detail is the system's own
    // message for a missing path, and the next check shows that no folder was left behind by the
    // attempt.
    expect_refused(write_file(runner, repo, "missing/new.txt", "x"), "No such file or directory");
    EXPECT_FALSE(has("missing"));
}

TEST_F(FileOps, SaveLimitIsTwoMillionBytes) {
    // The limit is inclusive: exactly kMaxSaveBytes is saved, and one byte more is refused.
    ASSERT_TRUE(write_file(runner, repo, "big.txt", std::string(kMaxSaveBytes, 'a')));
    EXPECT_EQ(fs::file_size(root / "big.txt"), kMaxSaveBytes);
    expect_refused(write_file(runner, repo, "big.txt", std::string(kMaxSaveBytes + 1, 'b')), "file is too large to save");
    // An absolute path would be refused in its own right, but the expected message is the one
    // about size. This pins the order of the checks: size first, then path.
    expect_refused(write_file(runner, repo, "/abs", std::string(kMaxSaveBytes + 1, 'b')), "file is too large to save");
    // The refused save carried 'b' bytes, so finding the earlier 'a' bytes in full shows that the
    // target was neither truncated nor partly overwritten.
    EXPECT_EQ(read("big.txt"), std::string(kMaxSaveBytes, 'a'));
}

TEST_F(FileOps, SaveOverAFolderIsRefused) {
    fs::create_directories(root / "dir");
    expect_refused(write_file(runner, repo, "dir", "x"), "that path is a folder");
}

TEST_F(FileOps, FailedSaveLeavesTheTargetIntact) {
    write("notes.txt", "precious\n");
    // RLIMIT_FSIZE caps how large a file this process may write, which gives a real write failure
    // without needing a full disk. The old value is kept because the limit holds for the whole
    // process, later tests included.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Writing past the limit raises SIGXFSZ, whose default action ends the process. With the
    // signal ignored, the write returns an error instead and write_file can report it.
    auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = old;
    // Lowering just the soft limit lets an ordinary user raise it again afterwards; a lowered hard
    // limit could not be undone. The 4096 byte save is larger than 1024, so it cannot complete.
    tiny.rlim_cur = 1024;
    ::setrlimit(RLIMIT_FSIZE, &tiny);
    // The result is stored and checked after the limit and the handler are back. A fatal assertion
    // here would return early and leave the tiny limit in force for the tests that follow.
    const Status saved = write_file(runner, repo, "notes.txt", std::string(4096, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, old_handler);

    // This is the system's text for EFBIG, so the write error reaches the caller unchanged.
    expect_refused(saved, "File too large");
    EXPECT_EQ(read("notes.txt"), "precious\n");
    EXPECT_FALSE(has("notes.txt.vellumora-tmp"));
}

TEST_F(FileOps, SaveLeavesFilesAtTemporaryLookingNamesAloneAndNoTemporaryFileBehind) {
    write("notes.txt", "old");
    // A user's file may happen to look like a temporary one. The save of Makefile must neither
    // overwrite it nor clean it up.
    write("Makefile..vellumora-tmp", "the user's own");
    std::ofstream(outside / "victim") << "untouched";
    // The link sits where a temporary name built from notes.txt would fall. Opening that name
    // without care would write through the link and overwrite the victim outside the worktree.
    fs::create_symlink(outside / "victim", root / "notes.txt.vellumora-tmp");
    // Adding the 14 characters of ".vellumora-tmp" to this name would give 269, over the limit of
    // 255, so the temporary name cannot be the target's name plus a suffix.
    const std::string longest(255, 'n'); // the longest name a folder entry may have
    for (const auto& name : {std::string("notes.txt"), std::string("Makefile"), longest})
        ASSERT_TRUE(write_file(runner, repo, name, "new " + name)) << name;

    EXPECT_EQ(read("notes.txt"), "new notes.txt");
    EXPECT_EQ(read(longest), "new " + longest);
    EXPECT_EQ(read("Makefile..vellumora-tmp"), "the user's own");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(root / "notes.txt.vellumora-tmp")));
    EXPECT_EQ(read_abs(outside / "victim"), "untouched");
    // Counting entries catches a leftover under whatever name it was given, which a check for one
    // fixed name would miss. The iterator skips "." and "..", so a stray temporary file would make
    // the count seven.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(root)) ++entries;
    EXPECT_EQ(entries, 6u); // .git, the three saved files and the two planted ones
}

TEST_F(FileOps, SaveThroughALinkInsideTheWorktreeUpdatesItsTarget) {
    write("real.txt", "old");
    // The target is relative, so it resolves from the link's own folder. The save has to land in
    // real.txt; replacing the entry alias.txt itself would turn the link into a regular file and
    // leave real.txt old.
    fs::create_symlink("real.txt", root / "alias.txt");
    ASSERT_TRUE(write_file(runner, repo, "alias.txt", "new"));
    EXPECT_EQ(read("real.txt"), "new");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(root / "alias.txt")));
}

// --- refusals: every destination stays inside the worktree, away from its root and .git ---

struct Refusal {
    // Used as the suffix of the test's name, so it must be unique within the table and hold just
    // letters, digits and underscores.
    const char* name;
    // Gets the runner and the repository path when the test runs, because the fixture's repository
    // does not exist yet when the table is built.
    std::function<Status(Runner&, const std::string&)> op;
    const char* detail;
};

// FileOps already brings in the gtest base class, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second copy of that base.
class Refusals : public FileOps, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Refusals, ChangeNothing) {
    write("a.txt", "a");
    fs::create_symlink("a.txt", root / "ln");
    commit_all();
    // Written after the commit, like the links below, so these entries are untracked while a.txt
    // and ln are committed. The table needs both sorts.
    write("nested/.git/config", "[core]\n"); // a nested repository's git folder
    write("nested/f.txt", "f");
    fs::create_directories(outside / "dir");
    fs::create_symlink(outside, root / "out");
    // The target does not exist, so a save that followed the link would create a file outside the
    // worktree. The check on outside / "missing" further down looks for exactly that.
    fs::create_symlink(outside / "missing", root / "dangling");
    fs::create_symlink(root / ".git", root / "gitlink");
    // Taken once the whole tree is in place, so the untracked entries appear both before and
    // after, and any difference comes from the refused call.
    const std::string before = short_status();
    // Git's status does not report changes inside .git, so the config is compared by content.
    const auto config_before = read(".git/config");

    expect_refused(GetParam().op(runner, repo), GetParam().detail);

    EXPECT_EQ(short_status(), before);
    EXPECT_EQ(read(".git/config"), config_before);
    EXPECT_TRUE(fs::is_empty(outside / "dir"));
    EXPECT_FALSE(fs::exists(outside / "missing"));
    EXPECT_EQ(read("a.txt"), "a");
    // read_symlink looks at the link itself. It would fail if ln had been removed or replaced by a
    // copy of a.txt.
    EXPECT_EQ(fs::read_symlink(root / "ln"), "a.txt");
    EXPECT_EQ(read("nested/.git/config"), "[core]\n");
    // The distance counts the entries of the folder. One means config alone, so a new hooks
    // folder, or a file left by a refused save, would show up here.
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "nested/.git"), fs::directory_iterator()), 1);
}

// Expected for paths that lead through "out", even when the last folders do not exist yet, as in
// out/dir/new/deep.txt. Rows through "dangling" expect a resolve error instead, because that link
// has no target to place inside or outside.
const char* const kOutside = "refusing to write outside the repository";
// Also expected where the path reaches .git by a detour: "./.git/", the link gitlink, the spelling
// .GIT, or x/.git, whose parent folder does not exist. Both ends of a rename are covered.
const char* const kGitDir = "refusing to modify the .git directory";
const char* const kRoot = "refusing to modify the repository root";
// Rows with a NUL pass the length to std::string, since building from a plain literal stops at the
// first NUL. "a.txt\0x" with length 7 keeps all seven characters; without it the row would test
// plain a.txt.
const char* const kNul = "paths must not contain a NUL character";

// Each row becomes a test of its own with a newly built fixture, so rows cannot affect one another
// and a new rule needs just a new row. In "a/../../x" the first ".." cancels a and the second
// climbs above the root. Messages quote the path as the caller typed it, so 'a.txt/.' keeps its
// ending.
INSTANTIATE_TEST_SUITE_P(
    Files, Refusals,
    ::testing::Values(
        Refusal{"save_into_git_config", [](Runner& g, const std::string& r) { return write_file(g, r, ".git/config", "x"); }, kGitDir},
        Refusal{"create_file_in_git", [](Runner& g, const std::string& r) { return create_file(g, r, ".git/hooks/new"); }, kGitDir},
        Refusal{"create_dir_below_git", [](Runner& g, const std::string& r) { return create_dir(g, r, ".git/x/y"); }, kGitDir},
        Refusal{"save_through_link_to_git", [](Runner& g, const std::string& r) { return write_file(g, r, "gitlink/config", "x"); }, kGitDir},
        Refusal{"rename_into_git", [](Runner& g, const std::string& r) { return rename_path(g, r, "a.txt", ".git/a.txt"); }, kGitDir},
        Refusal{"rename_git_away", [](Runner& g, const std::string& r) { return rename_path(g, r, ".git", "g"); }, kGitDir},
        Refusal{"delete_git", [](Runner& g, const std::string& r) { return delete_path(g, r, "./.git/"); }, kGitDir},
        Refusal{"save_through_outward_link", [](Runner& g, const std::string& r) { return write_file(g, r, "out/x.txt", "x"); }, kOutside},
        Refusal{"save_below_missing_parents_through_outward_link",
                [](Runner& g, const std::string& r) { return write_file(g, r, "out/dir/new/deep.txt", "x"); }, kOutside},
        Refusal{"create_dir_through_outward_link", [](Runner& g, const std::string& r) { return create_dir(g, r, "out/dir/sub"); }, kOutside},
        Refusal{"rename_through_outward_link", [](Runner& g, const std::string& r) { return rename_path(g, r, "a.txt", "out/dir/a.txt"); }, kOutside},
        Refusal{"duplicate_from_outward_link", [](Runner& g, const std::string& r) { return status_of(duplicate_path(g, r, "out/dir")); }, kOutside},
        Refusal{"save_through_dangling_link",
                [](Runner& g, const std::string& r) { return write_file(g, r, "dangling", "x"); },
                "could not resolve destination folder: No such file or directory"},
        Refusal{"create_dir_below_dangling_link",
                [](Runner& g, const std::string& r) { return create_dir(g, r, "dangling/sub"); },
                "could not resolve destination folder: No such file or directory"},
        Refusal{"delete_root", [](Runner& g, const std::string& r) { return delete_path(g, r, "."); }, kRoot},
        Refusal{"delete_root_with_slash", [](Runner& g, const std::string& r) { return delete_path(g, r, "./"); }, kRoot},
        Refusal{"rename_root", [](Runner& g, const std::string& r) { return rename_path(g, r, ".", "moved"); }, kRoot},
        Refusal{"rename_over_root", [](Runner& g, const std::string& r) { return rename_path(g, r, "a.txt", "."); }, kRoot},
        Refusal{"duplicate_root", [](Runner& g, const std::string& r) { return status_of(duplicate_path(g, r, ".")); }, kRoot},
        Refusal{"create_dir_root", [](Runner& g, const std::string& r) { return create_dir(g, r, "."); }, kRoot},
        Refusal{"escaping_path", [](Runner& g, const std::string& r) { return delete_path(g, r, "a/../../x"); },
                "paths must stay inside the repository"},
        Refusal{"absolute_path", [](Runner& g, const std::string& r) { return create_file(g, r, "/tmp/x"); },
                "absolute paths are not allowed here"},
        Refusal{"empty_path", [](Runner& g, const std::string& r) { return status_of(restore_path(g, r, "  ")); },
                "empty repository path"},
        Refusal{"create_existing", [](Runner& g, const std::string& r) { return create_file(g, r, "a.txt"); }, "'a.txt' already exists"},
        Refusal{"create_over_dangling_link", [](Runner& g, const std::string& r) { return create_file(g, r, "./dangling"); },
                "could not resolve destination folder: No such file or directory"},
        Refusal{"rename_onto_existing", [](Runner& g, const std::string& r) { return rename_path(g, r, "a.txt", "out"); }, "'out' already exists"},
        Refusal{"rename_missing", [](Runner& g, const std::string& r) { return rename_path(g, r, "nope", "b"); }, "'nope' no longer exists"},
        Refusal{"delete_missing", [](Runner& g, const std::string& r) { return delete_path(g, r, "nope"); }, "'nope' no longer exists"},
        // A nested repository's git folder, in any letter case.
        Refusal{"save_into_nested_git", [](Runner& g, const std::string& r) { return write_file(g, r, "nested/.git/config", "x"); }, kGitDir},
        Refusal{"create_hook_in_nested_git",
                [](Runner& g, const std::string& r) { return create_file(g, r, "nested/.git/hooks/pre-commit"); }, kGitDir},
        Refusal{"create_dir_in_nested_git_any_case", [](Runner& g, const std::string& r) { return create_dir(g, r, "nested/.GIT/hooks"); }, kGitDir},
        Refusal{"rename_into_nested_git",
                [](Runner& g, const std::string& r) { return rename_path(g, r, "a.txt", "nested/.git/hooks/pre-commit"); }, kGitDir},
        Refusal{"rename_nested_git_away", [](Runner& g, const std::string& r) { return rename_path(g, r, "nested/.git", "nested/g"); }, kGitDir},
        Refusal{"rename_into_a_new_git_folder", [](Runner& g, const std::string& r) { return rename_path(g, r, "nested/f.txt", "x/.git"); }, kGitDir},
        Refusal{"delete_nested_git", [](Runner& g, const std::string& r) { return delete_path(g, r, "nested/.git"); }, kGitDir},
        Refusal{"duplicate_nested_git_config",
                [](Runner& g, const std::string& r) { return status_of(duplicate_path(g, r, "nested/.git/config")); }, kGitDir},
        Refusal{"restore_nested_git_config",
                [](Runner& g, const std::string& r) { return status_of(restore_path(g, r, "nested/.git/config")); }, kGitDir},
        // A NUL would end the name early: "a.txt\0x" must never act on a.txt.
        Refusal{"save_with_nul", [](Runner& g, const std::string& r) { return write_file(g, r, std::string("a.txt\0x", 7), "x"); }, kNul},
        Refusal{"delete_with_nul", [](Runner& g, const std::string& r) { return delete_path(g, r, std::string("a.txt\0x", 7)); }, kNul},
        Refusal{"restore_with_nul",
                [](Runner& g, const std::string& r) { return status_of(restore_path(g, r, std::string("a.txt\0/", 7))); }, kNul},
        Refusal{"rename_to_nul", [](Runner& g, const std::string& r) { return rename_path(g, r, "a.txt", std::string("b\0", 2)); }, kNul},
        // A trailing "/" names a folder, never the committed file or link of that name.
        Refusal{"restore_file_with_slash", [](Runner& g, const std::string& r) { return status_of(restore_path(g, r, "a.txt/")); },
                "'a.txt/' is not a folder"},
        Refusal{"restore_link_with_slash", [](Runner& g, const std::string& r) { return status_of(restore_path(g, r, "ln/")); },
                "'ln/' is not a folder"},
        Refusal{"delete_file_with_slash", [](Runner& g, const std::string& r) { return delete_path(g, r, "a.txt/."); },
                "'a.txt/.' is not a folder"},
        Refusal{"rename_file_with_slash", [](Runner& g, const std::string& r) { return rename_path(g, r, "a.txt/", "b"); },
                "'a.txt/' is not a folder"},
        Refusal{"duplicate_link_with_slash", [](Runner& g, const std::string& r) { return status_of(duplicate_path(g, r, "ln/")); },
                "'ln/' is not a folder"},
        Refusal{"save_file_with_slash", [](Runner& g, const std::string& r) { return write_file(g, r, "a.txt/", "x"); },
                "that path is a folder"},
        Refusal{"create_file_with_slash", [](Runner& g, const std::string& r) { return create_file(g, r, "new/"); },
                "that path is a folder"},
        Refusal{"restore_missing_untracked", [](Runner& g, const std::string& r) { return status_of(restore_path(g, r, "nope")); },
                "'nope' no longer exists"}),
    [](const auto& info) { return std::string(info.param.name); });

// With no commit, no path has a committed version, and restoring such a path means removing it.
// Applied to "." that would wipe the worktree, hence the refusal. One staged and one untracked
// file show that both survive.
TEST_F(FileOps, RestoreOfTheRootWithoutCommitsIsRefused) {
    write("a.txt", "a");
    git({"add", "a.txt"});
    write("b.txt", "b");
    expect_refused(restore_path(runner, repo, "."), "refusing to modify the repository root");
    EXPECT_EQ(read("a.txt"), "a");
    EXPECT_EQ(read("b.txt"), "b");
    EXPECT_EQ(index_paths(), "a.txt\n");
}

// --- creating ---

TEST_F(FileOps, CreateDirMakesEveryMissingFolderAndCreateFileAnEmptyFile) {
    // create_dir makes missing parents, while create_file expects its folder to exist: the same
    // call works below a/b/c and fails below x.
    ASSERT_TRUE(create_dir(runner, repo, "a/b/c"));
    EXPECT_TRUE(fs::is_directory(root / "a/b/c"));
    ASSERT_TRUE(create_file(runner, repo, "a/b/c/new.txt"));
    EXPECT_EQ(read("a/b/c/new.txt"), "");
    expect_refused(create_file(runner, repo, "x/new.txt"), "No such file or directory");
}

// --- renaming ---

TEST_F(FileOps, RenameOfATrackedFileOrFolderIsAStagedRename) {
    // The two files differ in content, so git's rename detection can pair each old name with just
    // one new name.
    write("a.txt", "content\n");
    write("d/t.txt", "tracked\n");
    commit_all();
    // The folders sub and sub/dir do not exist yet; the rename has to make them.
    ASSERT_TRUE(rename_path(runner, repo, "a.txt", "sub/dir/b.txt"));
    ASSERT_TRUE(rename_path(runner, repo, "d", "e"));
    // R in the first column with a blank second column means that the rename is staged and the
    // worktree agrees with the index. The lines are ordered by new name, so e/t.txt comes before
    // sub/dir/b.txt.
    EXPECT_EQ(short_status(), "R  d/t.txt -> e/t.txt\nR  a.txt -> sub/dir/b.txt\n");
}

TEST_F(FileOps, RenameOfAnUntrackedFileOrFolderMovesIt) {
    write("keep.txt", "k");
    commit_all();
    write("u.txt", "u");
    write("ud/x.txt", "x");
    ASSERT_TRUE(rename_path(runner, repo, "u.txt", "v.txt"));
    ASSERT_TRUE(rename_path(runner, repo, "ud", "new/ud2"));
    // Untracked files stay untracked after the move. They are listed one by one here, where git's
    // default status would fold the folder into "new/".
    EXPECT_EQ(short_status(), "?? new/ud2/x.txt\n?? v.txt\n");
}

TEST_F(FileOps, RenameOfAnAddedFileMovesItsIndexEntry) {
    write("keep.txt", "k");
    commit_all();
    write("added.txt", "a");
    git({"add", "added.txt"});
    ASSERT_TRUE(rename_path(runner, repo, "added.txt", "renamed.txt"));
    // A single line proves two things: the old name has left the index, and the new file is
    // staged, not merely lying in the worktree as untracked.
    EXPECT_EQ(short_status(), "A  renamed.txt\n");
}

TEST_F(FileOps, RenameOfALinkMovesTheLinkNotItsTarget) {
    fs::create_directories(outside / "dir");
    std::ofstream(outside / "dir/f") << "f";
    // The link points outside, yet renaming it is allowed because the operation touches the link's
    // own entry. Paths that go through such a link are refused in the table above.
    fs::create_symlink(outside / "dir", root / "ln");
    ASSERT_TRUE(rename_path(runner, repo, "ln", "ln2"));
    EXPECT_TRUE(fs::is_symlink(root / "ln2"));
    EXPECT_EQ(read_abs(outside / "dir/f"), "f");
}

// --- deleting ---

TEST_F(FileOps, DeleteOfAFolderStagesTrackedDeletionsAndRemovesTheRest) {
    write("d/t.txt", "t");
    write("d/sub/t2.txt", "t2");
    write("keep.txt", "k");
    commit_all();
    // The folder now holds tracked, untracked and ignored files. Git's own rm would take the
    // tracked ones and leave u.txt and i.log behind, so the command has to clear the rest too.
    write("d/u.txt", "u");
    write(".gitignore", "*.log\n");
    write("d/i.log", "i");
    ASSERT_TRUE(delete_path(runner, repo, "d"));
    EXPECT_FALSE(has("d"));
    // .gitignore was written after the commit, which is why it appears as untracked.
    EXPECT_EQ(short_status(), "D  d/sub/t2.txt\nD  d/t.txt\n?? .gitignore\n");
}

TEST_F(FileOps, DeleteOfTrackedAddedAndUntrackedFiles) {
    write("t.txt", "t");
    commit_all();
    write("a.txt", "a");
    git({"add", "a.txt"});
    write("u.txt", "u");
    for (const char* p : {"t.txt", "a.txt", "u.txt"}) ASSERT_TRUE(delete_path(runner, repo, p)) << p;
    // Only t.txt was ever committed, so it alone leaves a staged deletion. Dropping a.txt from the
    // index leaves nothing to report, and u.txt was never known to git.
    EXPECT_EQ(short_status(), "D  t.txt\n");
}

TEST_F(FileOps, DeleteOfALinkToTheRootRemovesOnlyTheLink) {
    write("t.txt", "t");
    commit_all();
    // Following this link while deleting would reach the repository itself, .git included. The
    // command must unlink the entry and not descend into it.
    fs::create_symlink(root, root / "self");
    fs::create_symlink(outside, root / "out");
    std::ofstream(outside / "o.txt") << "o";
    ASSERT_TRUE(delete_path(runner, repo, "self"));
    ASSERT_TRUE(delete_path(runner, repo, "out"));
    EXPECT_FALSE(has("self"));
    EXPECT_EQ(read("t.txt"), "t");
    EXPECT_TRUE(fs::is_directory(root / ".git"));
    EXPECT_EQ(read_abs(outside / "o.txt"), "o");
}

TEST_F(FileOps, PathsAreNeverPatterns) {
    write("a.txt", "a");
    write("b.txt", "b");
    commit_all();
    // The file is literally named *.txt. Read as a git pattern, the name would match a.txt and
    // b.txt as well, and the empty status below shows that neither was deleted.
    write("*.txt", "star");
    ASSERT_TRUE(delete_path(runner, repo, "*.txt"));
    EXPECT_FALSE(has("*.txt"));
    EXPECT_EQ(short_status(), "");
    write("a.txt", "changed");
    // As a pattern this would match the committed a.txt, put back its old content and report
    // "restored". Taken literally it is an untracked file, so the answer is "removed" and the edit
    // in a.txt stays.
    write("[ab].txt", "x");
    auto r = restore_path(runner, repo, "[ab].txt");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->action, "removed");
    EXPECT_EQ(read("a.txt"), "changed");
}

// --- duplicating ---

TEST_F(FileOps, DuplicateFindsTheNextFreeCopyName) {
    write("a/report.txt", "r");
    fs::permissions(root / "a/report.txt", fs::perms(0755));
    write("archive.tar.gz", "z");
    write(".env", "e");
    // The suffix goes before the last extension, and a number is added once the plain copy name is
    // taken. Only the last dot counts, so archive.tar.gz becomes "archive.tar copy.gz", and a
    // leading dot starts no extension, so .env becomes ".env copy". value_or turns a failure into
    // an ordinary mismatch.
    EXPECT_EQ(duplicate_path(runner, repo, "a/report.txt").value_or(""), "a/report copy.txt");
    EXPECT_EQ(duplicate_path(runner, repo, "a/report.txt").value_or(""), "a/report copy 2.txt");
    EXPECT_EQ(duplicate_path(runner, repo, "archive.tar.gz").value_or(""), "archive.tar copy.gz");
    EXPECT_EQ(duplicate_path(runner, repo, ".env").value_or(""), ".env copy");
    EXPECT_EQ(read("a/report copy 2.txt"), "r");
    EXPECT_EQ(perms_of("a/report copy.txt"), fs::perms(0755));
}

TEST_F(FileOps, DuplicateOfAFolderCopiesNestedContentAndLinksAsLinks) {
    write("src/a.txt", "a");
    write("src/deep/er/b.txt", "b");
    std::ofstream(outside / "ext.txt") << "ext";
    fs::create_symlink(outside / "ext.txt", root / "src/ext-link");
    fs::create_symlink(outside, root / "src/deep/out-dir");
    // This link leads from src to the root, which holds src again. A copy that followed links
    // would descend without end.
    fs::create_symlink("..", root / "src/up");
    ASSERT_EQ(duplicate_path(runner, repo, "src").value_or(""), "src copy");
    EXPECT_EQ(read("src copy/a.txt"), "a");
    EXPECT_EQ(read("src copy/deep/er/b.txt"), "b");
    // Nothing from outside is read into the worktree, and a link back up does not loop.
    EXPECT_EQ(fs::read_symlink(root / "src copy/ext-link"), outside / "ext.txt");
    EXPECT_EQ(fs::read_symlink(root / "src copy/deep/out-dir"), outside);
    // The target text is copied as it stands, still relative, not resolved to an absolute path.
    EXPECT_EQ(fs::read_symlink(root / "src copy/up"), "..");
}

TEST_F(FileOps, DuplicateOfALinkCopiesTheLink) {
    // Duplicating what the link points to would copy the whole repository into itself. The copy
    // must be a second link with the same target.
    fs::create_symlink(root, root / "self");
    ASSERT_EQ(duplicate_path(runner, repo, "self").value_or(""), "self copy");
    EXPECT_EQ(fs::read_symlink(root / "self copy"), root);
}

// --- restoring ---

TEST_F(FileOps, RestoreOfACommittedFileDropsStagedAndUnstagedEdits) {
    // Three versions exist at once: v1 in the commit, v2 in the index and v3 in the worktree.
    // Restoring from the index would give v2, so reading v1 proves that the commit is the source.
    write("f.txt", "v1\n");
    commit_all();
    write("f.txt", "v2\n");
    git({"add", "f.txt"});
    write("f.txt", "v3\n");
    auto r = restore_path(runner, repo, "f.txt");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->to_json().dump(), R"({"action":"restored"})");
    EXPECT_EQ(read("f.txt"), "v1\n");
    // An empty status shows that the index was reset too, not just the file on disk.
    EXPECT_EQ(short_status(), "");
}

TEST_F(FileOps, RestoreOfNeverCommittedPathsRemovesThem) {
    write("keep.txt", "k");
    commit_all();
    write("added.txt", "a");
    git({"add", "added.txt"});
    write("new/dir/u.txt", "u");
    fs::create_symlink(outside, root / "ln");
    std::ofstream(outside / "o.txt") << "o";
    // The three cases are a file that is staged but not committed, an untracked folder with nested
    // content, and an untracked link. The link must go without touching the folder it points to.
    for (const char* p : {"added.txt", "new", "ln"}) {
        auto r = restore_path(runner, repo, p);
        ASSERT_TRUE(r) << p;
        EXPECT_EQ(r->action, "removed");
    }
    EXPECT_EQ(short_status(), "");
    // Had added.txt been deleted from disk alone, its index entry would still be listed here.
    EXPECT_EQ(index_paths(), "keep.txt\n");
    EXPECT_EQ(read_abs(outside / "o.txt"), "o");
}

} // namespace
} // namespace vm::test
