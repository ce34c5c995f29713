/*
 * Checks which paths callers may name inside a repository and how those paths become absolute. The
 * first tests need no disk, as they judge the text alone. The others build a real repository with
 * symbolic links and a neighbouring folder, and compare a join that only looks at the text with
 * one that resolves what exists. Refusals are compared by full message, so the rule that fired is
 * known.
 */
#include <gtest/gtest.h>

#include "core/git/paths.hpp"
#include "tests/support/temp_repo.hpp"

using namespace vm;
namespace fs = std::filesystem;

namespace {

// Wraps a bare reason in the parse error's prefix, so the tables can state the reason alone.
std::string parse_message(std::string text) { return GitError::parse(std::move(text)).message(); }

} // namespace

TEST(PathsTest, ValidateRepoRelativePath) {
    struct Row {
        std::string path, error; // empty error: accepted
    };
    // Any component equal to ".." is refused, even in a/../b, which would end up inside. The name
    // ..config passes because whole components are compared. The explicit lengths keep the NUL
    // characters, which a plain literal conversion would cut off.
    const Row rows[] = {
        {"", "empty repository path"},
        {"   ", "empty repository path"},
        {"/etc/hosts", "absolute paths are not allowed here"},
        {"../x", "paths must stay inside the repository"},
        {"a/../../x", "paths must stay inside the repository"},
        {"a/..", "paths must stay inside the repository"},
        {"a/../b", "paths must stay inside the repository"},
        {"./src//main.c", ""},
        {"src/", ""},
        {"..config", ""},
        {" a.txt", ""},
        {std::string("a.txt\0x", 7), "paths must not contain a NUL character"},
        {std::string("\0", 1), "paths must not contain a NUL character"},
    };
    for (const auto& r : rows) {
        auto s = validate_repo_relative_path(r.path);
        if (r.error.empty()) {
            EXPECT_TRUE(s) << r.path;
        } else {
            ASSERT_FALSE(s) << r.path;
            EXPECT_EQ(s.error().kind, ErrorKind::Parse);
            EXPECT_EQ(s.error().message(), parse_message(r.error)) << r.path;
        }
    }
}

TEST(PathsTest, ChangeablePathsNameNoGitFolderAtAnyDepth) {
    // The comparison ignores case, since .GIT opens the same folder on a case-insensitive file
    // system.
    for (const char* refused : {".git", "./.git/", ".git/config", "nested/.git/hooks/pre-commit", "a/.GIT/x", ".Git"}) {
        auto s = validate_changeable_path(refused);
        ASSERT_FALSE(s) << refused;
        EXPECT_EQ(s.error().message(), parse_message("refusing to modify the .git directory")) << refused;
    }
    for (const char* allowed : {".gitignore", "a.git", ".github/workflows/ci.yml", "git/.gitkeep", "src/"})
        EXPECT_TRUE(validate_changeable_path(allowed)) << allowed;
    // The path breaks both rules, and the complaint about leaving the repository comes first.
    EXPECT_EQ(validate_changeable_path("../.git").error().message(), parse_message("paths must stay inside the repository"));
    // The decision rests on the text: a trailing slash or a final dot names a folder, without
    // looking at the disk.
    for (auto [path, folder] : {std::pair{"src/", true}, {"src/.", true}, {"a.txt", false}, {"a/b.txt", false}})
        EXPECT_EQ(names_folder(path), folder) << path;
}

class WorktreePathsTest : public ::testing::Test {
protected:
    // The sibling's name starts with the repository's name on purpose. A plain string prefix test
    // would take ab/secret.txt to be inside a.
    vm::test::TempDir outer;           // holds the repository "a" and a sibling "ab"
    std::string repo = (outer / "a").string();
    ProcessRunner git;

    void SetUp() override {
        // Keeps the developer's own git settings from affecting the repository made here.
        vm::test::isolate_git_config();
        fs::create_directories(outer / "a" / "sub");
        vm::test::run_git_in(repo, {"init", "-q"});
        outer.write("a/file.txt", "x");
        outer.write("ab/secret.txt", "s");
        fs::create_symlink("../ab/secret.txt", outer / "a" / "sneaky");
        fs::create_symlink("sub", outer / "a" / "inner");
    }
};

// A subfolder and a link to the repository both lead to the same real root, so later comparisons
// against that root hold however the repository was opened.
TEST_F(WorktreePathsTest, RootIsCanonicalTopLevel) {
    fs::create_directory_symlink(outer / "a", outer / "link");
    for (auto from : {repo, (outer / "a" / "sub").string(), (outer / "link").string()}) {
        auto root = canonical_repo_root(git, from);
        ASSERT_TRUE(root) << from;
        EXPECT_EQ(*root, outer / "a");
    }
    auto sub = existing_worktree_path(git, (outer / "link").string(), "file.txt");
    ASSERT_TRUE(sub);
    EXPECT_EQ(*sub, outer / "a" / "file.txt");
}

TEST_F(WorktreePathsTest, ExistingPathStaysInsideTheWorktree) {
    // The link lies inside the repository but its target does not, so the check has to be made
    // after links are resolved.
    auto outside = existing_worktree_path(git, repo, "sneaky");
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error().message(), parse_message("refusing to access a path outside the repository"));

    auto inner = existing_worktree_path(git, repo, "inner");
    ASSERT_TRUE(inner);
    EXPECT_EQ(*inner, outer / "a" / "sub");
    // Resolving accepts the .git folder and the root itself; refusing changes to .git is the job
    // of validate_changeable_path.
    EXPECT_TRUE(existing_worktree_path(git, repo, ".git/config"));
    EXPECT_TRUE(existing_worktree_path(git, repo, "."));

    auto missing = existing_worktree_path(git, repo, "nope.txt");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), parse_message("could not resolve repository path: No such file or directory"));
    // The lexical join needs no existing file, which suits a path that is about to be created or
    // has been deleted.
    auto lexical = lexical_worktree_path(git, repo, "nope.txt");
    ASSERT_TRUE(lexical);
    EXPECT_EQ(*lexical, outer / "a" / "nope.txt");
}

TEST_F(WorktreePathsTest, CheckOrderOutsideARepository) {
    // The lexical join checks the text first, the existing one asks git first.
    EXPECT_EQ(lexical_worktree_path(git, outer.str(), "../x").error().kind, ErrorKind::Parse);
    // The same bad path gives a different error here, because outside a repository git's answer
    // comes before the text is judged.
    EXPECT_EQ(existing_worktree_path(git, outer.str(), "../x").error().kind, ErrorKind::NotARepo);
    EXPECT_EQ(existing_worktree_path(git, repo, "../x").error().message(),
              parse_message("paths must stay inside the repository"));
}
