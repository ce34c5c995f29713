// The history commands as the bridge sees them: names, argument keys and kinds, JSON answers.
#include <gtest/gtest.h>

#include "core/registry/registry.hpp"
#include "tests/support/fake_runner.hpp"

namespace vm {
namespace {

using K = ParamKind;

// The table is compared position by position, so a command added, renamed or moved in the
// registration needs the same change here. In every row repoPath comes first, and operationId is
// optional wherever a command accepts it.
TEST(HistoryRegistration, NamesKeysAndKindsOfTheCommandTable) {
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, K>>>> expected = {
        {"list_branches", {{"repoPath", K::Text}}},
        {"switch_branch", {{"repoPath", K::Text}, {"name", K::Text}}},
        {"create_branch", {{"repoPath", K::Text}, {"name", K::Text}}},
        {"ahead_behind", {{"repoPath", K::Text}}},
        {"fetch", {{"repoPath", K::Text}, {"operationId", K::OptionalText}}},
        {"pull", {{"repoPath", K::Text}, {"mode", K::Text}, {"autostash", K::Boolean}, {"operationId", K::OptionalText}}},
        {"operation_state", {{"repoPath", K::Text}}},
        {"continue_operation", {{"repoPath", K::Text}, {"kind", K::Text}}},
        {"abort_operation", {{"repoPath", K::Text}, {"kind", K::Text}}},
        {"skip_operation", {{"repoPath", K::Text}, {"kind", K::Text}}},
        {"push", {{"repoPath", K::Text}, {"setUpstream", K::Boolean}, {"remote", K::OptionalText}, {"branch", K::OptionalText}, {"operationId", K::OptionalText}}},
        {"push_branch", {{"repoPath", K::Text}, {"remote", K::Text}, {"branch", K::Text}, {"operationId", K::OptionalText}}},
        {"update_branch", {{"repoPath", K::Text}, {"remote", K::Text}, {"branch", K::Text}, {"operationId", K::OptionalText}}},
        {"set_upstream", {{"repoPath", K::Text}, {"branch", K::Text}, {"upstream", K::Text}}},
        {"get_log", {{"repoPath", K::Text}, {"limit", K::Count}, {"allBranches", K::Boolean}, {"skip", K::OptionalCount}}},
        {"file_log", {{"repoPath", K::Text}, {"path", K::Text}, {"limit", K::Count}}},
        {"search_commits", {{"repoPath", K::Text}, {"query", K::Text}, {"field", K::Text}, {"allBranches", K::Boolean}}},
        {"unpushed_commits", {{"repoPath", K::Text}}},
        {"commit_files", {{"repoPath", K::Text}, {"hash", K::Text}}},
        {"list_stashes", {{"repoPath", K::Text}}},
        {"stash_push", {{"repoPath", K::Text}, {"message", K::OptionalText}}},
        {"stash_apply", {{"repoPath", K::Text}, {"id", K::Text}}},
        {"stash_pop", {{"repoPath", K::Text}, {"id", K::Text}}},
        {"stash_drop", {{"repoPath", K::Text}, {"id", K::Text}}},
        {"list_tags", {{"repoPath", K::Text}}},
        {"create_tag", {{"repoPath", K::Text}, {"name", K::Text}, {"at", K::OptionalText}}},
        {"checkout_tag", {{"repoPath", K::Text}, {"name", K::Text}}},
        {"delete_tag", {{"repoPath", K::Text}, {"name", K::Text}}},
        {"checkout_commit", {{"repoPath", K::Text}, {"hash", K::Text}}},
        {"create_branch_at", {{"repoPath", K::Text}, {"name", K::Text}, {"start", K::Text}}},
        {"cherry_pick", {{"repoPath", K::Text}, {"hash", K::Text}}},
        {"revert_commit", {{"repoPath", K::Text}, {"hash", K::Text}}},
        {"reset_to", {{"repoPath", K::Text}, {"hash", K::Text}, {"mode", K::Text}}},
        {"merge_branch", {{"repoPath", K::Text}, {"name", K::Text}}},
        {"rebase_onto", {{"repoPath", K::Text}, {"onto", K::Text}}},
        {"switch_force", {{"repoPath", K::Text}, {"name", K::Text}}},
        {"drop_commit", {{"repoPath", K::Text}, {"hash", K::Text}}},
        {"rename_branch", {{"repoPath", K::Text}, {"old", K::Text}, {"new", K::Text}}},
        {"delete_branch", {{"repoPath", K::Text}, {"name", K::Text}, {"force", K::Boolean}}},
    };
    CommandTable t;
    register_history_commands(t);
    // This must stop the test on a mismatch, since the loop indexes commands() up to the expected
    // size and would read past the end of a shorter table.
    ASSERT_EQ(t.commands().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& c = t.commands()[i];
        EXPECT_EQ(c.name, expected[i].first);
        // Each history command has to be registered for the pool; one marked for another thread
        // fails here under its own name.
        EXPECT_EQ(c.thread, CommandThread::Pool) << c.name;
        // Pairs of key and kind let one comparison cover the names, kinds, order and number of the
        // parameters.
        std::vector<std::pair<std::string, K>> params;
        for (const auto& p : c.params) params.emplace_back(p.key, p.kind);
        EXPECT_EQ(params, expected[i].second) << c.name;
    }
}

TEST(HistoryRegistration, AnswersThroughTheTable) {
    CommandTable t;
    register_history_commands(t);
    test::FakeRunner git;
    // A record in the nine-field layout that parse_log reads, with empty parents and body. The
    // literal is split where the next character, such as a, e or 1, would otherwise join the hex
    // escape before it.
    git.reply("h\x1fs\x1f\x1f" "a\x1f" "e\x1f" "1\x1fHEAD -> refs/heads/main\x1fsub\x1f\x1e");
    auto log = t.invoke("get_log", Json::parse(R"({"repoPath": "/r", "limit": 1, "allBranches": false})"), git);
    // When a command fails, value holds the error object, so dumping it shows the reason.
    ASSERT_TRUE(log.ok) << log.value.dump();
    EXPECT_EQ(log.value, Json::parse(R"([{"hash": "h", "short": "s", "parents": [], "author_name": "a",
        "author_email": "e", "author_time": 1, "subject": "sub", "body": "",
        "refs": [{"name": "main", "kind": "head"}]}])"));

    // An optional count may be given, absent or null.
    git.reply("");
    ASSERT_TRUE(t.invoke("get_log", Json::parse(R"({"repoPath": "/r", "limit": 1, "allBranches": true, "skip": 7})"), git).ok);
    // at() throws when there are too few arguments, which fails the test instead of reading beyond
    // the vector.
    EXPECT_EQ(git.calls.back().args.at(4), "--skip=7");
    EXPECT_TRUE(t.invoke("get_log", Json::parse(R"({"repoPath": "/r", "limit": 1, "allBranches": true, "skip": null})"), git).ok);
    // A count cannot be negative, so -1 is refused, although null just above passes as if the key
    // were absent.
    EXPECT_FALSE(t.invoke("get_log", Json::parse(R"({"repoPath": "/r", "limit": 1, "allBranches": true, "skip": -1})"), git).ok);

    // Optional texts may be absent or null; a refusal answers the error object.
    for (const Json& args : {Json{{"repoPath", "/r"}, {"setUpstream", true}},
                             Json{{"repoPath", "/r"}, {"setUpstream", true}, {"remote", nullptr}, {"branch", nullptr}}}) {
        // Setting an upstream needs a branch name. Leaving the key out and passing null must both
        // end in the same refusal, which is reported under the kind parse and so carries that
        // kind's message prefix.
        auto refused = t.invoke("push", args, git);
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.value, Json::parse(R"({"kind": "parse",
            "message": "Could not parse git output: a branch name is required to set upstream"})"));
    }
    // The reply names a git directory that does not exist, so no operation is found in progress.
    git.reply("/nowhere/.git\n");
    auto state = t.invoke("operation_state", Json{{"repoPath", "/r"}}, git);
    ASSERT_TRUE(state.ok);
    // Null is a regular answer here, meaning no operation. Callers have to look at ok, not at the
    // value, to tell success from failure.
    EXPECT_TRUE(state.value.is_null());
    auto none = t.invoke("delete_tag", Json{{"repoPath", "/r"}, {"name", "v1"}}, git);
    ASSERT_TRUE(none.ok);
    // A command with nothing to report also answers null with ok set.
    EXPECT_TRUE(none.value.is_null());
}

} // namespace
} // namespace vm
