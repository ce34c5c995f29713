/*
 * Checks the pure parsing side of the pull-request queries: text as gh prints it goes in, and
 * check states, details, lists and per-file patches come out, with no gh being run. Wrongly shaped
 * but valid JSON has to give defaults, while text that is not JSON has to give a parse error.
 * Results are mostly compared through to_json, so key names and the choice between null and an
 * empty string are part of what is held fixed.
 */
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/hosting/pr_queries.hpp"
#include "tests/hosting/fake_gh.hpp"

using namespace vm;
using namespace vm::test;

namespace {

// Reads in binary mode so that line ends reach the parsers unchanged. A fixture that cannot be
// opened gives an empty string, which then shows up as a parse error or as a wrong number of
// files.
std::string read_fixture(const std::string& name) {
    std::ifstream in(hosting_fixture(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What these keys hold when the input has nothing usable for them. The summary "checks" is null
// rather than an empty string, which keeps "no checks" apart from any status.
const Json kEmptyDetailTail = {{"url", ""},
                               {"checks", nullptr},
                               {"checks_list", Json::array()},
                               {"checks_pass", 0},
                               {"checks_fail", 0},
                               {"checks_pending", 0},
                               {"review_requests", Json::array()},
                               {"comments", Json::array()},
                               {"reviews", Json::array()}};

} // namespace

TEST(PrChecksTest, StatusOfCommitStatusesAndCheckRuns) {
    struct Row {
        Json entry;
        const char* status;
    };
    // An entry with "context" is a commit status and is judged by "state"; other entries are
    // judged as check runs. The two differ when the deciding field is absent: a commit status
    // without a state fails, a check run without a status is pending. A conclusion counts only
    // once the status is COMPLETED, so IN_PROGRESS with SUCCESS is still pending. Letter case
    // matters: "success" fails and "completed" is pending.
    const Row rows[] = {
        {{{"context", "ci"}, {"state", "SUCCESS"}}, "pass"},
        {{{"context", "ci"}, {"state", "PENDING"}}, "pending"},
        {{{"context", "ci"}, {"state", "EXPECTED"}}, "pending"},
        {{{"context", "ci"}, {"state", "ERROR"}}, "fail"},
        {{{"context", "ci"}, {"state", "FAILURE"}}, "fail"},
        {{{"context", "ci"}, {"state", "success"}}, "fail"},
        {{{"context", "ci"}}, "fail"},
        {{{"context", "ci"}, {"state", 1}}, "fail"},
        {{{"name", "b"}, {"status", "COMPLETED"}, {"conclusion", "SUCCESS"}}, "pass"},
        {{{"name", "b"}, {"status", "COMPLETED"}, {"conclusion", "NEUTRAL"}}, "pass"},
        {{{"name", "b"}, {"status", "COMPLETED"}, {"conclusion", "SKIPPED"}}, "skip"},
        {{{"name", "b"}, {"status", "COMPLETED"}, {"conclusion", "FAILURE"}}, "fail"},
        {{{"name", "b"}, {"status", "COMPLETED"}, {"conclusion", "CANCELLED"}}, "fail"},
        {{{"name", "b"}, {"status", "COMPLETED"}, {"conclusion", "TIMED_OUT"}}, "fail"},
        {{{"name", "b"}, {"status", "COMPLETED"}, {"conclusion", "ACTION_REQUIRED"}}, "fail"},
        {{{"name", "b"}, {"status", "COMPLETED"}}, "fail"},
        {{{"name", "b"}, {"status", "IN_PROGRESS"}, {"conclusion", "SUCCESS"}}, "pending"},
        {{{"name", "b"}, {"status", "QUEUED"}}, "pending"},
        {{{"name", "b"}, {"status", "completed"}, {"conclusion", "SUCCESS"}}, "pending"},
        {{{"name", "b"}}, "pending"},
        {Json("not an object"), "pending"},
    };
    for (const auto& r : rows) EXPECT_EQ(read_check(r.entry).status, r.status) << r.entry.dump();

    // With both "context" and "name" present the context gives the name, and the link comes from
    // targetUrl.
    EXPECT_EQ(read_check({{"context", "lint"}, {"state", "SUCCESS"}, {"targetUrl", "u1"}, {"name", "x"}}).to_json(),
              (Json{{"name", "lint"}, {"status", "pass"}, {"url", "u1"}}));
    // A check run takes its link from detailsUrl alone: a null there gives an empty link, even
    // with a targetUrl beside it.
    EXPECT_EQ(read_check({{"name", "build"}, {"detailsUrl", nullptr}, {"targetUrl", "x"}}).to_json(),
              (Json{{"name", "build"}, {"status", "pending"}, {"url", ""}}));
}

TEST(PrChecksTest, SummaryFailOverPendingOverPass) {
    // Only the status differs between the checks built here, since the summary is meant to depend
    // on nothing else.
    auto checks = [](std::initializer_list<const char*> statuses) {
        std::vector<PrCheck> list;
        for (auto s : statuses) list.push_back({"c", s, ""});
        return list;
    };
    // No checks at all gives no summary, while a list of skipped checks alone counts as passed.
    EXPECT_EQ(checks_summary({}), std::nullopt);
    EXPECT_EQ(checks_summary(checks({"skip"})), "pass");
    EXPECT_EQ(checks_summary(checks({"pass", "skip"})), "pass");
    EXPECT_EQ(checks_summary(checks({"pass", "skip", "pending"})), "pending");
    EXPECT_EQ(checks_summary(checks({"pending", "fail", "pass"})), "fail");
}

TEST(PrJsonTest, DetailFromGhView) {
    // The 1 is the number to fall back on. The fixture carries its own number, so 42 has to win.
    auto d = parse_pr_detail(read_fixture("pr-view.json"), 1);
    ASSERT_TRUE(d) << d.error().message();
    // The skipped "docs" check is counted as passed: build and docs make checks_pass 2, e2e makes
    // checks_pending 1, and with no failure the summary is "pending". Requested reviewers of
    // different kinds end up in one flat list of names, and a comment without usable fields is
    // kept with empty texts.
    const Json expected = {
        {"number", 42},
        {"title", "Speed up the graph"},
        {"body", "Lanes are now laid out once."},
        {"author", "octocat"},
        {"head", "feature/graph"},
        {"head_oid", "c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3"},
        {"base", "main"},
        {"state", "OPEN"},
        {"review_decision", "REVIEW_REQUIRED"},
        {"mergeable", "MERGEABLE"},
        {"merge_state_status", nullptr},
        {"additions", 120},
        {"deletions", 0},
        {"commits", 3},
        {"url", "https://github.com/acme/tool/pull/42"},
        {"checks", "pending"},
        {"checks_list", Json::array({{{"name", "build"}, {"status", "pass"}, {"url", "https://ci.example/1"}},
                                     {{"name", "docs"}, {"status", "skip"}, {"url", ""}},
                                     {{"name", "e2e"}, {"status", "pending"}, {"url", "https://ci.example/3"}}})},
        {"checks_pass", 2},
        {"checks_fail", 0},
        {"checks_pending", 1},
        {"review_requests", Json::array({"hubot", "core-team", "Docs Team"})},
        {"comments", Json::array({{{"author", "hubot"}, {"body", "Looks good."}, {"created_at", "2024-05-01T10:00:00Z"}},
                                  {{"author", ""}, {"body", ""}, {"created_at", ""}}})},
        {"reviews", Json::array({{{"author", "hubot"}, {"state", "APPROVED"}, {"body", ""}},
                                 {{"author", "mona"}, {"state", "CHANGES_REQUESTED"}, {"body", "Please add a test."}}})},
    };
    EXPECT_EQ(d->to_json(), expected);
}

TEST(PrJsonTest, OddShapesGiveDefaults) {
    // Each input is valid JSON, so none may be an error. Fields fall back one by one: the text
    // "42" is no number and gives the fallback 9, additions of 1.5 give 0, and an empty mergeable
    // gives null. A review whose state is null is left out of the list altogether.
    for (const char* json : {"{}", "[]", "null", "\"text\"", "7",
                             R"({"number":"42","title":5,"author":"octocat","commits":{},"additions":1.5,
                                 "deletions":-3,"statusCheckRollup":{},"reviewRequests":"x","comments":null,
                                 "reviews":[{"state":null}],"mergeable":"","reviewDecision":false})"}) {
        auto d = parse_pr_detail(json, 9);
        ASSERT_TRUE(d) << json;
        Json j = d->to_json();
        EXPECT_EQ(j["number"], 9) << json;
        EXPECT_EQ(j["title"], "") << json;
        EXPECT_EQ(j["author"], "") << json;
        EXPECT_EQ(j["review_decision"], nullptr) << json;
        EXPECT_EQ(j["mergeable"], nullptr) << json;
        EXPECT_EQ(j["additions"], 0) << json;
        EXPECT_EQ(j["commits"], 0) << json;
        for (const auto& [key, value] : kEmptyDetailTail.items()) EXPECT_EQ(j[key], value) << json << " " << key;
    }
    // A negative count is passed on as it is; only values of the wrong type or size are replaced.
    EXPECT_EQ(parse_pr_detail(R"({"deletions":-3,"number":18446744073709551615})", 9)->to_json()["deletions"], -3);
    // This is 2^64 - 1, beyond a signed 64-bit integer. It has to give the fallback 9 and not wrap
    // round to -1.
    EXPECT_EQ(parse_pr_detail(R"({"number":18446744073709551615})", 9)->number, 9);

    auto list = parse_pr_list(read_fixture("pr-list.json"));
    ASSERT_TRUE(list);
    // A list has no fallback number to take, so the second entry stands at 0, with empty texts and
    // with null for the decision and the checks.
    EXPECT_EQ(json_of(*list), Json::array({{{"number", 42},
                                              {"title", "Speed up the graph"},
                                              {"author", "octocat"},
                                              {"head", "feature/graph"},
                                              {"base", "main"},
                                              {"state", "OPEN"},
                                              {"is_draft", true},
                                              {"review_decision", "APPROVED"},
                                              {"checks", "pending"}},
                                             {{"number", 0},
                                              {"title", ""},
                                              {"author", ""},
                                              {"head", ""},
                                              {"base", ""},
                                              {"state", "OPEN"},
                                              {"is_draft", false},
                                              {"review_decision", nullptr},
                                              {"checks", nullptr}}}));
    // Valid JSON that is not an array gives an empty list, not an error.
    for (const char* json : {"{}", "null", "[]", "\"x\""}) EXPECT_TRUE(parse_pr_list(json)->empty()) << json;
}

TEST(PrJsonTest, InvalidJsonIsAParseErrorWithTheParsersText) {
    // Covers empty text, text that is no JSON, an array cut short and text after a complete value.
    // The last matters because a parser that stopped after the first value would accept it.
    for (const char* json : {"", "not json", "[{\"number\": 1}", "{} trailing"}) {
        auto list = parse_pr_list(json);
        ASSERT_FALSE(list) << json;
        EXPECT_EQ(list.error().kind, ErrorKind::Parse);
        EXPECT_TRUE(list.error().message().starts_with("Could not parse git output: [json.exception.parse_error.101]"))
            << list.error().message();
        auto detail = parse_pr_detail(json, 1);
        ASSERT_FALSE(detail);
        // Both parsers have to fail in the same way, so the fallback number never hides unreadable
        // output.
        EXPECT_EQ(detail.error().message(), list.error().message());
    }
}

TEST(PrDiffTest, SplitsRenamedDeletedAndBinaryFiles) {
    const auto files = split_pr_diff(read_fixture("pr.diff"));
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].path, "src/new_name.c");
    // The leading + marks the line as added and the other two belong to its content. Lines that
    // look like file headers must therefore be counted as content once inside a hunk.
    EXPECT_EQ(files[0].additions, 2) << "\"+++counter;\" is an added line";
    EXPECT_EQ(files[0].deletions, 1);
    EXPECT_TRUE(files[0].patch.starts_with("diff --git a/src/old_name.c b/src/new_name.c\nsimilarity index 90%\n"));
    EXPECT_TRUE(files[0].patch.ends_with("+++counter;\n }\n"));
    // The new side of a deleted file is /dev/null, so the name has to come from the old side.
    EXPECT_EQ(files[1].path, "docs/gone.md") << "a deleted file keeps its old path; \"-- a/x\" is content";
    EXPECT_EQ(files[1].additions, 0);
    EXPECT_EQ(files[1].deletions, 2);
    // A binary change has no hunks and no --- or +++ lines, so the path has to be found without
    // them and both counts stay 0.
    EXPECT_EQ(files[2].to_json(),
              (Json{{"path", "img/logo.png"},
                    {"additions", 0},
                    {"deletions", 0},
                    {"patch", "diff --git a/img/logo.png b/img/logo.png\nindex 4444444..5555555 100644\n"
                              "Binary files a/img/logo.png and b/img/logo.png differ\n"}}));
}

TEST(PrDiffTest, LineEndsAndTextOutsideFiles) {
    // One input covers several rules: text before the first "diff --git" line is dropped, CRLF
    // becomes LF in the patch, and a last line without a line feed gets one. The new file has
    // /dev/null as its old side, so its path comes from the +++ line.
    const auto files = split_pr_diff("notice before the diff\r\n"
                                     "diff --git a/x.txt b/x.txt\r\n--- a/x.txt\r\n+++ b/x.txt\r\n@@ -1 +1 @@\r\n-a\r\n+b\r\n"
                                     "diff --git a/new.txt b/new.txt\nnew file mode 100644\n--- /dev/null\n+++ b/new.txt\n"
                                     "@@ -0,0 +1 @@\n+last without line feed");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].patch, "diff --git a/x.txt b/x.txt\n--- a/x.txt\n+++ b/x.txt\n@@ -1 +1 @@\n-a\n+b\n");
    EXPECT_EQ(files[0].additions, 1);
    EXPECT_EQ(files[0].deletions, 1);
    EXPECT_EQ(files[1].path, "new.txt");
    EXPECT_EQ(files[1].additions, 1);
    EXPECT_TRUE(files[1].patch.ends_with("+last without line feed\n"));
    // Without a "diff --git" line there is no file to report, whether the text is empty or not.
    EXPECT_TRUE(split_pr_diff("").empty());
    EXPECT_TRUE(split_pr_diff("no diff here\n").empty());
}
