// The working-copy commands in the command table: names, parameter keys and kinds, JSON answers.
#include <gtest/gtest.h>

#include "core/registry/registry.hpp"
#include "tests/support/fake_runner.hpp"

namespace vm {
namespace {

// Registers the working-copy commands in a CommandTable and pins what callers depend on: the
// order, names, parameter keys and kinds, and the thread each command runs on. The second test
// then invokes some of them through the table with a fake runner, to check how results and errors
// turn into JSON values.
TEST(RegisterWorking, NamesKeysAndKinds) {
    CommandTable table;
    register_working_commands(table);
    using K = ParamKind;
    // Compared by index, so a new command or parameter must be added here at the same position as
    // in the registration.
    const std::vector<std::pair<std::string, std::vector<Param>>> want = {
        {"get_status", {{"repoPath", K::Text}}},
        {"get_diff", {{"repoPath", K::Text}, {"path", K::Text}, {"staged", K::Boolean}, {"origPath", K::OptionalText}}},
        {"get_file_versions", {{"repoPath", K::Text}, {"path", K::Text}, {"mode", K::Text}, {"origPath", K::OptionalText}}},
        {"compare_refs", {{"repoPath", K::Text}, {"base", K::Text}, {"target", K::Text}}},
        {"apply_patch", {{"repoPath", K::Text}, {"patch", K::Text}, {"cached", K::Boolean}, {"reverse", K::Boolean}}},
        {"stage_path", {{"repoPath", K::Text}, {"path", K::Text}, {"force", K::Boolean}}},
        {"unstage_path", {{"repoPath", K::Text}, {"path", K::Text}}},
        {"discard_path", {{"repoPath", K::Text}, {"path", K::Text}, {"untracked", K::Boolean}}},
        {"discard_all", {{"repoPath", K::Text}}},
        {"commit", {{"repoPath", K::Text}, {"message", K::Text}, {"amend", K::Boolean}}},
        {"head_is_pushed", {{"repoPath", K::Text}}},
        {"commit_file_diff", {{"repoPath", K::Text}, {"hash", K::Text}, {"path", K::Text}, {"origPath", K::OptionalText}}},
    };
    // Stops the test on a different count, since the loop below indexes both lists with the same
    // number. The check on the parameters does the same for the inner loop.
    ASSERT_EQ(table.commands().size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const auto& c = table.commands()[i];
        EXPECT_EQ(c.name, want[i].first);
        EXPECT_EQ(c.thread, CommandThread::Pool);
        ASSERT_EQ(c.params.size(), want[i].second.size()) << c.name;
        for (std::size_t k = 0; k < c.params.size(); ++k) {
            EXPECT_EQ(c.params[k].key, want[i].second[k].key) << c.name;
            EXPECT_EQ(c.params[k].kind, want[i].second[k].kind) << c.name;
        }
    }
}

TEST(RegisterWorking, AnswersThroughTheTable) {
    CommandTable table;
    register_working_commands(table);
    test::FakeRunner fake;
    // One reply for each of the first three calls, in that order. The last call is refused for its
    // empty message and has none prepared.
    fake.reply("").reply("diff text").reply("", "", 0);
    auto none = table.invoke("discard_path", {{"repoPath", "/r"}, {"path", "a"}, {"untracked", false}}, fake);
    EXPECT_TRUE(none.ok);
    // A command that succeeds without a value answers null.
    EXPECT_TRUE(none.value.is_null());
    // origPath is left out here, which is accepted because its kind is OptionalText.
    auto text = table.invoke("get_diff", {{"repoPath", "/r"}, {"path", "a"}, {"staged", true}}, fake);
    EXPECT_EQ(text.value, "diff text");
    auto pushed = table.invoke("head_is_pushed", {{"repoPath", "/r"}}, fake);
    EXPECT_EQ(pushed.value, true);
    auto refused = table.invoke("commit", {{"repoPath", "/r"}, {"message", ""}, {"amend", false}}, fake);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.value.dump(), R"({"kind":"parse","message":"Could not parse git output: Commit message is empty."})");
}

} // namespace
} // namespace vm
