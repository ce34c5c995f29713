/*
 * Checks how accounts are read from the text of gh auth status, and how listing and switching them
 * behave when gh succeeds, fails or is absent. The parser's table works on plain strings. The
 * fixture tests start a process through ProcessRunner, which finds the fake gh, and then read back
 * the calls it logged. That log is shared by the whole process, so it is cleared before each
 * fixture test.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "core/git/platform.hpp"
#include "core/hosting/accounts.hpp"
#include "tests/hosting/fake_gh.hpp"

using namespace vm;
using namespace vm::test;

namespace {

// Wrapping the parsed accounts in GhInfo makes the rows compare the same JSON that the listing
// gives.
Json accounts_of(std::string_view text) {
    return GhInfo{true, parse_auth_status(text)}.to_json()["accounts"];
}

ProcessRunner real; // runs the fake gh of the login PATH

Json account(const char* user, bool active) { return Json{{"user", user}, {"active", active}}; }

class AccountsTest : public ::testing::Test {
protected:
    void SetUp() override { FakeGh::clear(); }
};

} // namespace

TEST(AuthStatusTest, ParsesAccountsAndTheActiveMark) {
    struct Row {
        const char* name;
        std::string text;
        Json accounts;
    };
    // An active line applies to the account named last before it: in the first row false belongs
    // to octocat and true to hubot. With no account before it, the line is ignored. Its wording is
    // matched without regard to case, and a login seen on two hosts is listed once.
    const Row rows[] = {
        {"one host, two accounts",
         "github.com\n  \u2713 Logged in to github.com account octocat (keyring)\n  - Active account: false\n"
         "  \u2713 Logged in to github.com account hubot (keyring)\n  - Active account: true\n",
         Json::array({account("octocat", false), account("hubot", true)})},
        // The same login on a second host becomes current again: its active line marks it, not hubot.
        {"login on two hosts",
         "github.com\n  \u2713 Logged in to github.com account octocat (keyring)\n  - Active account: false\n"
         "  \u2713 Logged in to github.com account hubot (keyring)\n  - Active account: false\n"
         "ghe.example.com\n  \u2713 Logged in to ghe.example.com account octocat (keyring)\n  - Active account: true\n",
         Json::array({account("octocat", true), account("hubot", false)})},
        {"active line before any account", "  - Active account: true\n  \u2713 Logged in to github.com account octocat\n",
         Json::array({account("octocat", false)})},
        {"failed login still lists", "  X Failed to log in to github.com account mona (default)\n  - ACTIVE ACCOUNT: TRUE\n",
         Json::array({account("mona", true)})},
        {"not logged in", "You are not logged into any GitHub hosts. To log in, run: gh auth login\n", Json::array()},
        {"", "", Json::array()},
    };
    for (const auto& r : rows) EXPECT_EQ(accounts_of(r.text), r.accounts) << r.name;
}

TEST_F(AccountsTest, ListsThroughGhAuthStatus) {
    auto info = gh_accounts(real);
    ASSERT_TRUE(info) << info.error().message();
    EXPECT_EQ(info->to_json(),
              (Json{{"installed", true}, {"accounts", Json::array({account("octocat", true), account("hubot", false)})}}));
    const auto calls = FakeGh::calls();
    // The first call is indexed below, so the test must stop here if there is none.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].argv, (Argv{"auth", "status"}));
    EXPECT_EQ(calls[0].cwd, std::filesystem::current_path().string()) << "runs in our own working directory";
}

TEST_F(AccountsTest, ReadsStandardErrorWhateverTheExitStatus) {
    // gh exits with status 1 and writes this to standard error, and the account is still read from
    // it.
    GhFails fails(1, "github.com\n  X Failed to log in to github.com account mona (default)\n  - Active account: true\n");
    EXPECT_EQ(gh_accounts(real)->to_json()["accounts"], Json::array({account("mona", true)}));
}

TEST_F(AccountsTest, MissingGhIsNotInstalledRatherThanAnError) {
    GhMissing missing;
    auto info = gh_accounts(real);
    ASSERT_TRUE(info);
    // Listing treats an absent gh as a successful answer with no accounts, whereas switching,
    // further down, fails with a spawn error.
    EXPECT_EQ(info->to_json(), (Json{{"installed", false}, {"accounts", Json::array()}}));
}

TEST_F(AccountsTest, SwitchPassesTheUserAsAnOptionValue) {
    ASSERT_TRUE(gh_switch(real, "--hostname=evil.example"));
    ASSERT_EQ(FakeGh::calls().size(), 1u);
    // The user is joined to its option with an equals sign, so a name that begins with dashes
    // stays the value of --user and cannot become an option of its own.
    EXPECT_EQ(FakeGh::calls()[0].argv, (Argv{"auth", "switch", "--user=--hostname=evil.example"}));
}

TEST_F(AccountsTest, SwitchFailuresAreGitErrorsWithoutAuthRecognition) {
    {
        // The block ends this object's life before the next failure is set up.
        GhFails fails(1, "  not logged in to github.com account nobody\n");
        auto r = gh_switch(real, "nobody");
        EXPECT_EQ(r.error().kind, ErrorKind::Git);
        // The blanks and the newline around gh's text are trimmed away.
        EXPECT_EQ(r.error().message(), "not logged in to github.com account nobody");
    }
    {
        GhFails fails(1, "");
        // With nothing on standard error, the message names the failed command instead of being
        // empty.
        EXPECT_EQ(gh_switch(real, "nobody").error().message(), "gh auth switch failed");
    }
    GhMissing missing;
    auto r = gh_switch(real, "nobody");
    EXPECT_EQ(r.error().kind, ErrorKind::Spawn);
    EXPECT_EQ(r.error().message(), "Could not run git: " + std::string(gh_not_found_text())); // names gh, not a file
}
