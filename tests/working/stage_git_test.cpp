// Staging, partial patches and discarding against real repositories.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/git/text.hpp"
#include "core/working/diff.hpp"
#include "core/working/stage.hpp"
#include "tests/working/repo_helpers.hpp"

namespace vm {
namespace {

using test::TempDir;
using test::TempRepo;
using test::commit_all;
using test::exists;
namespace fs = std::filesystem;

// Runs the staging, patching and discarding commands on real temporary repositories and checks the
// index and the worktree separately: git show with ":path" reads the index, repo.read the file on
// disk. The StageGit tests prepare a state, call one or more commands and compare both places,
// often including files that must not change. For partial patches, two_changes makes a diff with
// two hunks, first_hunk cuts one out, and apply_patch moves it with its cached and reverse flags.
// HostileSettings repeats that round trip under different git settings.
std::string numbered_lines(int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) s += "line " + std::to_string(i) + "\n";
    return s;
}

// The file header and the first hunk of a one-file patch.
std::string first_hunk(const std::string& patch) {
    // Searches for the line break before "@@", so these characters inside a line are not taken for
    // a hunk. The cut falls after the line break that ends the first hunk, because a patch must
    // end in a complete line. With a single hunk the whole patch is returned.
    auto first = patch.find("\n@@");
    auto second = patch.find("\n@@", first + 1);
    return patch.substr(0, second == std::string::npos ? patch.size() : second + 1);
}

struct StageGit : ::testing::Test {
    TempRepo repo;
    ProcessRunner git;
    const std::string base = numbered_lines(1, 20);
    // Filled by two_changes and empty until then.
    std::string edited;

    // Two hunks: line 2 and line 19 changed.
    void two_changes() {
        repo.write("f.txt", base);
        commit_all(repo, "base");
        edited = base;
        edited.replace(edited.find("line 2\n"), 7, "line two\n");
        edited.replace(edited.find("line 19\n"), 8, "line nineteen\n");
        repo.write("f.txt", edited);
    }
    // Reads the result without a check, so it is meant for calls that must succeed.
    std::string diff(bool staged) { return *get_diff(git, repo.str(), "f.txt", staged); }
    std::string show(const std::string& spec) { return repo.git({"show", spec}); }
};

TEST_F(StageGit, StageUnstageAndDiscardOneHunk) {
    two_changes();
    const std::string hunk = first_hunk(diff(false));
    ASSERT_NE(hunk.find("+line two"), std::string::npos);
    ASSERT_EQ(hunk.find("nineteen"), std::string::npos);

    // The flags are cached, then reverse. The same hunk is used three times: true, false stages
    // it; true, true takes it out of the index again; false, true undoes it in the worktree.
    ASSERT_TRUE(apply_patch(git, repo.str(), hunk, true, false));
    std::string index = show(":f.txt");
    EXPECT_NE(index.find("line two\n"), std::string::npos);
    EXPECT_NE(index.find("line 19\n"), std::string::npos); // the other hunk stays unstaged

    ASSERT_TRUE(apply_patch(git, repo.str(), hunk, true, true));
    EXPECT_EQ(show(":f.txt"), base);
    // Unstaging must not touch the file on disk, which still has both changes.
    EXPECT_EQ(repo.read("f.txt"), edited);

    ASSERT_TRUE(apply_patch(git, repo.str(), hunk, false, true));
    std::string worktree = repo.read("f.txt");
    EXPECT_NE(worktree.find("line 2\n"), std::string::npos);
    EXPECT_NE(worktree.find("line nineteen\n"), std::string::npos);
}

TEST_F(StageGit, WrongHunkCountsStillApply) {
    two_changes();
    std::string hunk = first_hunk(diff(false));
    auto at = hunk.find("@@ ");
    // Replaces the whole range between the two markers: the + 3 covers the closing " @@", so "@@
    // -1,5 +1,5 @@" is cut at length 15. The new counts, 99 and 1, fit neither side, so success
    // shows that the lines themselves decide.
    hunk.replace(at, hunk.find(" @@", at) + 3 - at, "@@ -1,99 +1,1 @@");
    ASSERT_TRUE(apply_patch(git, repo.str(), hunk, true, false));
    EXPECT_NE(show(":f.txt").find("line two\n"), std::string::npos);
}

TEST_F(StageGit, StalePatchFailsAndChangesNothing) {
    two_changes();
    const std::string hunk = first_hunk(diff(false));
    std::string changed = edited;
    // The hunk adds "line two", and undoing it needs exactly that line in the file. After this
    // edit the line is no longer there.
    changed.replace(changed.find("line two\n"), 9, "line TWO\n");
    repo.write("f.txt", changed);
    auto r = apply_patch(git, repo.str(), hunk, false, true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, ErrorKind::Parse);
    EXPECT_NE(r.error().detail.find("patch does not apply"), std::string::npos) << r.error().detail;
    // A refused patch leaves both the file and the index as they were.
    EXPECT_EQ(repo.read("f.txt"), changed);
    EXPECT_EQ(show(":f.txt"), base);
}

TEST_F(StageGit, StagingIgnoredAndDeletedPaths) {
    repo.write(".gitignore", "*.log\n");
    repo.write("tracked.txt", "t\n");
    commit_all(repo, "base");
    repo.write("debug.log", "x\n");
    auto refused = stage_path(git, repo.str(), "debug.log", false);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message().find("ignored"), std::string::npos);
    EXPECT_TRUE(stage_path(git, repo.str(), "debug.log", true));
    fs::remove((repo / "tracked.txt"));
    // Staging a path whose file is gone records the deletion rather than failing on the missing
    // file.
    EXPECT_TRUE(stage_path(git, repo.str(), "tracked.txt", false));
    EXPECT_EQ(repo.git({"diff", "--cached", "--name-status"}), "A\tdebug.log\nD\ttracked.txt\n");
    // Only the index entry comes back from HEAD. The forced debug.log stays staged, which shows
    // that unstaging is limited to the path given.
    EXPECT_TRUE(unstage_path(git, repo.str(), "tracked.txt"));
    EXPECT_EQ(repo.git({"diff", "--cached", "--name-status"}), "A\tdebug.log\n");
}

TEST_F(StageGit, UnstageWithoutCommitsFailsWithGitsMessage) {
    repo.write("a.txt", "a\n");
    repo.git({"add", "a.txt"});
    // With no commit yet there is no HEAD to take the entry from. The test asks only for some
    // message, not for git's exact words.
    auto r = unstage_path(git, repo.str(), "a.txt");
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.error().message().empty());
}

TEST_F(StageGit, DiscardTrackedKeepsTheStagedPart) {
    repo.write("s.txt", "1\n");
    commit_all(repo, "base");
    repo.write("s.txt", "2\n");
    repo.git({"add", "s.txt"});
    repo.write("s.txt", "3\n");
    // HEAD holds 1, the index 2 and the worktree 3. The file returns to 2, so discarding restores
    // from the index, not from the last commit.
    ASSERT_TRUE(discard_path(git, repo.str(), "s.txt", false));
    EXPECT_EQ(repo.read("s.txt"), "2\n");
    EXPECT_EQ(repo.git({"show", ":s.txt"}), "2\n");
}

TEST_F(StageGit, PathsWithGlobCharactersNameOnlyThemselves) {
    repo.write("a.txt", "a\n");
    repo.write("*.txt", "star\n");
    commit_all(repo, "base");
    repo.write("a.txt", "keep me\n");
    repo.write("*.txt", "stage me\n");
    // As a pattern, *.txt would stage the modified a.txt as well, and the list below would have
    // two names.
    ASSERT_TRUE(stage_path(git, repo.str(), "*.txt", false));
    EXPECT_EQ(repo.git({"diff", "--cached", "--name-only"}), "*.txt\n");
    // A name in no index entry matches nothing rather than every file its pattern would match.
    EXPECT_FALSE(discard_path(git, repo.str(), "[ab].txt", false));
    EXPECT_EQ(repo.read("a.txt"), "keep me\n");
}

TEST_F(StageGit, DiscardUntrackedDeletesOneFileOrLinkOnly) {
    repo.write("keep.txt", "k\n");
    commit_all(repo, "base");
    repo.write("junk.txt", "j\n");
    repo.write("dir/inner.txt", "i\n");
    fs::create_directory((repo / "empty"));
    // The link points to a tracked file. Deleting must remove the link itself, and keep.txt is
    // read afterwards to show that the target survived.
    fs::create_symlink("keep.txt", (repo / "link"));
    ASSERT_TRUE(discard_path(git, repo.str(), "junk.txt", true));
    EXPECT_FALSE(exists(repo, "junk.txt"));
    ASSERT_TRUE(discard_path(git, repo.str(), "link", true));
    EXPECT_FALSE(exists(repo, "link"));
    EXPECT_EQ(repo.read("keep.txt"), "k\n");
    // A folder with content, an empty one and the repository root are all refused. The empty one
    // matters because a plain remove call would delete it.
    for (const char* folder : {"dir", "empty", "."}) {
        auto r = discard_path(git, repo.str(), folder, true);
        ASSERT_FALSE(r) << folder;
        EXPECT_EQ(r.error().kind, ErrorKind::Parse);
        EXPECT_TRUE(exists(repo, folder)) << folder;
    }
    auto missing = discard_path(git, repo.str(), "missing.txt", true);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "Could not parse git output: No such file or directory");
}

TEST_F(StageGit, DiscardUntrackedNeverLeavesTheWorktreeOrEntersGit) {
    repo.write("a.txt", "a\n");
    commit_all(repo, "base");
    TempDir outside;
    std::ofstream(outside.path() / "victim.txt") << "v\n";
    // The path out/victim.txt contains no "..", so its text gives nothing away. Only following the
    // link shows that the file lies outside the repository.
    fs::create_directory_symlink(outside.str(), (repo / "out"));
    auto escaped = discard_path(git, repo.str(), "out/victim.txt", true);
    ASSERT_FALSE(escaped);
    EXPECT_EQ(escaped.error().message(), "Could not parse git output: refusing to write outside the repository");
    EXPECT_TRUE(fs::exists(outside.path() / "victim.txt"));
    // The last path starts with "./", so the .git folder must also be recognised when it is not
    // the first component.
    for (const char* inside_git : {".git/index", ".git/HEAD", "./.git/config"}) {
        auto r = discard_path(git, repo.str(), inside_git, true);
        ASSERT_FALSE(r) << inside_git;
        EXPECT_EQ(r.error().kind, ErrorKind::Parse);
    }
    EXPECT_TRUE(exists(repo, ".git/index"));
    EXPECT_TRUE(exists(repo, ".git/HEAD"));
}

TEST_F(StageGit, PathCommandsRefuseGitFoldersAndNulAndChangeNothing) {
    repo.write("a.txt", "a\n");
    commit_all(repo, "base");
    repo.write("a.txt", "changed\n");
    repo.write("nested/.git/config", "[core]\n");
    // Taken before the table runs and compared afterwards, so a command that reported a refusal
    // but still changed something would be noticed.
    const std::string status = repo.git({"status", "--porcelain"});
    struct Row {
        const char* name;
        std::function<Status()> op;
        const char* message;
    };
    // The rows keep pointers into these two strings, so both must stay alive and unchanged while
    // the table is in use.
    const std::string git_dir = "Could not parse git output: refusing to modify the .git directory";
    const std::string nul = "Could not parse git output: paths must not contain a NUL character";
    const std::string r = repo.str();
    // The .git folder is refused at any depth, in capitals too, and even with force. The length 7
    // keeps the NUL and the x after it; cut at the NUL, the path would name a.txt, which is
    // modified and would be discarded or staged.
    const Row rows[] = {
        {"stage .git", [&] { return stage_path(git, r, ".git", true); }, git_dir.c_str()},
        {"stage .git/config", [&] { return stage_path(git, r, ".git/config", false); }, git_dir.c_str()},
        {"stage nested .GIT", [&] { return stage_path(git, r, "nested/.GIT/config", true); }, git_dir.c_str()},
        {"unstage .git", [&] { return unstage_path(git, r, ".git"); }, git_dir.c_str()},
        {"discard nested .git", [&] { return discard_path(git, r, "nested/.git/config", true); }, git_dir.c_str()},
        {"discard tracked .git", [&] { return discard_path(git, r, ".git/config", false); }, git_dir.c_str()},
        {"discard with nul", [&] { return discard_path(git, r, std::string("a.txt\0x", 7), false); }, nul.c_str()},
        {"stage with nul", [&] { return stage_path(git, r, std::string("a.txt\0x", 7), false); }, nul.c_str()},
    };
    for (const auto& row : rows) {
        auto s = row.op();
        ASSERT_FALSE(s) << row.name;
        EXPECT_EQ(s.error().message(), row.message) << row.name;
    }
    EXPECT_EQ(repo.git({"status", "--porcelain"}), status);
    EXPECT_EQ(repo.read("nested/.git/config"), "[core]\n");
    EXPECT_EQ(repo.read("a.txt"), "changed\n");
}

// Covers each kind of change: a modified file returns to its committed text, a newly staged file
// and an untracked folder disappear, and an ignored file stays.
TEST_F(StageGit, DiscardAllWithCommits) {
    repo.write(".gitignore", "*.log\n");
    repo.write("a.txt", "a\n");
    commit_all(repo, "base");
    repo.write("a.txt", "changed\n");
    repo.write("staged.txt", "s\n");
    repo.git({"add", "staged.txt"});
    repo.write("new/dir/file.txt", "u\n");
    repo.write("keep.log", "ignored\n");
    ASSERT_TRUE(discard_all(git, repo.str()));
    EXPECT_EQ(repo.read("a.txt"), "a\n");
    EXPECT_FALSE(exists(repo, "staged.txt"));
    EXPECT_FALSE(exists(repo, "new"));
    EXPECT_TRUE(exists(repo, "keep.log"));
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
}

// Without a commit there is nothing to reset to, so files known only to the index must leave it
// and the disk. keep.log still survives, although .gitignore itself is no longer in the index.
TEST_F(StageGit, DiscardAllWithoutCommits) {
    repo.write(".gitignore", "*.log\n");
    repo.git({"add", ".gitignore"});
    repo.write("a.txt", "a\n");
    repo.git({"add", "a.txt"});
    repo.write("dir/b.txt", "b\n");
    repo.write("keep.log", "ignored\n");
    ASSERT_TRUE(discard_all(git, repo.str()));
    EXPECT_EQ(repo.git({"ls-files"}), "");
    EXPECT_FALSE(exists(repo, "a.txt"));
    EXPECT_FALSE(exists(repo, "dir"));
    EXPECT_TRUE(exists(repo, "keep.log"));
}

// The user's own diff and apply settings, one row each and all at once: the patches keep git's
// default format and staging, unstaging and discarding stay exact.
using Settings = std::vector<std::pair<std::string, std::string>>;

// The name becomes part of the test's name, where GoogleTest allows only letters, digits and
// underscores.
struct UserSettings {
    std::string name;
    Settings settings;
};

// GoogleTest finds this function through the type's namespace and prints the row's name in
// messages instead of its raw bytes.
void PrintTo(const UserSettings& row, std::ostream* os) { *os << row.name; }

// Each row either changes how git writes a diff (context, prefixes, blank lines, colour, or
// replaced content) or how it applies one (whitespace). The keys are all different, so the rows
// can be combined without overwriting each other.
const std::vector<UserSettings> kHostile = {
    {"no_context", {{"diff.context", "0"}}},
    {"no_prefix", {{"diff.noprefix", "true"}}},
    {"mnemonic_prefix", {{"diff.mnemonicPrefix", "true"}}},
    {"blank_context_suppressed", {{"diff.suppressBlankEmpty", "true"}}},
    {"external_diff", {{"diff.external", "echo replaced"}}},
    {"text_conversion", {{"diff.upper.textconv", "tr a-z A-Z <"}}},
    {"colour", {{"color.ui", "always"}}},
    {"whitespace_fix", {{"apply.whitespace", "fix"}}},
    {"whitespace_ignored", {{"apply.ignoreWhitespace", "change"}}},
};

class HostileSettings : public ::testing::TestWithParam<UserSettings> {};

TEST_P(HostileSettings, PatchesKeepTheirFormatAndApplyExactly) {
    TempRepo repo;
    ProcessRunner git;
    const std::string base = "one\ntwo\n\nthree\nfour\nfive\n";
    // The trailing space would be lost to apply.whitespace=fix, and the blank context line is what
    // diff.suppressBlankEmpty writes differently.
    const std::string edited = "one\ntwo\nnew \n\nthree\nfour\nfive\n"; // a trailing space, a blank context line
    repo.write("f.c", base);                                // identical to src/f.c: a lost prefix shows
    repo.write("src/f.c", base);
    repo.write("gone.c", "bye\n");
    // Connects the .c files with the diff driver "upper"; without it the text_conversion row would
    // have no effect. The file lives inside .git, so it does not show up as a change.
    repo.write(".git/info/attributes", "*.c diff=upper\n");
    commit_all(repo, "base");
    repo.write("src/f.c", edited);
    std::filesystem::remove(repo / "gone.c");
    auto diff = [&](const std::string& path, bool staged) { return *get_diff(git, repo.str(), path, staged); };
    // These patches are made before the row's settings are written, so they serve as the reference
    // in git's default format.
    const std::string changed = diff("src/f.c", false), deleted = diff("gone.c", false);
    for (const auto& [key, value] : GetParam().settings) repo.git({"config", key, value});

    EXPECT_EQ(diff("src/f.c", false), changed);
    EXPECT_EQ(diff("gone.c", false), deleted);
    ASSERT_TRUE(apply_patch(git, repo.str(), changed, true, false));
    ASSERT_TRUE(apply_patch(git, repo.str(), deleted, true, false));
    EXPECT_EQ(repo.git({"show", ":src/f.c"}), edited);
    // If a directory were stripped in place of a missing prefix, the patch for src/f.c would land
    // on f.c, which has the same content and would accept it.
    EXPECT_EQ(repo.git({"show", ":f.c"}), base);
    EXPECT_EQ(repo.git({"ls-files", "gone.c"}), "");

    const std::string staged = diff("src/f.c", true), staged_deletion = diff("gone.c", true);
    // The change is now fully staged, so HEAD against the index gives the same patch as the index
    // against the worktree did before.
    EXPECT_EQ(staged, changed);
    // Taking both patches back out of the index must restore the edited file's entry and bring
    // back the deleted one.
    ASSERT_TRUE(apply_patch(git, repo.str(), staged, true, true));
    ASSERT_TRUE(apply_patch(git, repo.str(), staged_deletion, true, true));
    EXPECT_EQ(repo.git({"show", ":src/f.c"}), base);
    EXPECT_EQ(repo.git({"show", ":gone.c"}), "bye\n");

    // The first patch still fits because the worktree was never touched by the cached calls above.
    ASSERT_TRUE(apply_patch(git, repo.str(), changed, false, true));
    EXPECT_EQ(repo.read("src/f.c"), base);
    EXPECT_EQ(repo.read("f.c"), base);
}

// Joins the settings of all rows into one list, keeping their order.
Settings all_of(const std::vector<UserSettings>& rows) {
    Settings all;
    for (const auto& row : rows) all.insert(all.end(), row.settings.begin(), row.settings.end());
    return all;
}

INSTANTIATE_TEST_SUITE_P(Each, HostileSettings, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return info.param.name; });
// Runs the same test once more with all settings active together, which finds cases where handling
// one setting works only while another is absent.
INSTANTIATE_TEST_SUITE_P(All, HostileSettings, ::testing::Values(UserSettings{"all", all_of(kHostile)}),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace vm
