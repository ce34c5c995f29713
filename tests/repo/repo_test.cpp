/*
 * Checks how a folder becomes a repository record: an id hashed from the root path, a display
 * name, and the git commands behind adding, cloning and initialising. Clone and init finish with
 * the same two rev-parse questions that add asks, so the three share one way of finding the root.
 * The argv tests use a fake runner whose replies must be queued in the order in which the calls
 * are made. The RepoGitTest cases run real git in temporary folders and check roots, refusals and
 * the wording of errors.
 */
#include <gtest/gtest.h>

#include "core/repo/repo.hpp"
#include "tests/support/fake_runner.hpp"
#include "tests/support/temp_repo.hpp"

using namespace vm;
namespace fs = std::filesystem;

// The arguments 2 and 4 are the numbers of rounds. The two key words are the bytes 00 to 07 and 08
// to 0f read as little-endian numbers, and the message is the fifteen bytes 00 to 0e.
TEST(RepoIdTest, SipHashMatchesTheReferenceVector) {
    std::string msg;
    // Appending one char at a time keeps the leading zero byte, at which a string made from a C
    // literal would end.
    for (char c = 0; c < 15; ++c) msg += c;
    EXPECT_EQ(siphash(2, 4, 0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL, msg), 0xa129ca6149be45e5ULL);
}

TEST(RepoIdTest, IdIsStableLowerCaseHexWithoutLeadingZeros) {
    // A 64-bit hash has at most 16 hex digits, and fewer once leading zeros are dropped, so the
    // length is a limit and not a fixed value.
    auto is_short_hex = [](const std::string& id) {
        return !id.empty() && id.size() <= 16 && id[0] != '0' &&
               id.find_first_not_of("0123456789abcdef") == std::string::npos;
    };
    for (auto root : {"/home/u/src/tool", "/", "/home/u/src/tool2", ""}) {
        EXPECT_TRUE(is_short_hex(repo_id(root))) << root;
        EXPECT_EQ(repo_id(root), repo_id(root));
    }
    EXPECT_NE(repo_id("/home/u/src/tool"), repo_id("/home/u/src/tool2"));
    // Reference values of SipHash-1-3 (zero keys) over the root and one 0xFF byte.
    EXPECT_EQ(repo_id("/home/u/src/tool"), "77291114d1b19bb5");
    EXPECT_EQ(repo_id(""), "30406ea523c53def");
    // The path has 48 bytes; with the 0xFF byte that makes 49, which is six full 8-byte words of
    // SipHash and one byte left over.
    EXPECT_EQ(repo_id("/a-much-longer-path/with/more/than/sixteen/bytes"), "a8bcbcad4ea56ac8");
}

TEST(RepoNamesTest, DisplayNameAndCloneFolderName) {
    EXPECT_EQ(repo_display_name("/home/u/src/tool"), "tool");
    // A backslash separates folders as well, on whatever system the test runs.
    EXPECT_EQ(repo_display_name("C:\\src\\tool"), "tool");
    // The root has no last component, so it is shown as it is.
    EXPECT_EQ(repo_display_name("/"), "/");
    struct Row {
        std::string url, folder;
    };
    // Blanks around the address and slashes at its end go first, then the part after the last
    // slash is kept and .git endings are removed, even two of them. A colon does not separate, so
    // "git@host:tool.git" keeps its host. When nothing is left, as with ".git" or "///", the name
    // is "repository".
    const Row rows[] = {
        {"https://host/team/tool.git/", "tool"},
        {"git@host:team/tool.git", "tool"},
        {"git@host:tool.git", "git@host:tool"},
        {"tool.git.git", "tool"},
        {".git", "repository"},
        {"  https://host/team/tool  ", "tool"},
        {"///", "repository"},
    };
    for (const auto& r : rows) EXPECT_EQ(clone_folder_name(r.url), r.folder) << r.url;
}

TEST(RepoArgvTest, ExactInvocations) {
    test::FakeRunner git;
    // The first reply answers whether the folder is inside a worktree, the second gives the root.
    // Both end in a newline, as git prints them, and it must not reach the path.
    git.reply("true\n").reply("/w/tool\n");
    auto repo = add_repo(git, "/w/tool/sub");
    ASSERT_TRUE(repo);
    EXPECT_EQ(repo->to_json().dump(), Json({{"id", repo_id("/w/tool")}, {"path", "/w/tool"}, {"display_name", "tool"}}).dump());

    // Cloning takes one reply more, the empty one for the clone itself. The parent does not exist
    // on disk, so no folder called "tool" can be in the way.
    git.reply("").reply("true\n").reply("/nonexistent-parent/tool\n");
    ASSERT_TRUE(clone_repo(git, "-bad/tool.git", "/nonexistent-parent"));
    git.reply("").reply("true\n").reply("/w/new\n");
    ASSERT_TRUE(init_repo(git, "/w/new"));

    struct Row {
        std::string repo;
        Argv args;
        RunMode mode;
    };
    // The calls of all three operations in order: two for add, three for clone, three for init.
    // Clone runs in the parent folder and its questions in the new one. The "--" before the
    // address keeps "-bad/tool.git" from being read as an option. Only clone and init count as
    // writing.
    const Row rows[] = {
        {"/w/tool/sub", {"rev-parse", "--is-inside-work-tree"}, RunMode::ReadOnly},
        {"/w/tool/sub", {"rev-parse", "--show-toplevel"}, RunMode::ReadOnly},
        {"/nonexistent-parent", {"clone", "--", "-bad/tool.git", "tool"}, RunMode::Writing},
        {"/nonexistent-parent/tool", {"rev-parse", "--is-inside-work-tree"}, RunMode::ReadOnly},
        {"/nonexistent-parent/tool", {"rev-parse", "--show-toplevel"}, RunMode::ReadOnly},
        {"/w/new", {"init"}, RunMode::Writing},
        {"/w/new", {"rev-parse", "--is-inside-work-tree"}, RunMode::ReadOnly},
        {"/w/new", {"rev-parse", "--show-toplevel"}, RunMode::ReadOnly},
    };
    // Stops the test on a different count, because the loop below indexes both lists with the same
    // number.
    ASSERT_EQ(git.calls.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(git.calls[i].repo, rows[i].repo) << i;
        EXPECT_EQ(git.calls[i].args, rows[i].args) << i;
        EXPECT_EQ(git.calls[i].mode, rows[i].mode) << i;
    }
}

TEST(RepoArgvTest, NotInsideAWorktree) {
    // Git says no in two ways: it answers "false" with exit code 0, as in a bare repository, or it
    // fails with 128 when there is no repository at all. Both must give the same error.
    for (auto reply : {GitOutput{"false\n", "", 0}, GitOutput{"", "fatal: not a git repository", 128}}) {
        test::FakeRunner git;
        git.replies.push_back(reply);
        auto r = add_repo(git, "/some/folder/");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind, ErrorKind::NotARepo);
        // The message repeats the path as the caller gave it, including the slash at the end.
        EXPECT_EQ(r.error().message(), "Not a git repository: /some/folder/");
        // After a no, the root is not asked for.
        EXPECT_EQ(git.calls.size(), 1u);
    }
}

// Real git with a bare repository to clone from and an empty folder that tests clone into or
// initialise.
class RepoGitTest : public ::testing::Test {
protected:
    test::TempRepo origin{test::TempRepo::Kind::Bare};
    test::TempDir place;
    ProcessRunner git;
};

TEST_F(RepoGitTest, AddRepoFromASubfolderGivesTheRoot) {
    test::TempRepo work;
    fs::create_directories(work / "a" / "b");
    auto from_sub = add_repo(git, (work / "a" / "b").string());
    auto from_root = add_repo(git, work.str());
    ASSERT_TRUE(from_sub && from_root);
    EXPECT_EQ(from_sub->path, work.str());
    EXPECT_EQ(from_sub->display_name, work.path().filename().string());
    // The id comes from the root that git reports and not from the folder passed in, so both ways
    // of adding give the same repository.
    EXPECT_EQ(from_sub->id, from_root->id);

    auto outside = add_repo(git, place.str());
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error().message(), "Not a git repository: " + place.str());
    // A bare repository is a real one but has no worktree, so it is refused like a plain folder.
    auto bare = add_repo(git, origin.str());
    ASSERT_FALSE(bare);
    EXPECT_EQ(bare.error().kind, ErrorKind::NotARepo);
}

TEST_F(RepoGitTest, AddRepoRefusesAWorktreeTheUserDidNotChooseAndSaysWhatGitSays) {
    // A downloaded repository whose own settings make the folder above it (the user's home, say)
    // its worktree.
    fs::create_directories(place / "downloads");
    test::run_git_in(place.str(), {"init", "-q", (place / "downloads/evil").string()});
    // Git run in the evil folder now names the outer folder as its root, and that folder does
    // contain the one asked about. An answer of "inside a worktree" is therefore not enough to
    // accept the root.
    test::run_git_in((place / "downloads/evil").string(), {"config", "core.worktree", place.str()});
    auto redirected = add_repo(git, (place / "downloads/evil").string());
    ASSERT_FALSE(redirected);
    EXPECT_EQ(redirected.error().message(), "The repository in " + (place / "downloads/evil").string() +
                                                " sets its working tree to " + place.str() +
                                                " (core.worktree), a folder you did not choose. Vellumora does not open it.");

    test::TempRepo foreign;
    ::setenv("GIT_TEST_ASSUME_DIFFERENT_OWNER", "1", 1); // as if another user owned it
    // The variable is set around this one call only, since git runs of later tests would inherit
    // it from this process.
    auto dubious = add_repo(git, foreign.str());
    ::unsetenv("GIT_TEST_ASSUME_DIFFERENT_OWNER");
    ASSERT_FALSE(dubious);
    // Git fails here as it does outside a repository, but the error must stay distinct: git's text
    // carries the safe.directory command that the user needs.
    EXPECT_EQ(dubious.error().kind, ErrorKind::Git);
    EXPECT_NE(dubious.error().message().find("detected dubious ownership in repository at '" + foreign.str() + "'"),
              std::string::npos);
    EXPECT_NE(dubious.error().message().find("git config --global --add safe.directory " + foreign.str()),
              std::string::npos);
}

TEST_F(RepoGitTest, CloneIntoANewFolderAndRefuseATakenOne) {
    // The slash at the end must not leave the folder name empty.
    auto url = origin.str() + "/";
    auto repo = clone_repo(git, url, place.str());
    ASSERT_TRUE(repo) << repo.error().message();
    const auto name = origin.path().filename().string();
    EXPECT_EQ(repo->path, (place / name).string());
    EXPECT_EQ(repo->display_name, name);

    // A file of the user's inside the taken folder, to show further down that the refused clone
    // did not touch it.
    place.write(name + "/keep.txt", "mine");
    auto again = clone_repo(git, url, place.str());
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().kind, ErrorKind::Git);
    EXPECT_EQ(again.error().message(), "A folder named \"" + name + "\" already exists here. Choose another location.");
    EXPECT_EQ(place.read(name + "/keep.txt"), "mine");
}

TEST_F(RepoGitTest, CloneUrlThatLooksLikeAnOptionIsNotObeyed) {
    // Read as an option, this would make git run "touch pwned" in the folder where the clone
    // starts, which is why the file is looked for there.
    auto r = clone_repo(git, "--upload-pack=touch pwned", place.str());
    ASSERT_FALSE(r);
    EXPECT_FALSE(fs::exists(place / "pwned"));
    auto missing = clone_repo(git, origin.str(), (place / "nowhere").string());
    ASSERT_FALSE(missing);
    // With no such parent folder git cannot even be started in it, which is a Spawn error and not
    // one reported by git.
    EXPECT_EQ(missing.error().kind, ErrorKind::Spawn);
}

TEST_F(RepoGitTest, InitCreatesOrReinitialises) {
    auto made = init_repo(git, place.str());
    ASSERT_TRUE(made) << made.error().message();
    EXPECT_EQ(made->path, place.str());
    // Git allows init on an existing repository. The root stays the same and so does the id.
    auto again = init_repo(git, place.str());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->id, made->id);
}
