// The exact git invocations of every history command, one row per invocation sequence.
#include <gtest/gtest.h>

#include <functional>

#include "core/history/branch.hpp"
#include "core/history/log.hpp"
#include "core/history/ops.hpp"
#include "core/history/opstate.hpp"
#include "core/history/remote.hpp"
#include "core/history/search.hpp"
#include "core/history/stash.hpp"
#include "core/history/tag.hpp"
#include "tests/support/fake_runner.hpp"

namespace vm {
namespace {

using test::FakeRunner;
// For commands that only read. The expected arguments are those the command hands to the runner,
// so the common prefix that git_argv adds for this mode does not appear in the table.
constexpr auto R = RunMode::ReadOnly;
// For commands that change files, refs or configuration. fetch belongs here too, because it
// updates remote-tracking refs, and so does set_upstream, which writes branch settings.
constexpr auto W = RunMode::Writing;
// Expected only from search_commits. Other log queries, file_log among them, use the read-only
// mode.
constexpr auto S = RunMode::Search;
// Just a label that must reach the runner unchanged. The fake runner starts no git, so the folder
// need not exist.
const std::string repo = "/repo";
// Fields are parted by the byte 1F and commits end with 1E, because subjects and bodies may hold
// tabs, newlines and nearly anything else. The body comes last and may span several lines. %D
// prints full ref names only together with --decorate=full, which is why every log row carries
// both.
const std::string kLogFormat = "--pretty=format:%H\x1f%h\x1f%P\x1f%an\x1f%ae\x1f%at\x1f%D\x1f%s\x1f%b\x1e";
// The beginning of what git prints when a plain push is refused because the upstream branch has
// another name. push recognises this text on a failed run, asks for the current branch and pushes
// again with -u. It is English, so the recognition depends on git running in the C locale.
const char* const kMismatch =
    "fatal: The upstream branch of your current branch does not match\n"
    "the name of your current branch.  To push to the upstream branch\n";

// One expected git run. The mode is compared as well as the arguments, since it decides the prefix
// and the environment of the real run: a correct command in the wrong mode is still a failure.
struct Expected {
    // Order matters, and each element reaches git as one argument with no shell in between. The
    // search text " --all fix.* " is trimmed and joined to its option as "--grep=--all fix.*", so
    // it can neither act as an option nor split into two words.
    Argv args;
    RunMode mode;
};

// One command with the git runs it must cause. Results are thrown away in this table; texts and
// values are checked in the later tests.
struct Row {
    const char* name;
    // Takes the runner as a parameter, so that each row can be given a fake of its own.
    std::function<void(Runner&)> call;
    // Handed out in call order, and may be shorter than calls when the content of an answer does
    // not matter. For drop_commit they steer the path. "c2 c1" names the commit and its one
    // parent, the empty success says it is an ancestor of HEAD, and "0" says no merge lies above
    // it, so the rebase replays everything after c2 onto c1. "c1" alone has no parent and "m p1
    // p2" has two, so both stop after the first query.
    std::vector<GitOutput> replies;
    // An empty list means the command must refuse before git runs. That covers paths leaving the
    // repository such as "../x", revisions starting with a dash, unknown operations or reset
    // modes, and branch names like "+main", whose plus sign git would read as a forced update.
    std::vector<Expected> calls;
};

// Success with no output. For merge-base --is-ancestor, which answers through its exit code alone,
// this means yes, while exit code 1 means no.
const GitOutput ok{};
// A failed run with nothing on standard output. Some failures lead to a second question: when log
// exits with 128, rev-parse on HEAD tells a repository without commits from a real error, and when
// ahead_behind finds no upstream it counts the commits that no remote has.
GitOutput exit_with(int code, std::string err = {}) { return {"", std::move(err), code}; }

// User-supplied names are kept from acting as options in one of two ways. Where the command line
// has --end-of-options, a name such as "-x" is passed on as it is. Where it does not, as for
// checkout, cherry-pick, revert or diff-tree, a leading dash is refused and the matching
// "option-like" row expects no calls. Paths always follow "--", and the path search adds
// --literal-pathspecs so that "*" stands for itself. Unknown values are not treated alike: pull
// falls back to --no-rebase, while reset_to refuses.
const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        {"get_log HEAD", [](Runner& g) { (void)get_log(g, repo, 1000, false); }, {},
         {{{"log", "HEAD", "--date-order", "--max-count=1000", "--decorate=full", kLogFormat, "--"}, R}}},
        {"get_log all", [](Runner& g) { (void)get_log(g, repo, 0, true); }, {},
         {{{"log", "--all", "--date-order", "--max-count=0", "--decorate=full", kLogFormat, "--"}, R}}},
        {"get_log without HEAD", [](Runner& g) { (void)get_log(g, repo, 5, false); },
         {exit_with(128, "fatal: ambiguous argument 'HEAD': unknown revision"), exit_with(1)},
         {{{"log", "HEAD", "--date-order", "--max-count=5", "--decorate=full", kLogFormat, "--"}, R},
          {{"rev-parse", "--verify", "--quiet", "HEAD"}, R}}},
        {"get_log page", [](Runner& g) { (void)get_log(g, repo, 1000, true, 3000); }, {},
         {{{"log", "--all", "--date-order", "--max-count=1000", "--skip=3000", "--decorate=full", kLogFormat, "--"}, R}}},
        {"search message", [](Runner& g) { (void)search_commits(g, repo, " --all fix.* ", "message", false); }, {},
         {{{"log", "HEAD", "--date-order", "--max-count=500", "--regexp-ignore-case", "--fixed-strings",
            "--grep=--all fix.*", "--decorate=full", kLogFormat, "--"}, S}}},
        {"search author", [](Runner& g) { (void)search_commits(g, repo, "-Ada", "author", true); }, {},
         {{{"log", "--all", "--date-order", "--max-count=500", "--regexp-ignore-case", "--fixed-strings",
            "--author=-Ada", "--decorate=full", kLogFormat, "--"}, S}}},
        {"search path", [](Runner& g) { (void)search_commits(g, repo, "-p/*.c", "path", true); }, {},
         {{{"--literal-pathspecs", "log", "--all", "--date-order", "--max-count=500", "--decorate=full",
            kLogFormat, "--", "-p/*.c"}, S}}},
        {"search hash", [](Runner& g) { (void)search_commits(g, repo, "aBc123", "hash", true); }, {},
         {{{"log", "--no-walk", "--decorate=full", kLogFormat, "aBc123^{commit}", "--"}, S}}},
        {"search hash not hexadecimal", [](Runner& g) { (void)search_commits(g, repo, "--all", "hash", true); }, {}, {}},
        {"search hash too short", [](Runner& g) { (void)search_commits(g, repo, "abc", "hash", true); }, {}, {}},
        {"search path escaping", [](Runner& g) { (void)search_commits(g, repo, "../x", "path", true); }, {}, {}},
        {"search blank", [](Runner& g) { (void)search_commits(g, repo, "  ", "message", true); }, {}, {}},
        {"search unknown field", [](Runner& g) { (void)search_commits(g, repo, "x", "--grep", true); }, {}, {}},
        {"file_log", [](Runner& g) { (void)file_log(g, repo, "-p dir/a.txt", 200); }, {},
         {{{"log", "--follow", "--name-status", "-z", "--max-count=200", "--decorate=full", kLogFormat, "--", "-p dir/a.txt"}, R}}},
        {"file_log rejected path", [](Runner& g) { (void)file_log(g, repo, "../x", 200); }, {}, {}},
        {"unpushed_commits", [](Runner& g) { (void)unpushed_commits(g, repo); }, {},
         {{{"rev-list", "@{u}..HEAD"}, R}}},
        {"commit_files", [](Runner& g) { (void)commit_files(g, repo, "HEAD~1"); }, {},
         {{{"diff-tree", "--no-commit-id", "--name-status", "-r", "-z",
            "-M", "--root", "HEAD~1"}, R}}},
        {"commit_files option-like", [](Runner& g) { (void)commit_files(g, repo, "--output=/tmp/x"); }, {}, {}},

        {"list_branches", [](Runner& g) { (void)list_branches(g, repo); }, {},
         {{{"for-each-ref",
            "--format=%(refname)%09%(refname:short)%09%(objectname:short)%09%(upstream:short)%09%(upstream:track)%09%(committerdate:unix)",
            "refs/heads", "refs/remotes"}, R}}},
        {"ahead_behind", [](Runner& g) { (void)ahead_behind(g, repo); }, {},
         {{{"rev-list", "--left-right", "--count", "@{u}...HEAD"}, R}}},
        {"ahead_behind without upstream", [](Runner& g) { (void)ahead_behind(g, repo); }, {exit_with(128)},
         {{{"rev-list", "--left-right", "--count", "@{u}...HEAD"}, R},
          {{"rev-list", "--count", "HEAD", "--not", "--remotes"}, R}}},
        {"switch_branch", [](Runner& g) { (void)switch_branch(g, repo, "-x"); }, {}, {{{"switch", "--end-of-options", "-x"}, W}}},
        {"create_branch", [](Runner& g) { (void)create_branch(g, repo, "feature/x"); }, {}, {{{"switch", "-c", "feature/x"}, W}}},
        {"create_branch_at", [](Runner& g) { (void)create_branch_at(g, repo, "b", "--orphan"); }, {},
         {{{"switch", "-c", "b", "--end-of-options", "--orphan"}, W}}},
        {"switch_force", [](Runner& g) { (void)switch_force(g, repo, "main"); }, {},
         {{{"switch", "--force", "--end-of-options", "main"}, W}}},
        {"rename_branch", [](Runner& g) { (void)rename_branch(g, repo, "old", "new"); }, {},
         {{{"branch", "-m", "--end-of-options", "old", "new"}, W}}},
        {"delete_branch", [](Runner& g) { (void)delete_branch(g, repo, "b", false); }, {},
         {{{"branch", "-d", "--end-of-options", "b"}, W}}},
        {"delete_branch force", [](Runner& g) { (void)delete_branch(g, repo, "b", true); }, {},
         {{{"branch", "-D", "--end-of-options", "b"}, W}}},
        {"checkout_commit", [](Runner& g) { (void)checkout_commit(g, repo, "abc123"); }, {}, {{{"checkout", "abc123", "--"}, W}}},
        {"checkout_commit option-like", [](Runner& g) { (void)checkout_commit(g, repo, "--orphan=x"); }, {}, {}},

        {"list_tags", [](Runner& g) { (void)list_tags(g, repo); }, {},
         {{{"for-each-ref", "--sort=-creatordate", "--format=%(refname:short)%09%(objectname:short)%09%(subject)", "refs/tags"}, R}}},
        {"create_tag at", [](Runner& g) { (void)create_tag(g, repo, "v1", "HEAD~2"); }, {},
         {{{"tag", "--end-of-options", "v1", "HEAD~2"}, W}}},
        {"create_tag empty at", [](Runner& g) { (void)create_tag(g, repo, "v1", ""); }, {}, {{{"tag", "--end-of-options", "v1"}, W}}},
        {"create_tag no at", [](Runner& g) { (void)create_tag(g, repo, "v1", std::nullopt); }, {},
         {{{"tag", "--end-of-options", "v1"}, W}}},
        {"checkout_tag", [](Runner& g) { (void)checkout_tag(g, repo, "v1"); }, {}, {{{"checkout", "v1", "--"}, W}}},
        {"checkout_tag option-like", [](Runner& g) { (void)checkout_tag(g, repo, "-f"); }, {}, {}},
        {"delete_tag", [](Runner& g) { (void)delete_tag(g, repo, "v1"); }, {}, {{{"tag", "-d", "--end-of-options", "v1"}, W}}},

        {"list_stashes", [](Runner& g) { (void)list_stashes(g, repo); }, {},
         {{{"stash", "list", "-z", "--format=%gd\x1f%H\x1f%s"}, R}}},
        {"stash_push message", [](Runner& g) { (void)stash_push(g, repo, " wip "); }, {},
         {{{"stash", "push", "-m", " wip "}, W}}},
        {"stash_push blank message", [](Runner& g) { (void)stash_push(g, repo, "   "); }, {}, {{{"stash", "push"}, W}}},
        {"stash_push no message", [](Runner& g) { (void)stash_push(g, repo, std::nullopt); }, {}, {{{"stash", "push"}, W}}},
        {"stash_apply", [](Runner& g) { (void)stash_apply(g, repo, "stash@{1}"); }, {},
         {{{"stash", "apply", "--end-of-options", "stash@{1}"}, W}}},
        {"stash_pop", [](Runner& g) { (void)stash_pop(g, repo, "stash@{0}"); }, {},
         {{{"stash", "pop", "--end-of-options", "stash@{0}"}, W}}},
        {"stash_drop", [](Runner& g) { (void)stash_drop(g, repo, "stash@{0}"); }, {},
         {{{"stash", "drop", "--end-of-options", "stash@{0}"}, W}}},

        {"operation_state", [](Runner& g) { (void)operation_state(g, repo); }, {{"/nonexistent/.git\n", "", 0}},
         {{{"rev-parse", "--absolute-git-dir"}, R}}},
        {"continue merge", [](Runner& g) { (void)continue_operation(g, repo, "merge"); }, {}, {{{"merge", "--continue"}, W}}},
        {"continue cherry-pick", [](Runner& g) { (void)continue_operation(g, repo, "cherry-pick"); }, {},
         {{{"cherry-pick", "--continue"}, W}}},
        {"abort rebase", [](Runner& g) { (void)abort_operation(g, repo, "rebase"); }, {}, {{{"rebase", "--abort"}, W}}},
        {"abort cherry_pick", [](Runner& g) { (void)abort_operation(g, repo, "cherry_pick"); }, {},
         {{{"cherry-pick", "--abort"}, W}}},
        {"skip revert", [](Runner& g) { (void)skip_operation(g, repo, "revert"); }, {}, {{{"revert", "--skip"}, W}}},
        {"skip merge", [](Runner& g) { (void)skip_operation(g, repo, "merge"); }, {}, {}},
        {"continue unknown kind", [](Runner& g) { (void)continue_operation(g, repo, "bisect"); }, {}, {}},
        {"cherry_pick", [](Runner& g) { (void)cherry_pick(g, repo, "abc"); }, {}, {{{"cherry-pick", "abc"}, W}}},
        {"cherry_pick option-like", [](Runner& g) { (void)cherry_pick(g, repo, "--quit"); }, {}, {}},
        {"revert_commit", [](Runner& g) { (void)revert_commit(g, repo, "abc"); }, {}, {{{"revert", "--no-edit", "abc"}, W}}},
        {"merge_branch", [](Runner& g) { (void)merge_branch(g, repo, "feature"); }, {},
         {{{"merge", "--no-edit", "--end-of-options", "feature"}, W}}},
        {"rebase_onto", [](Runner& g) { (void)rebase_onto(g, repo, "origin/main"); }, {},
         {{{"rebase", "--end-of-options", "origin/main"}, W}}},
        {"reset soft", [](Runner& g) { (void)reset_to(g, repo, "abc", "soft"); }, {}, {{{"reset", "--soft", "abc", "--"}, W}}},
        {"reset mixed", [](Runner& g) { (void)reset_to(g, repo, "abc", "mixed"); }, {}, {{{"reset", "--mixed", "abc", "--"}, W}}},
        {"reset hard", [](Runner& g) { (void)reset_to(g, repo, "abc", "hard"); }, {}, {{{"reset", "--hard", "abc", "--"}, W}}},
        {"reset keep", [](Runner& g) { (void)reset_to(g, repo, "abc", "keep"); }, {}, {}},
        {"drop_commit", [](Runner& g) { (void)drop_commit(g, repo, "HEAD~1"); },
         {{"c2 c1\n", "", 0}, ok, {"0\n", "", 0}, ok},
         {{{"rev-list", "--parents", "-n", "1", "HEAD~1", "--"}, R},
          {{"merge-base", "--is-ancestor", "c2", "HEAD"}, R},
          {{"rev-list", "--count", "--merges", "c2..HEAD"}, R},
          {{"rebase", "--onto", "c1", "c2"}, W}}},
        {"drop_commit root", [](Runner& g) { (void)drop_commit(g, repo, "c1"); }, {{"c1\n", "", 0}},
         {{{"rev-list", "--parents", "-n", "1", "c1", "--"}, R}}},
        {"drop_commit merge", [](Runner& g) { (void)drop_commit(g, repo, "m"); }, {{"m p1 p2\n", "", 0}},
         {{{"rev-list", "--parents", "-n", "1", "m", "--"}, R}}},
        {"drop_commit off branch", [](Runner& g) { (void)drop_commit(g, repo, "x"); }, {{"c2 c1\n", "", 0}, exit_with(1)},
         {{{"rev-list", "--parents", "-n", "1", "x", "--"}, R}, {{"merge-base", "--is-ancestor", "c2", "HEAD"}, R}}},
        {"drop_commit below a merge", [](Runner& g) { (void)drop_commit(g, repo, "x"); },
         {{"c2 c1\n", "", 0}, ok, {"1\n", "", 0}},
         {{{"rev-list", "--parents", "-n", "1", "x", "--"}, R},
          {{"merge-base", "--is-ancestor", "c2", "HEAD"}, R},
          {{"rev-list", "--count", "--merges", "c2..HEAD"}, R}}},

        {"fetch", [](Runner& g) { (void)fetch(g, repo); }, {}, {{{"fetch", "--prune"}, W}}},
        {"pull ff", [](Runner& g) { (void)pull(g, repo, "ff", false); }, {}, {{{"pull", "--no-rebase"}, W}}},
        {"pull unknown mode", [](Runner& g) { (void)pull(g, repo, "octopus", false); }, {}, {{{"pull", "--no-rebase"}, W}}},
        {"pull ff-only", [](Runner& g) { (void)pull(g, repo, "ff-only", false); }, {}, {{{"pull", "--ff-only"}, W}}},
        {"pull rebase autostash", [](Runner& g) { (void)pull(g, repo, "rebase", true); }, {},
         {{{"pull", "--rebase", "--autostash"}, W}}},
        {"pull ff autostash", [](Runner& g) { (void)pull(g, repo, "ff", true); }, {}, {{{"pull", "--no-rebase", "--autostash"}, W}}},
        {"push", [](Runner& g) { (void)push(g, repo, false, std::nullopt, std::nullopt); }, {}, {{{"push"}, W}}},
        {"push set upstream default remote", [](Runner& g) { (void)push(g, repo, true, std::nullopt, "topic"); }, {},
         {{{"push", "-u", "--end-of-options", "origin", "topic"}, W}}},
        {"push set upstream", [](Runner& g) { (void)push(g, repo, true, "-up", "topic"); }, {},
         {{{"push", "-u", "--end-of-options", "-up", "topic"}, W}}},
        {"push set upstream without branch", [](Runner& g) { (void)push(g, repo, true, "origin", std::nullopt); }, {}, {}},
        {"push upstream repair", [](Runner& g) { (void)push(g, repo, false, "up", std::nullopt); },
         {exit_with(128, kMismatch), {"topic\n", "", 0}, ok},
         {{{"push"}, W}, {{"symbolic-ref", "--quiet", "--short", "HEAD"}, R}, {{"push", "-u", "--end-of-options", "up", "topic"}, W}}},
        {"push repair on detached HEAD", [](Runner& g) { (void)push(g, repo, false, std::nullopt, std::nullopt); },
         {exit_with(128, kMismatch), exit_with(1)},
         {{{"push"}, W}, {{"symbolic-ref", "--quiet", "--short", "HEAD"}, R}}},
        {"push forcing name", [](Runner& g) { (void)push(g, repo, true, std::nullopt, "+main"); }, {}, {}},
        {"push_branch", [](Runner& g) { (void)push_branch(g, repo, "origin", "feature/x"); }, {},
         {{{"push", "--end-of-options", "origin", "feature/x"}, W}}},
        {"update_branch", [](Runner& g) { (void)update_branch(g, repo, "origin", "feature"); }, {},
         {{{"fetch", "--end-of-options", "origin", "feature:feature"}, W}}},
        {"update_branch forcing name", [](Runner& g) { (void)update_branch(g, repo, "origin", "+main"); }, {}, {}},
        {"set_upstream", [](Runner& g) { (void)set_upstream(g, repo, "topic", "origin/topic"); }, {},
         {{{"branch", "--set-upstream-to=origin/topic", "--end-of-options", "topic"}, W}}},
    };
    // When adding a command, give it a row for each form of its arguments and one for each
    // refusal. The test walks the whole table, so nothing else needs to be registered.
    return table;
}

TEST(HistoryArgv, EveryInvocation) {
    for (const auto& row : rows()) {
        // Puts the row's name into every failure reported below, which would otherwise show only
        // the line in this shared loop.
        SCOPED_TRACE(row.name);
        // A new fake for each row, so that unused replies and recorded calls cannot carry over
        // into the next one.
        FakeRunner git;
        // All replies must be queued before the command runs, because a command may start several
        // runs in a row and decide on each answer.
        for (const auto& r : row.replies) git.reply(r.out, r.err, r.code);
        row.call(git);
        // This must be an ASSERT: the loop below indexes both lists by the expected count, and a
        // command that made fewer calls would be read past its end. A wrong count therefore ends
        // the test, and later rows are not tried.
        ASSERT_EQ(git.calls.size(), row.calls.size());
        for (std::size_t i = 0; i < row.calls.size(); ++i) {
            // Follow-up queries must go to the same repository as the first run, so this is
            // checked for every call.
            EXPECT_EQ(git.calls[i].repo, repo);
            EXPECT_EQ(git.calls[i].args, row.calls[i].args) << "call " << i;
            EXPECT_EQ(git.calls[i].mode, row.calls[i].mode) << "call " << i;
        }
    }
}

// The refusals made before git runs, with their texts.
TEST(HistoryArgv, RefusalsBeforeGit) {
    // One fake serves all the refusals, so a single look at its calls further down covers them
    // together.
    FakeRunner git;
    // Generic, because the commands return different value types. An unexpected success becomes
    // "(succeeded)", which equals none of the expected texts, so it shows up as a plain mismatch
    // instead of an access to an error that is not there.
    auto message = [](const auto& r) { return r ? std::string("(succeeded)") : r.error().message(); };
    EXPECT_EQ(message(continue_operation(git, repo, "bisect")),
              "Could not parse git output: not an operation that can be resumed: bisect");
    // Of the operations that can be resumed, merge is the one refused here: it has no series of
    // commits to move along, unlike revert, whose --skip is in the table.
    EXPECT_EQ(message(skip_operation(git, repo, "merge")),
              "Could not parse git output: A merge has nothing to skip — resolve the conflicts and continue, or abort it.");
    // The mode becomes part of an option, as in --soft, so only known words may get through.
    // "keep" is a real mode of git reset but is not offered here.
    EXPECT_EQ(message(reset_to(git, repo, "HEAD", "keep")), "Could not parse git output: invalid reset mode: keep");
    // Only the branch is required. A missing remote falls back to "origin", as the table shows.
    EXPECT_EQ(message(push(git, repo, true, std::nullopt, std::nullopt)),
              "Could not parse git output: a branch name is required to set upstream");
    // --quit is a real option of cherry-pick, so passing it on would end an operation in progress
    // instead of picking a commit.
    EXPECT_EQ(message(cherry_pick(git, repo, "--quit")),
              "Could not parse git output: a revision must not begin with \"-\": --quit");
    EXPECT_EQ(message(search_commits(git, repo, "x", "--grep", true)), "Could not parse git output: unknown search field: --grep");
    // Must come before the drop_commit check, which does need one query.
    EXPECT_TRUE(git.calls.empty());
    // rev-list --parents prints the commit followed by its parents, so a line with a single name
    // means there is nothing to rebase onto.
    git.reply("root\n");
    EXPECT_EQ(message(drop_commit(git, repo, "root")),
              "Could not parse git output: This is the first commit in the repository, so there is no earlier state "
              "to drop it onto.");
}

// Git writes much of its news to standard error even when it succeeds, so the returned text must
// draw on both streams.
TEST(HistoryArgv, RepliesCarryWhatTheUserMustSee) {
    FakeRunner git;
    // Each carriage return makes a terminal start the line again, and ESC [K clears what is left
    // of it. Only the text that would remain visible is kept, so "Rebasing (1/1)" disappears.
    git.reply("", "Rebasing (1/1)\r\r\x1b[KSuccessfully rebased and updated refs/heads/topic.\n");
    EXPECT_EQ(rebase_onto(git, repo, "main").value(), "Successfully rebased and updated refs/heads/topic.");

    // The run succeeds, yet the warning about the stash is only on standard error. It is joined
    // after standard output, and the final newline is dropped.
    git.reply("Updating a..b\nFast-forward\n a | 1 +\n",
              "Created autostash: 1234567\nApplying autostash resulted in conflicts.\nYour changes are safe in the stash.\n");
    EXPECT_EQ(pull(git, repo, "ff", true).value(),
              "Updating a..b\nFast-forward\n a | 1 +\nCreated autostash: 1234567\nApplying autostash resulted in "
              "conflicts.\nYour changes are safe in the stash.");

    // With standard output empty, the text begins directly with standard error and no blank line
    // in front. The indentation of the second line is kept.
    git.reply("", "From ../remote\n   a..b  main -> origin/main\n");
    EXPECT_EQ(fetch(git, repo).value(), "From ../remote\n   a..b  main -> origin/main");

    // The exit code 1 alone does not say why the push failed; the kind has to come from the words
    // in git's message.
    git.reply("", " ! [rejected]        main -> main (non-fast-forward)\nerror: failed to push some refs\n", 1);
    auto refused = push(git, repo, false, std::nullopt, std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ErrorKind::NotFastForward);
    // An explanation comes first, then a blank line and git's own words, trimmed at both ends, so
    // the space before "!" is gone. Comparing only the end leaves the wording of the explanation
    // free.
    EXPECT_TRUE(refused.error().message().ends_with("\n\n! [rejected]        main -> main (non-fast-forward)\n"
                                                    "error: failed to push some refs"));

    // reply returns the runner, so the three answers can be chained in the order push asks for
    // them: the refused push, the current branch, and the second push with -u.
    git.reply("", kMismatch, 128).reply("topic\n").reply("", "To ../remote\n * [new branch]      topic -> topic\n");
    // The repaired push counts as a plain success. Its text comes from the second push alone, and
    // the first refusal is not shown.
    EXPECT_EQ(push(git, repo, false, std::nullopt, std::nullopt).value(),
              "To ../remote\n * [new branch]      topic -> topic");
}

} // namespace
} // namespace vm
