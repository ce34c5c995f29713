#include <gtest/gtest.h>

#include "core/json.hpp"
#include "tests/support/temp_repo.hpp"

using namespace vm;

namespace {

RawOutput cli(Argv args) {
    auto r = output_with_timeout({VM_CLI, std::move(args), {}, {}, std::nullopt}, 120);
    if (!r) throw std::runtime_error(r.error().text);
    return *r;
}

} // namespace

TEST(CliTest, ListsEveryCommandWithItsParameters) {
    auto r = cli({"--list"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("\nclone_repo url:text destParent:text\n"), std::string::npos);
    EXPECT_NE(r.out.find("\npush repoPath:text setUpstream:boolean remote:optional text branch:optional text\n"),
              std::string::npos);
}

TEST(CliTest, RunsACommandAndReportsRejections) {
    test::TempRepo repo;
    auto ok = cli({"add_repo", Json{{"path", repo.str()}}.dump()});
    EXPECT_EQ(ok.code, 0) << ok.err;
    EXPECT_EQ(Json::parse(ok.out)["path"], repo.str());

    auto unknown = cli({"no_such_command"});
    EXPECT_EQ(unknown.code, 1);
    EXPECT_EQ(Json::parse(unknown.err), "Command no_such_command not found");

    auto not_repo = cli({"get_status", Json{{"repoPath", "/"}}.dump()});
    EXPECT_EQ(not_repo.code, 1);
    EXPECT_EQ(Json::parse(not_repo.err)["kind"], "not_a_repo");

    auto window = cli({"open_repo_window", R"({"repoId":"1","displayName":"x"})"});
    EXPECT_EQ(window.code, 1);
    EXPECT_EQ(Json::parse(window.err), "windows are not available from the command line");
    for (const char* malformed : {"{not json", R"({"repoPath": "/", "limit": 1e309})"}) {
        auto usage = cli({"get_log", malformed});
        EXPECT_EQ(usage.code, 2) << malformed;
        EXPECT_TRUE(usage.err.starts_with("vellumora-cli: the arguments are not JSON: ")) << usage.err;
    }
}
