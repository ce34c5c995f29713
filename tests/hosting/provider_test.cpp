/*
 * Checks how the address of the origin remote is turned into a provider, host, owner and
 * pull-request page. Plain address parsing is tested through detect_provider, which is given the
 * GitHub host. The step before it, asking git for the address, goes through repo_provider, first
 * with scripted replies and then with a real repository. Trouble in reading the origin has to end
 * as provider "none" and not as an error.
 */
#include <gtest/gtest.h>

#include "core/hosting/provider.hpp"
#include "tests/hosting/fake_gh.hpp"
#include "tests/support/fake_runner.hpp"
#include "tests/support/temp_repo.hpp"

using namespace vm;
using namespace vm::test;

TEST(ProviderTest, DetectsFromOriginAddresses) {
    struct Row {
        std::string address, provider, host, owner;
        Json pr_url;
    };
    // User, port and trailing .git endings are dropped, even two of them, as in tool.git.git. The
    // host keeps its letter case but is compared without regard to it. The owner is the first path
    // segment, so group/sub/proj belongs to "group" while the page keeps the full path. An unknown
    // host gets the plain repository page. Without a host or a path there is no page, which is
    // null and not an empty string.
    const Row rows[] = {
        {"git@github.com:acme/tool.git", "github", "github.com", "acme", "https://github.com/acme/tool/pulls"},
        {"https://github.com/acme/tool", "github", "github.com", "acme", "https://github.com/acme/tool/pulls"},
        {"https://GitHub.COM/acme/tool.git", "github", "GitHub.COM", "acme", "https://GitHub.COM/acme/tool/pulls"},
        {"ssh://deploy@gitlab.example.com:2222/group/sub/proj.git", "gitlab", "gitlab.example.com", "group",
         "https://gitlab.example.com/group/sub/proj/-/merge_requests"},
        {"https://me@bitbucket.org/team/repo.git", "bitbucket", "bitbucket.org", "team",
         "https://bitbucket.org/team/repo/pull-requests"},
        {"git@github.example.com:acme/tool.git", "other", "github.example.com", "acme", "https://github.example.com/acme/tool"},
        {"a@b@github.com:/acme/tool.git.git", "github", "github.com", "acme", "https://github.com/acme/tool/pulls"},
        {"git@github.com:solo", "github", "github.com", "solo", "https://github.com/solo/pulls"},
        {"ssh://github.com", "github", "github.com", "", nullptr},
        {"ssh://github.com:22", "github", "github.com", "", nullptr},
        {"https://github.com/", "github", "github.com", "", nullptr},
        {"/srv/git/tool.git", "other", "", "", nullptr},
        {"file:///srv/git/tool.git", "other", "", "srv", nullptr},
        {"", "none", "", "", nullptr},
    };
    for (const auto& r : rows) {
        const Json expected{{"provider", r.provider}, {"host", r.host}, {"owner", r.owner}, {"pr_url", r.pr_url}};
        EXPECT_EQ(detect_provider(r.address, "github.com").to_json(), expected) << r.address;
    }
}

TEST(ProviderTest, GithubHostIsASetting) {
    // Shows the default, so the variable must not be set in the environment the tests are started
    // from.
    EXPECT_EQ(github_host(), "github.com");
    ScopedEnv host("VELLUMORA_GITHUB_HOST", "GHE.example.com");
    EXPECT_EQ(github_host(), "GHE.example.com");
    FakeRunner git;
    // The setting is written GHE and the address ghe, and they still have to match.
    git.reply("git@ghe.example.com:acme/tool.git\n");
    EXPECT_EQ(repo_provider(git, "/r").provider, "github");
    // The setting replaces github.com and does not add to it, so the usual host now counts as
    // "other".
    git.reply("git@github.com:acme/tool.git\n");
    EXPECT_EQ(repo_provider(git, "/r").provider, "other");
}

TEST(ProviderTest, ReadsOriginReadOnlyAndNeverFails) {
    FakeRunner git;
    // Replies are used up in order, one per call: an address with blanks around it, git failing
    // for lack of an origin, and git not starting at all.
    git.reply("  https://github.com/acme/tool.git \n", "", 0)
        .reply("", "error: No such remote 'origin'\n", 2)
        .reply_error(GitError::spawn("the `git` executable was not found on your PATH."));
    EXPECT_EQ(repo_provider(git, "/r").owner, "acme");
    EXPECT_EQ(repo_provider(git, "/r").provider, "none");
    EXPECT_EQ(repo_provider(git, "/r").provider, "none");
    ASSERT_EQ(git.calls.size(), 3u);
    EXPECT_EQ(git.calls[0].repo, "/r");
    EXPECT_EQ(git.calls[0].args, (Argv{"remote", "get-url", "origin"}));
    // Looking up the provider must not count as a change to the repository.
    EXPECT_EQ(git.calls[0].mode, RunMode::ReadOnly);
}

TEST(ProviderTest, RealRepositoryWithAndWithoutOrigin) {
    // A new TempRepo has no origin, which gives the empty result until one is added below.
    TempRepo repo;
    ProcessRunner git;
    EXPECT_EQ(repo_provider(git, repo.str()).to_json(),
              (Json{{"provider", "none"}, {"host", ""}, {"owner", ""}, {"pr_url", nullptr}}));
    repo.git({"remote", "add", "origin", "git@github.com:acme/tool.git"});
    EXPECT_EQ(repo_provider(git, repo.str()).pr_url, "https://github.com/acme/tool/pulls");
}
