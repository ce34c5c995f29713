/*
 * Checks how a command table decodes JSON arguments, refuses what it cannot decode and turns a
 * handler's result into an Outcome. The fixture fills a fresh table for each test with commands
 * that echo their arguments, fail, throw or answer nothing. Its call() parses a JSON text and
 * passes it to the table's invoke with a fake runner. Some handlers also count their runs, which
 * lets a test tell a refusal made before the handler from one made by it.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "core/bridge/command_table.hpp"
#include "tests/support/fake_runner.hpp"

using namespace vm;

namespace {

// A table with one command of every parameter kind; each handler answers its decoded arguments.
class CommandTableTest : public ::testing::Test {
protected:
    CommandTable table;
    test::FakeRunner git;
    // Raised by get_log, pr_view and push alone, so a zero says nothing about whether the other
    // handlers ran.
    int ran = 0;

    void SetUp() override {
        table.add("get_log", {{"repoPath", ParamKind::Text}, {"limit", ParamKind::Count}, {"allBranches", ParamKind::Boolean}},
                  [this](Runner&, const Args& a) -> Result<Json> {
                      ++ran;
                      return Json{{"repo", a.text("repoPath")}, {"limit", a.count("limit")}, {"all", a.boolean("allBranches")}};
                  });
        table.add("pr_view", {{"repoPath", ParamKind::Text}, {"number", ParamKind::Number}},
                  [this](Runner&, const Args& a) -> Result<Json> {
                      ++ran;
                      return Json(a.number("number"));
                  });
        table.add("push", {{"repoPath", ParamKind::Text}, {"remote", ParamKind::OptionalText}, {"branch", ParamKind::OptionalText}},
                  [this](Runner&, const Args& a) -> Result<Json> {
                      ++ran;
                      // Turns an absent optional into JSON null, so the answer keeps a missing
                      // argument apart from an empty one: remote "origin" with branch "" gives
                      // ["origin",""].
                      auto opt = [](const std::optional<std::string>& o) { return o ? Json(*o) : Json(nullptr); };
                      return Json::array({opt(a.optional_text("remote")), opt(a.optional_text("branch"))});
                  });
        table.add("gh_accounts", {}, [](Runner&, const Args&) -> Result<Json> { return Json("accounts"); });
        table.add("fails", {}, [](Runner&, const Args&) -> Result<Json> { return fail(GitError::parse("bad")); });
        table.add("none_cmd", {}, [](Runner&, const Args&) -> Result<Json> { return to_answer(Status{}); });
        table.add("throws", {}, [](Runner&, const Args&) -> Result<Json> { throw std::runtime_error("boom"); });
        // A main command's handler gets no Runner and fails with a plain string, so its failure is
        // answered as a JSON string and not as an object with a kind.
        table.add_main("open_path", {{"path", ParamKind::Text}}, [](const Args& a) -> std::expected<void, std::string> {
            if (a.text("path") == "bad") return std::unexpected(std::string("could not open"));
            return {};
        });
    }

    // Json::parse throws on malformed text, so args must be valid JSON; the faults under test lie
    // in keys and values.
    Outcome call(std::string_view name, const std::string& args) { return table.invoke(name, Json::parse(args), git); }
};

// Builds the fixed start of a refusal. It ends in a space because the decoder's description
// follows directly.
std::string invalid(const std::string& key, const std::string& cmd) {
    return "invalid args `" + key + "` for command `" + cmd + "`: ";
}

} // namespace

TEST_F(CommandTableTest, UnknownNamesAreRejectedExactly) {
    // A changed capital, one character more and one fewer: a lookup that ignored case or matched
    // prefixes would let one of these through.
    for (auto name : {"Get_log", "get_log2", "get_lo", "GET_LOG"}) {
        auto o = call(name, "{}");
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.value, Json(std::string("Command ") + name + " not found"));
    }
    EXPECT_EQ(table.find("get_log")->name, "get_log");
    EXPECT_EQ(table.find("get_lo"), nullptr);
}

TEST_F(CommandTableTest, DecodesEveryKind) {
    // 4294967295 is the largest 32-bit unsigned value and must survive unchanged. The undeclared
    // key "extra" must not cause a refusal.
    auto o = call("get_log", R"({"repoPath":"/r","limit":4294967295,"allBranches":true,"extra":[1]})");
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.value, Json::parse(R"({"repo":"/r","limit":4294967295,"all":true})"));
    // Both ends of the signed 64-bit range. A decoder that went through double would round
    // 9223372036854775807 up to 9223372036854775808 and fail here.
    EXPECT_EQ(call("pr_view", R"({"repoPath":"/r","number":-9223372036854775808})").value, Json(INT64_MIN));
    EXPECT_EQ(call("pr_view", R"({"repoPath":"/r","number":9223372036854775807})").value, Json(INT64_MAX));
    EXPECT_EQ(call("push", R"({"repoPath":"/r"})").value, Json::parse("[null,null]"));
    EXPECT_EQ(call("push", R"({"repoPath":"/r","remote":null,"branch":null})").value, Json::parse("[null,null]"));
    EXPECT_EQ(call("push", R"({"repoPath":"/r","remote":"origin","branch":""})").value, Json::parse(R"(["origin",""])"));
    // A command without parameters takes any argument value.
    for (auto args : {"{}", R"({"x":1})", "null", "[]"}) EXPECT_TRUE(call("gh_accounts", args).ok) << args;
}

TEST_F(CommandTableTest, RejectsWhatCannotBeDecodedBeforeTheHandlerRuns) {
    struct Row {
        std::string cmd, args, key, description; // empty description: any decoder wording
    };
    // Each row has one fault, and key is the argument the message must name. The first row spells
    // the key "repopath", so key names are case-sensitive. 4294967296 and 9223372036854775808 are
    // one above their ranges, and 2.0 is refused although whole, because it is written as a
    // fraction.
    const Row rows[] = {
        {"get_log", R"({"repopath":"/r","limit":1,"allBranches":true})", "repoPath",
         "command get_log missing required key repoPath"},
        {"get_log", R"({"repoPath":"/r","allBranches":true})", "limit", "command get_log missing required key limit"},
        {"get_log", R"({"repoPath":"/r","limit":-1,"allBranches":true})", "limit", ""},
        {"get_log", R"({"repoPath":"/r","limit":1.5,"allBranches":true})", "limit", ""},
        {"get_log", R"({"repoPath":"/r","limit":4294967296,"allBranches":true})", "limit", ""},
        {"get_log", R"({"repoPath":"/r","limit":1,"allBranches":"yes"})", "allBranches", ""},
        {"get_log", R"({"repoPath":null,"limit":1,"allBranches":true})", "repoPath", ""},
        {"get_log", R"({"repoPath":7,"limit":1,"allBranches":true})", "repoPath", ""},
        {"pr_view", R"({"repoPath":"/r","number":"12"})", "number", ""},
        {"pr_view", R"({"repoPath":"/r","number":9223372036854775808})", "number", ""},
        {"pr_view", R"({"repoPath":"/r","number":2.0})", "number", ""},
        {"push", R"({"repoPath":"/r","remote":5})", "remote", ""},
        {"open_path", R"({})", "path", "command open_path missing required key path"},
    };
    for (const auto& r : rows) {
        auto o = call(r.cmd, r.args);
        EXPECT_FALSE(o.ok) << r.args;
        ASSERT_TRUE(o.value.is_string()) << r.args;
        const auto text = o.value.get<std::string>();
        const auto prefix = invalid(r.key, r.cmd);
        EXPECT_TRUE(text.starts_with(prefix)) << text;
        if (!r.description.empty()) EXPECT_EQ(text, prefix + r.description);
        else EXPECT_GT(text.size(), prefix.size()) << text;
    }
    // Checked once for the whole loop: a single counted handler run in any row would leave ran
    // above zero.
    EXPECT_EQ(ran, 0);
}

TEST_F(CommandTableTest, DecoderNamesTheMismatch) {
    // The wording depends on the fault: -1 is an integer outside the range, so "invalid value",
    // while "12" is a string, so "invalid type".
    EXPECT_EQ(call("get_log", R"({"repoPath":"/r","limit":-1,"allBranches":true})").value,
              Json(invalid("limit", "get_log") + "invalid value: integer `-1`, expected u32"));
    EXPECT_EQ(call("pr_view", R"({"repoPath":"/r","number":"12"})").value,
              Json(invalid("number", "pr_view") + "invalid type: string \"12\", expected i64"));
}

TEST_F(CommandTableTest, EncodesOutcomes) {
    auto failed = call("fails", "{}");
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.value, Json::parse(R"({"kind":"parse","message":"Could not parse git output: bad"})"));
    auto nothing = call("none_cmd", "{}");
    EXPECT_TRUE(nothing.ok);
    EXPECT_TRUE(nothing.value.is_null());
    auto main_ok = call("open_path", R"({"path":"/x"})");
    EXPECT_TRUE(main_ok.ok);
    EXPECT_TRUE(main_ok.value.is_null());
    auto main_failed = call("open_path", R"({"path":"bad"})");
    EXPECT_FALSE(main_failed.ok);
    EXPECT_EQ(main_failed.value, Json("could not open"));
    // A fault inside a handler answers the request instead of ending the process.
    auto thrown = call("throws", "{}");
    EXPECT_FALSE(thrown.ok);
    // The std::runtime_error is answered as an error object of kind "git", the same shape that a
    // handler's own GitError takes.
    EXPECT_EQ(thrown.value["kind"], "git");
}

TEST_F(CommandTableTest, KeepsRegistrationOrderAndRefusesDuplicates) {
    std::vector<std::string> names;
    for (const auto& c : table.commands()) names.push_back(c.name);
    // Sorted by name, "fails" would come first and "throws" last, so these two checks tell
    // registration order from alphabetical order.
    EXPECT_EQ(names.front(), "get_log");
    EXPECT_EQ(names.back(), "open_path");
    EXPECT_EQ(table.find("open_path")->thread, CommandThread::Main);
    EXPECT_THROW(table.add("get_log", {}, {}), std::logic_error);
}
