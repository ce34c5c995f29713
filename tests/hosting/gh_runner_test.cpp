/*
 * Checks how run_gh starts gh and how the outcome of a run becomes plain output or a typed error.
 * Most tests run the fake gh as a real child process, steer it through FAKE_GH_ variables that
 * last one scope, and then look at the returned value or at the recorded calls. The record
 * outlives a single test, so the fixture clears it before each one. Results that need no child are
 * handed straight to gh_result.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "core/hosting/gh.hpp"
#include "tests/hosting/fake_gh.hpp"

using namespace vm;
using namespace vm::test;

namespace {

// Compared as a whole. The spawn error puts "Could not run git:" in front even when the program
// was gh.
const std::string kNotFoundMessage =
    "Could not run git: The GitHub CLI (`gh`) was not found. Install it with your system's package manager (for "
    "example sudo apt install gh) and run `gh auth login`.";

ProcessRunner real; // runs the fake gh of the login PATH

class GhRunnerTest : public ::testing::Test {
protected:
    void SetUp() override { FakeGh::clear(); }
};

} // namespace

TEST_F(GhRunnerTest, RunsOnTheLoginPathInTheRepoWithoutPromptsOrInput) {
    auto out = run_gh(real, FakeGh::repo().string(), {"pr", "create", "--title=-x"});
    ASSERT_TRUE(out) << out.error().message();
    EXPECT_TRUE(out->ends_with("https://github.com/acme/tool/pull/42\n")) << "standard output untrimmed";

    const auto calls = FakeGh::calls();
    ASSERT_EQ(calls.size(), 1u);
    // The title stays in one argument with its option, so a value that begins with a dash is not
    // read as another option.
    EXPECT_EQ(calls[0].argv, (Argv{"pr", "create", "--title=-x"}));
    EXPECT_EQ(calls[0].cwd, FakeGh::repo().string());
    EXPECT_EQ(calls[0].stdin_path, "/dev/null");
    EXPECT_EQ(calls[0].env.at("GIT_TERMINAL_PROMPT"), "0");
    EXPECT_EQ(calls[0].env.at("GH_PROMPT_DISABLED"), "1");
    EXPECT_EQ(calls[0].env.at("NO_COLOR"), "1");
    EXPECT_EQ(calls[0].env.at("PATH"), FakeGh::bin().string()) << "the login-shell PATH replaces ours";
}

TEST_F(GhRunnerTest, FailedRunsBecomeAuthOrGitErrors) {
    struct Row {
        std::string err;
        ErrorKind kind;
        std::string message;
    };
    const std::string auth =
        "Authentication failed. Vellumora relies on your system git credential helper and SSH agent \u2014 no prompt is "
        "possible inside the app.\n\n";
    // The login wording is matched in any letter case and gives an Auth error: the fixed text
    // followed by the trimmed standard error. Other text is a Git error holding the trimmed text
    // alone, and blank text falls back to "gh command failed".
    const Row rows[] = {
        {"To get started with GitHub CLI, please run:  gh auth login\n", ErrorKind::Auth,
         auth + "To get started with GitHub CLI, please run:  gh auth login"},
        {"  You are Not Logged In to any GitHub hosts.  ", ErrorKind::Auth, auth + "You are Not Logged In to any GitHub hosts."},
        {"HTTP 401: Requires AUTHENTICATION", ErrorKind::Auth, auth + "HTTP 401: Requires AUTHENTICATION"},
        {"no pull requests found for branch \"x\"\n", ErrorKind::Git, "no pull requests found for branch \"x\""},
        {"GraphQL: Could not resolve to a PullRequest with the number of 999.\n\n", ErrorKind::Git,
         "GraphQL: Could not resolve to a PullRequest with the number of 999."},
        {"", ErrorKind::Git, "gh command failed"},
        {" \n\t", ErrorKind::Git, "gh command failed"},
    };
    for (const auto& r : rows) {
        // Ends with each pass, so a row's exit status and text do not reach the next one.
        GhFails fails(1, r.err);
        auto out = run_gh(real, FakeGh::repo().string(), {"pr", "view", "999"});
        ASSERT_FALSE(out) << r.err;
        EXPECT_EQ(out.error().kind, r.kind) << r.err;
        EXPECT_EQ(out.error().message(), r.message);
    }
}

TEST_F(GhRunnerTest, StartAndTimeLimitFailures) {
    // Handing in the system error avoids a real wait of 120 seconds.
    auto timed_out = gh_result(std::unexpected(SysError{SysError::Kind::TimedOut, "process timed out after 120 seconds"}));
    EXPECT_EQ(timed_out.error().kind, ErrorKind::Timeout);
    EXPECT_EQ(timed_out.error().message(), "gh timed out after 120 seconds.");

    auto other = gh_result(std::unexpected(SysError{SysError::Kind::Other, "Permission denied"}));
    EXPECT_EQ(other.error().kind, ErrorKind::Spawn);
    EXPECT_EQ(other.error().message(), "Could not run git: Permission denied");

    GhMissing missing;
    auto absent = run_gh(real, FakeGh::repo().string(), {"pr", "list"});
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error().kind, ErrorKind::Spawn);
    EXPECT_EQ(absent.error().message(), kNotFoundMessage);
}

TEST_F(GhRunnerTest, AMissingRepositoryFolderIsNotAMissingGh) {
    // A missing working folder and a missing program share the system text "No such file or
    // directory", so only the exact message shows that the install hint was not given for a bad
    // folder.
    for (const std::string& repo : {std::string(), (FakeGh::repo() / "gone").string()}) {
        auto out = run_gh(real, repo, {"pr", "list"});
        ASSERT_FALSE(out);
        EXPECT_EQ(out.error().kind, ErrorKind::Spawn);
        EXPECT_EQ(out.error().message(), "Could not run git: No such file or directory") << repo;
    }
    EXPECT_TRUE(FakeGh::calls().empty()) << "gh never runs outside the repository";
}

TEST_F(GhRunnerTest, InvalidUtf8IsReplaced) {
    ScopedEnv output("FAKE_GH_OUTPUT", (FakeGh::bin() / "bytes.txt").string());
    // The literal is split because "\xFFb" would read b as a third hex digit. The lone FF byte
    // comes back as EF BF BD, the UTF-8 form of U+FFFD.
    std::ofstream(FakeGh::bin() / "bytes.txt", std::ios::binary) << "a\xFF" "b";
    EXPECT_EQ(run_gh(real, FakeGh::repo().string(), {"pr", "list"}).value(), "a\xEF\xBF\xBD" "b");
}
