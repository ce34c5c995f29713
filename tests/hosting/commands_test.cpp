/*
 * Checks the pull request and account commands through the command table, from the argument keys
 * to the argument vector gh gets and the JSON that comes back. Exact invocations use a FakeRunner
 * that is told which call to expect and what to reply. The other runs go through ProcessRunner to
 * the fake gh, for fixture output, failures and a missing program. Each test starts with freshly
 * registered commands and an empty call log, so a test that expects no calls sees only its own.
 */
#include <gtest/gtest.h>

#include "core/git/platform.hpp"
#include "core/registry/registry.hpp"
#include "tests/hosting/fake_gh.hpp"
#include "tests/support/fake_runner.hpp"

using namespace vm;
using namespace vm::test;

namespace {

// The list is compared as a single argument, so its order counts. Adjacent literals are joined
// without a space, so the comma at the end of each piece has to stay.
const std::string kViewFields =
    "number,title,body,author,headRefName,baseRefName,state,isDraft,reviewDecision,mergeable,mergeStateStatus,"
    "additions,deletions,commits,comments,reviews,reviewRequests,statusCheckRollup,url,headRefOid";

class HostingCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // googletest builds a new fixture object for each test, so the commands are registered
        // once per table.
        register_hosting_commands(table);
        FakeGh::clear();
    }
    // Fills in the fake repository's folder unless the test names one, and runs the command
    // through the process runner. The arguments are taken by value because they are changed here.
    // Commands without a repoPath parameter, such as gh_accounts, get the key too and still
    // answer.
    Outcome invoke(const std::string& name, Json args) {
        if (args.is_object() && !args.contains("repoPath")) args["repoPath"] = FakeGh::repo().string();
        return table.invoke(name, args, git);
    }
    CommandTable table;
    ProcessRunner git; // runs the fake gh of the login PATH
};

} // namespace

TEST_F(HostingCommandsTest, TableKeysAndKinds) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"pr_list", {"repoPath"}},
        {"pr_view", {"repoPath", "number"}},
        {"pr_files", {"repoPath", "number"}},
        {"pr_create", {"repoPath", "title", "body", "base"}},
        {"pr_review", {"repoPath", "number", "action", "body"}},
        {"pr_comment", {"repoPath", "number", "body"}},
        {"pr_merge", {"repoPath", "number", "method"}},
        {"pr_add_reviewer", {"repoPath", "number", "reviewer"}},
        {"pr_remove_reviewer", {"repoPath", "number", "reviewer"}},
        {"repo_provider", {"repoPath"}},
        {"gh_accounts", {}},
        {"gh_switch", {"user"}},
    };
    // Stops the test on a wrong count, since the loop uses the same index for both lists.
    ASSERT_EQ(table.commands().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& c = table.commands()[i];
        EXPECT_EQ(c.name, expected[i].first);
        EXPECT_EQ(c.thread, CommandThread::Pool);
        std::vector<std::string> keys;
        for (const auto& p : c.params) {
            keys.push_back(p.key);
            // Apart from number, each parameter has to be a required text: an optional one has
            // another kind and would fail here.
            EXPECT_EQ(p.kind, p.key == "number" ? ParamKind::Number : ParamKind::Text) << c.name << " " << p.key;
        }
        EXPECT_EQ(keys, expected[i].second) << c.name;
    }
}

// One row per invocation through the runner: the exact argument vector and folder gh gets, and
// the command's answer to gh's output.
TEST_F(HostingCommandsTest, InvocationsOfEveryCommand) {
    struct Row {
        std::string command;
        // Written without repoPath, which the loop adds for the commands that need it.
        Json args;
        Argv argv;
        std::string reply; // gh's standard output
        // Null for commands that only act. The pr_view row also holds null, but its answer is
        // checked separately in the loop.
        Json answer;
    };
    // Free text is joined to its option, as in --title=-t, so a value that looks like an option
    // stays a value. A review body that is empty or blank leaves out --body, while any other is
    // passed untrimmed, as " - fix" with its newline shows. A comment passes --body= even when
    // empty. A merge method other than squash or rebase ends as --merge, so "--admin" never
    // reaches gh.
    const Row rows[] = {
        {"pr_list", Json::object(),
         {"pr", "list", "--limit", "50", "--json",
          "number,title,author,headRefName,baseRefName,state,isDraft,reviewDecision,statusCheckRollup"},
         "[]", Json::array()},
        {"pr_view", {{"number", 42}}, {"pr", "view", "42", "--json", kViewFields}, "{\"number\": 42}", nullptr},
        {"pr_files", {{"number", 7}}, {"pr", "diff", "7"}, "", Json::array()},
        {"pr_create", {{"title", "-t"}, {"body", ""}, {"base", "--repo=evil/x"}},
         {"pr", "create", "--title=-t", "--body=", "--base=--repo=evil/x"},
         "Creating pull request\nhttps://github.com/acme/tool/pull/42\n", "https://github.com/acme/tool/pull/42"},
        {"pr_review", {{"number", 5}, {"action", "approve"}, {"body", ""}}, {"pr", "review", "5", "--approve"}, "", nullptr},
        {"pr_review", {{"number", 5}, {"action", "comment"}, {"body", "   "}}, {"pr", "review", "5", "--comment"}, "", nullptr},
        {"pr_review", {{"number", 5}, {"action", "request-changes"}, {"body", " - fix\n"}},
         {"pr", "review", "5", "--request-changes", "--body= - fix\n"}, "", nullptr},
        {"pr_comment", {{"number", 5}, {"body", ""}}, {"pr", "comment", "5", "--body="}, "", nullptr},
        {"pr_comment", {{"number", 5}, {"body", "--help"}}, {"pr", "comment", "5", "--body=--help"}, "", nullptr},
        {"pr_merge", {{"number", 3}, {"method", "squash"}}, {"pr", "merge", "3", "--squash"}, "", nullptr},
        {"pr_merge", {{"number", 3}, {"method", "rebase"}}, {"pr", "merge", "3", "--rebase"}, "", nullptr},
        {"pr_merge", {{"number", 3}, {"method", "merge"}}, {"pr", "merge", "3", "--merge"}, "", nullptr},
        {"pr_merge", {{"number", 3}, {"method", "--admin"}}, {"pr", "merge", "3", "--merge"}, "", nullptr},
        {"pr_add_reviewer", {{"number", 3}, {"reviewer", "hubot"}}, {"pr", "edit", "3", "--add-reviewer=hubot"}, "", nullptr},
        {"pr_add_reviewer", {{"number", 3}, {"reviewer", "--title=x"}}, {"pr", "edit", "3", "--add-reviewer=--title=x"}, "",
         nullptr},
        {"pr_remove_reviewer", {{"number", 3}, {"reviewer", "acme/core"}},
         {"pr", "edit", "3", "--remove-reviewer=acme/core"}, "", nullptr},
        {"gh_accounts", Json::object(), {"auth", "status"}, "", Json{{"installed", true}, {"accounts", Json::array()}}},
        {"gh_switch", {{"user", "hubot"}}, {"auth", "switch", "--user=hubot"}, "", nullptr},
    };
    const std::string repo = "/work/repo";
    for (const auto& r : rows) {
        SCOPED_TRACE(r.command + " " + r.args.dump());
        // Pull request commands run in the repository's folder. The account commands take no
        // repoPath and are expected with an empty folder.
        const bool in_repo = r.command.starts_with("pr_");
        Json args = r.args;
        if (in_repo) args["repoPath"] = repo;
        // A fresh runner for each row keeps one row's expectation from serving another.
        FakeRunner runner;
        runner.expect_gh(in_repo ? repo : "", r.argv, RawOutput{r.reply, "", 0});
        const auto out = table.invoke(r.command, args, runner);
        ASSERT_TRUE(out.ok) << out.value.dump();
        // The reply gives only the number, while the answer is a whole object, so just that field
        // is compared.
        if (r.command == "pr_view") EXPECT_EQ(out.value["number"], 42);
        else EXPECT_EQ(out.value, r.answer);
    }
}

TEST_F(HostingCommandsTest, AnswersReadFromGh) {
    auto list = invoke("pr_list", Json::object());
    ASSERT_TRUE(list.ok);
    EXPECT_EQ(list.value.size(), 2u);
    // The state of the checks reaches the caller as one word.
    EXPECT_EQ(list.value[0]["checks"], "pending");

    auto view = invoke("pr_view", {{"number", 42}});
    ASSERT_TRUE(view.ok);
    // Requested reviewers arrive as one flat list of strings, and a name with spaces stays whole.
    EXPECT_EQ(view.value["review_requests"], Json::array({"hubot", "core-team", "Docs Team"}));

    auto files = invoke("pr_files", {{"number", 42}});
    ASSERT_TRUE(files.ok);
    ASSERT_EQ(files.value.size(), 3u);
    EXPECT_EQ(files.value[0]["path"], "src/new_name.c");

    {
        // The fake gh inherits this variable and prints the named file. The block restores the old
        // value, and an empty JSON list is a successful answer.
        ScopedEnv no_prs("FAKE_GH_OUTPUT", hosting_fixture("pr-list-empty.json").string());
        auto empty = invoke("pr_list", Json::object());
        ASSERT_TRUE(empty.ok);
        EXPECT_EQ(empty.value, Json::array());
    }
    // Reading /dev/null gives no bytes at all. That has to be a parse error, not an empty list, or
    // a silent gh would look like a repository without pull requests.
    ScopedEnv nothing("FAKE_GH_OUTPUT", "/dev/null");
    auto broken = invoke("pr_list", Json::object());
    ASSERT_FALSE(broken.ok) << "empty output is not JSON";
    EXPECT_EQ(broken.value["kind"], "parse");
}

TEST_F(HostingCommandsTest, RejectedBeforeGhRuns) {
    // Review actions are matched exactly, so "Approve" is refused although "approve" is valid. An
    // unknown action is an error, unlike an unknown merge method, which falls back to a plain
    // merge. Negative numbers are refused for reading and merging alike.
    const Json rows[] = {
        {{"name", "pr_review"}, {"args", {{"number", 5}, {"action", "dismiss"}, {"body", "x"}}},
         {"message", "Could not parse git output: invalid review action: dismiss"}},
        {{"name", "pr_review"}, {"args", {{"number", 5}, {"action", "Approve"}, {"body", ""}}},
         {"message", "Could not parse git output: invalid review action: Approve"}},
        {{"name", "pr_view"}, {"args", {{"number", -1}}}, {"message", "Could not parse git output: invalid pull request number: -1"}},
        {{"name", "pr_merge"}, {"args", {{"number", -5}, {"method", "merge"}}},
         {"message", "Could not parse git output: invalid pull request number: -5"}},
    };
    for (const auto& r : rows) {
        auto out = invoke(r["name"].get<std::string>(), r["args"]);
        ASSERT_FALSE(out.ok) << r.dump();
        EXPECT_EQ(out.value, (Json{{"kind", "parse"}, {"message", r["message"]}}));
    }
    // The process runner would have reached the fake gh, which logs its calls, so an empty log
    // shows that the refusal came first.
    EXPECT_TRUE(FakeGh::calls().empty());
}

TEST_F(HostingCommandsTest, MissingGhGivesTheInstallHintForPullRequests) {
    GhMissing missing;
    // One command that reads and one that acts, as both have to give the same hint.
    for (const auto& [name, args] : std::vector<std::pair<std::string, Json>>{
             {"pr_list", Json::object()}, {"pr_merge", {{"number", 1}, {"method", "merge"}}}}) {
        auto out = invoke(name, args);
        ASSERT_FALSE(out.ok);
        EXPECT_EQ(out.value["kind"], "spawn");
        EXPECT_EQ(out.value["message"], "Could not run git: " + std::string(gh_not_found_text()));
    }
    // gh is still missing here, yet this command succeeds, because an absent program is part of
    // its answer.
    auto accounts = invoke("gh_accounts", Json::object());
    EXPECT_TRUE(accounts.ok);
    EXPECT_EQ(accounts.value, (Json{{"installed", false}, {"accounts", Json::array()}}));
}

TEST_F(HostingCommandsTest, ActionFailuresCarryGhsWords) {
    // The text has two lines. The newline between them survives and only the last one is trimmed,
    // so the address of the existing pull request reaches the user.
    GhFails fails(1, "a pull request for branch \"feature\" into branch \"main\" already exists:\nhttps://github.com/acme/tool/pull/9\n");
    auto out = invoke("pr_create", {{"title", "t"}, {"body", "b"}, {"base", "main"}});
    ASSERT_FALSE(out.ok);
    EXPECT_EQ(out.value,
              (Json{{"kind", "git"},
                    {"message", "a pull request for branch \"feature\" into branch \"main\" already exists:\n"
                                "https://github.com/acme/tool/pull/9"}}));
}
