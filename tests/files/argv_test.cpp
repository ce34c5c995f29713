// The exact git invocations of the file commands, one row per invocation.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/files/file_ops.hpp"
#include "core/files/search.hpp"
#include "core/files/tree.hpp"
#include "tests/support/fake_runner.hpp"

namespace vm::test {
namespace {

namespace fs = std::filesystem;

// Answers the worktree-root query itself, so the rows list only the invocations under test.
class RootedFake final : public Runner {
public:
    explicit RootedFake(fs::path root) : root_(std::move(root)) {}
    Result<GitOutput> run_git(const std::string& repo, const Argv& args, RunMode mode) override {
        // Returns before the fake is reached, so the query neither uses up a queued reply nor
        // appears among the recorded calls.
        if (!args.empty() && args[0] == "rev-parse") return GitOutput{root_.string() + "\n", {}, 0};
        return fake.run_git(repo, args, mode);
    }
    GhRun run_gh(const std::string& cwd, const Argv& args) override { return fake.run_gh(cwd, args); }
    FakeRunner fake;

private:
    fs::path root_;
};

// One git call as it should be recorded. The repository is not listed, because every row is run
// with the same one.
struct Expected {
    Argv args;
    RunMode mode;
};

// One case: replies are queued in order for the calls that reach the fake, run performs the file
// command, and calls is the full list of invocations it must cause.
struct Row {
    const char* name;
    std::vector<GitOutput> replies;
    std::function<void(Runner&, const std::string&)> run;
    std::vector<Expected> calls;
    bool side_by_side = false; // the calls run at once, in no set order
};

const auto R = RunMode::ReadOnly;
const auto W = RunMode::Writing;
const GitOutput kYes{"a.txt\n", {}, 0};
// Together with the reply above it steers the code under test: a listed path with exit 0 means git
// knows the path, exit 1 means it does not.
const GitOutput kNo{{}, "error: pathspec did not match", 1};
const Argv kStatus = {"status", "--porcelain=v2", "--branch",
                      "--untracked-files=all", "-z"};

// The replies choose the branch. For delete_path of "dir", the first query fails and the second
// lists a file, so the folder is removed through git. For restore_path, a path found in HEAD is
// restored from there, while one found only by ls-files is removed. Names such as "-b.txt" and
// "-x" check that text with a leading dash is passed after "--" or "-e", where git cannot take it
// for an option.
const std::vector<Row> kRows = {
    {"is_tracked", {}, [](Runner& g, const std::string& r) { is_tracked(g, r, "a b.txt"); },
     {{{"--literal-pathspecs", "ls-files", "--error-unmatch", "--", "a b.txt"}, R}}},
    {"dir_has_tracked", {}, [](Runner& g, const std::string& r) { dir_has_tracked(g, r, "src"); },
     {{{"--literal-pathspecs", "ls-files", "--", "src"}, R}}},
    {"rename_path of a tracked file", {kYes}, [](Runner& g, const std::string& r) { (void)rename_path(g, r, "a.txt", "-b.txt"); },
     {{{"--literal-pathspecs", "ls-files", "--error-unmatch", "--", "a.txt"}, R}, {{"mv", "--", "a.txt", "-b.txt"}, W}}},
    {"delete_path of a folder with tracked files", {kNo, kYes}, [](Runner& g, const std::string& r) { (void)delete_path(g, r, "dir"); },
     {{{"--literal-pathspecs", "ls-files", "--error-unmatch", "--", "dir"}, R},
      {{"--literal-pathspecs", "ls-files", "--", "dir"}, R},
      {{"--literal-pathspecs", "rm", "-r", "--force", "--", "dir"}, W}}},
    {"restore_path of a committed file", {kYes}, [](Runner& g, const std::string& r) { (void)restore_path(g, r, "a.txt"); },
     {{{"--literal-pathspecs", "ls-tree", "-r", "--name-only", "HEAD", "--", "a.txt"}, R},
      {{"--literal-pathspecs", "restore", "--source=HEAD", "--staged", "--worktree", "--", "a.txt"}, W}}},
    {"restore_path of an added file", {kNo, kYes}, [](Runner& g, const std::string& r) { (void)restore_path(g, r, "a.txt"); },
     {{{"--literal-pathspecs", "ls-tree", "-r", "--name-only", "HEAD", "--", "a.txt"}, R},
      {{"--literal-pathspecs", "ls-files", "--error-unmatch", "--", "a.txt"}, R},
      {{"--literal-pathspecs", "rm", "-r", "--force", "--", "a.txt"}, W}}},
    {"list_tree", {}, [](Runner& g, const std::string& r) { (void)list_tree(g, r); },
     {{{"ls-files", "-z"}, R},
      {{"ls-files", "--others", "--ignored", "--exclude-standard",
        "--directory", "--no-empty-directory", "-z"}, R},
      {kStatus, R}},
     true},
    {"grep_repo with the defaults", {}, [](Runner& g, const std::string& r) { (void)grep_repo(g, r, {"-x", false, false, false}); },
     {{{"grep", "--no-color", "-I", "-n", "-z", "--max-count=2001", "--untracked", "--exclude-standard", "-i",
        "-F", "-e", "-x", "--"}, R}}},
    {"grep_repo with every option", {}, [](Runner& g, const std::string& r) { (void)grep_repo(g, r, {" a.b ", true, true, true}); },
     {{{"grep", "--no-color", "-I", "-n", "-z", "--max-count=2001", "--untracked", "--exclude-standard", "-E",
        "-w", "-e", " a.b ", "--"}, R}}},
};

class ArgvTable : public ::testing::TestWithParam<Row> {};

TEST_P(ArgvTable, RunsExactlyThese) {
    const Row& row = GetParam();
    // mkdtemp replaces the X characters in place, so this must be a writable array, and root is
    // taken from it only afterwards.
    char tmpl[] = "/tmp/vm-argv-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const fs::path root = tmpl;
    // The folder and the file exist on disk because the rename, delete and restore rows name them.
    fs::create_directories(root / "dir");
    std::ofstream(root / "a.txt") << "a";
    RootedFake git(root);
    for (const auto& r : row.replies) git.fake.reply(r.out, r.err, r.code);

    // This name differs from the temporary root on purpose: the check below shows that git is
    // called with the caller's name, not with the folder that rev-parse reported.
    row.run(git, "/the/repo");

    // Copies, because the lists may be sorted below and the row itself is const.
    auto calls = git.fake.calls;
    auto expected = row.calls;
    if (row.side_by_side) {
        // Calls made at once are recorded in any order; sorting both lists by arguments pairs each
        // call with its expectation.
        std::ranges::sort(calls, {}, &Call::args);
        std::ranges::sort(expected, {}, &Expected::args);
    }
    // Stops the test on a mismatch, since the loop indexes calls by the size of expected.
    ASSERT_EQ(calls.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(calls[i].args, expected[i].args) << "call " << i;
        EXPECT_EQ(calls[i].mode, expected[i].mode) << "call " << i;
        EXPECT_EQ(calls[i].repo, "/the/repo");
    }
    fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(Files, ArgvTable, ::testing::ValuesIn(kRows), [](const auto& info) {
    std::string name;
    // GoogleTest allows only letters, digits and underscores here, so "rename_path of a tracked
    // file" becomes "rename_path_of_a_tracked_file". Row names must stay distinct after this. The
    // cast is needed because isalnum is undefined for negative values.
    for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

TEST(GrepRepo, BlankQueryRunsNoGit) {
    FakeRunner git;
    // A query of only spaces and tabs gives an empty success, not an error, and no process is
    // started for it.
    auto r = grep_repo(git, "/r", {" \t ", true, false, false});
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->hits.empty());
    EXPECT_FALSE(r->truncated);
    EXPECT_EQ(r->files, 0u);
    EXPECT_TRUE(git.calls.empty());
}

TEST(GrepRepo, ExitOneIsNoMatchAndOtherFailuresCarryGitsText) {
    FakeRunner git;
    // Three outcomes in turn: exit 1 is an empty result, exit 128 is an error carrying git's
    // message with the blanks around it trimmed, and exit 2 without a message falls back to
    // "search failed".
    git.reply("", "", 1).reply("", "  fatal: bad regex  \n", 128).reply("", "", 2);
    auto none = grep_repo(git, "/r", {"q", true, false, false});
    ASSERT_TRUE(none);
    EXPECT_EQ(none->to_json().dump(), R"({"hits":[],"truncated":false,"files":0})");
    auto bad = grep_repo(git, "/r", {"(", true, true, false});
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().kind, ErrorKind::Parse);
    EXPECT_EQ(bad.error().detail, "fatal: bad regex");
    auto silent = grep_repo(git, "/r", {"q", true, false, false});
    ASSERT_FALSE(silent);
    EXPECT_EQ(silent.error().detail, "search failed");
}

} // namespace
} // namespace vm::test
