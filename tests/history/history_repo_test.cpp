// History commands against real git in temporary repositories; bare repositories stand in for
// remotes.
#include <gtest/gtest.h>

#include <memory>

#include "core/git/text.hpp"
#include "core/history/branch.hpp"
#include "core/history/log.hpp"
#include "core/history/ops.hpp"
#include "core/history/opstate.hpp"
#include "core/history/remote.hpp"
#include "core/history/search.hpp"
#include "core/history/stash.hpp"
#include "core/history/tag.hpp"
#include "tests/support/temp_repo.hpp"

namespace vm {
namespace {

using test::TempDir;
using test::TempRepo;

// Resolves a revision to its full object name. The trim removes git's trailing newline, so the
// result compares equal to the hashes in a log or returned by commit_file.
std::string rev(const TempRepo& r, const std::string& what = "HEAD") {
    return std::string(trim(r.git({"rev-parse", "--verify", "-q", what})));
}

// A run expected to fail: git's exit status is not an exception here.
int exit_code(const TempRepo& r, const Argv& args) {
    // ReadOnly suits the queries made here, such as rev-parse. The -2 stands for a run that gave
    // no result at all, so a check for 0 or 1 cannot mistake it for git's own answer.
    ProcessRunner git;
    auto run = git.run_git(r.str(), args, RunMode::ReadOnly);
    return run ? run->code : -2;
}

// With --quiet, symbolic-ref exits 1 without a message when HEAD points straight at a commit, and
// that becomes "(detached)". A run that yields no result gives the same text.
std::string current_branch(const TempRepo& r) {
    ProcessRunner git;
    auto run = git.run_git(r.str(), {"symbolic-ref", "--quiet", "--short", "HEAD"}, RunMode::ReadOnly);
    return run && run->code == 0 ? std::string(trim(run->out)) : "(detached)";
}

// Makes text checks usable on either outcome: an unexpected success yields "(succeeded)", so a
// contains() on git's wording fails and prints that instead of reading an error that is not there.
template <class T>
std::string error_message(const Result<T>& r) {
    return r ? "(succeeded)" : r.error().message();
}

// An unexpected success is recorded by the EXPECT before the fallback is returned. That matters
// for callers comparing with ErrorKind::Git, since the fallback would otherwise let them pass.
template <class T>
ErrorKind error_kind(const Result<T>& r) {
    EXPECT_FALSE(r) << "expected a failure";
    return r ? ErrorKind::Git : r.error().kind;
}

// A repository whose main is pushed to a bare remote as its upstream.
struct Synced {
    TempRepo remote{TempRepo::Kind::Bare};
    TempRepo work;
    Synced() {
        // Six lines give rename detection enough to work with: a test that later renames the file
        // and adds a seventh line still leaves it similar enough for git to pair the two names.
        work.commit_file("a.txt", "one\ntwo\nthree\nfour\nfive\nsix\n", "Root commit");
        work.git({"remote", "add", "origin", remote.str()});
        // The -u records origin/main as main's upstream, which the ahead/behind, unpushed, pull
        // and plain push checks depend on.
        work.git({"push", "-q", "-u", "origin", "main"});
    }
    // Another clone of the remote, for changes that arrive from elsewhere.
    std::unique_ptr<TempRepo> clone() const {
        // Starts from a repository without commits, so the hard reset puts its main directly on
        // origin/main with no history of its own. The upstream is set last, once both main and
        // origin/main exist.
        auto r = std::make_unique<TempRepo>();
        r->git({"remote", "add", "origin", remote.str()});
        r->git({"fetch", "-q", "origin"});
        r->git({"reset", "-q", "--hard", "origin/main"});
        r->git({"branch", "-q", "-u", "origin/main"});
        return r;
    }
};

// GoogleTest builds a new fixture object for each test, so no test sees another's runner or, in
// the derived fixture, its repositories.
class HistoryRepo : public ::testing::Test {
protected:
    ProcessRunner git;
};

// Builds root, then "Feature work" on feature/x beside "Main work" on main, then their merge, then
// the rename: five commits in all. The later counts and parent checks follow from this shape.
TEST_F(HistoryRepo, LogGraphDecorationsAndCommitFiles) {
    Synced s;
    auto& w = s.work;
    auto root = rev(w);
    // Creates the symbolic ref origin/HEAD, which points at the same commit as origin/main.
    // Without it the check for a single label on the root commit would prove nothing.
    w.git({"remote", "set-head", "origin", "main"});
    w.git({"switch", "-q", "-c", "feature/x"});
    auto side = w.commit_file("f.txt", "f\n", "Feature work");
    w.git({"switch", "-q", "main"});
    auto main_work = w.commit_file("m.txt", "m\n", "Main work\n\nWhy it matters.\n\n");
    // Both lines have a commit of their own, so git makes a real merge commit rather than a
    // fast-forward. --no-edit keeps it from opening an editor.
    w.git({"merge", "-q", "--no-edit", "feature/x"});
    auto merge = rev(w);
    w.git({"tag", "stable"});
    // The move is only staged here. The commit_file call that follows rewrites b.txt with one more
    // line and commits both, so the commit is a rename with an edit.
    w.git({"mv", "a.txt", "b.txt"});
    auto renamed = w.commit_file("b.txt", "one\ntwo\nthree\nfour\nfive\nsix\nseven\n", "Rename a to b");

    auto log = get_log(git, w.str(), 1000, true);
    ASSERT_TRUE(log) << error_message(log);
    ASSERT_EQ(log->size(), 5u);
    const auto& newest = log->front();
    EXPECT_EQ(newest.hash, renamed);
    EXPECT_EQ(newest.parents, std::vector<std::string>{merge});
    // HEAD and main share this commit but make one label: the checked-out branch gets kind "head"
    // instead of a separate HEAD entry.
    ASSERT_EQ(newest.refs.size(), 1u);
    EXPECT_EQ(newest.refs[0].to_json(), Json::parse(R"({"name": "main", "kind": "head"})"));
    // A missing hash records a failure and returns an empty Commit, on which refs.at(0) throws
    // instead of reading out of bounds.
    auto find = [&](const std::string& hash) {
        for (const auto& c : *log)
            if (c.hash == hash) return c;
        ADD_FAILURE() << "missing " << hash;
        return Commit{};
    };
    auto m = find(merge);
    // Order matters: the first parent is the line that was merged into, the second is the merged
    // branch.
    EXPECT_EQ(m.parents, (std::vector<std::string>{main_work, side}));
    EXPECT_EQ(m.refs.at(0).to_json(), Json::parse(R"({"name": "stable", "kind": "tag"})"));
    EXPECT_EQ(find(side).refs.at(0).to_json(), Json::parse(R"({"name": "feature/x", "kind": "local"})"));
    auto r = find(root);
    EXPECT_TRUE(r.parents.empty());
    ASSERT_EQ(r.refs.size(), 1u); // origin/HEAD makes no label
    EXPECT_EQ(r.refs[0].to_json(), Json::parse(R"({"name": "origin/main", "kind": "remote"})"));
    EXPECT_EQ(find(main_work).body, "Why it matters.");
    EXPECT_EQ(r.author_name, "Test User");
    EXPECT_GT(r.author_time, 1600000000);

    // A limit of 0 means no commits, not an unlimited log.
    EXPECT_TRUE(get_log(git, w.str(), 0, false)->empty());
    EXPECT_EQ(get_log(git, w.str(), 2, false)->size(), 2u);

    auto files = commit_files(git, w.str(), renamed);
    ASSERT_TRUE(files) << error_message(files);
    ASSERT_EQ(files->size(), 1u);
    EXPECT_EQ(files->at(0).to_json(), Json::parse(R"({"path": "b.txt", "status": "R", "orig_path": "a.txt"})"));
    // The root commit has no parent to compare with, yet its files must still be listed, as added.
    auto first = commit_files(git, w.str(), root);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->size(), 1u);
    EXPECT_EQ(first->at(0).to_json(), Json::parse(R"({"path": "a.txt", "status": "A", "orig_path": null})"));

    auto history = file_log(git, w.str(), "b.txt", 200);
    ASSERT_TRUE(history);
    ASSERT_EQ(history->size(), 2u); // followed across the rename
    EXPECT_EQ(history->at(1).hash, root);
    EXPECT_EQ(history->at(0).path, "b.txt");
    EXPECT_EQ(history->at(1).path, "a.txt"); // the name the file had before the rename
    EXPECT_EQ(history->at(0).orig_path, "a.txt"); // the commit that renamed it
    EXPECT_EQ(history->at(1).orig_path, std::nullopt);
    // An absolute path outside the repository is refused as a Parse error rather than giving an
    // empty history.
    EXPECT_EQ(error_kind(file_log(git, w.str(), "/etc/hosts", 200)), ErrorKind::Parse);

    auto unpushed = unpushed_commits(git, w.str());
    ASSERT_TRUE(unpushed);
    // The rename, the merge and the commit from each side are missing from the remote. The root
    // was pushed by Synced, so it does not count.
    EXPECT_EQ(unpushed->size(), 4u);
    EXPECT_EQ(unpushed->front(), renamed);

    // A worktree file named HEAD does not make the log ambiguous.
    w.write("HEAD", "not a revision\n");
    EXPECT_TRUE(get_log(git, w.str(), 1, false));

    ASSERT_TRUE(checkout_commit(git, w.str(), side));
    auto detached = get_log(git, w.str(), 1, false);
    ASSERT_TRUE(detached);
    // feature/x points at this commit too, but with a detached HEAD the label named HEAD has to
    // come first.
    EXPECT_EQ(detached->at(0).refs.at(0).to_json(), Json::parse(R"({"name": "HEAD", "kind": "head"})"));
}

// HEAD here names a branch that does not exist yet, a state in which many git commands fail. The
// history functions must answer with empty results, while a folder outside any repository stays an
// error.
TEST_F(HistoryRepo, RepositoryWithoutCommits) {
    TempRepo fresh;
    auto log = get_log(git, fresh.str(), 1000, false);
    ASSERT_TRUE(log) << error_message(log);
    EXPECT_TRUE(log->empty());
    EXPECT_TRUE(get_log(git, fresh.str(), 1000, true)->empty());
    EXPECT_EQ(ahead_behind(git, fresh.str())->to_json(), Json::parse(R"({"ahead": 0, "behind": 0, "has_upstream": false})"));
    EXPECT_TRUE(unpushed_commits(git, fresh.str())->empty());
    // value() unwraps the Result and leaves the optional state to be tested. A failed call
    // therefore throws here instead of passing as "no operation".
    EXPECT_FALSE(operation_state(git, fresh.str()).value());

    TempDir outside;
    EXPECT_EQ(error_kind(get_log(git, outside.str(), 10, false)), ErrorKind::NotARepo);
}

// Five commits, one of them only on side. The guide commit carries everything the searches look
// for: another author, a new folder, a rename of a.txt, and a body with "Zebra" and "--all".
TEST_F(HistoryRepo, LogPagesAndCommitSearch) {
    TempRepo w;
    w.commit_file("a.txt", "1\n", "Root commit");
    w.git({"switch", "-q", "-c", "side"});
    auto side = w.commit_file("side.txt", "s\n", "Side work");
    w.git({"switch", "-q", "main"});
    w.git({"-c", "user.name=Ada Lovelace", "-c", "user.email=ada@example.org", "mv", "a.txt", "a2.txt"});
    w.write("docs/guide.md", "g\n");
    w.git({"add", "."});
    // --author sets the author, while the -c settings supply the committer, so both identities on
    // this commit differ from the default one.
    w.git({"-c", "user.name=Ada Lovelace", "-c", "user.email=ada@example.org", "commit", "-q", "--author",
           "Ada Lovelace <ada@example.org>", "-m", "Write the guide\n\nMentions the Zebra format --all."});
    auto guide = rev(w);
    w.commit_file("b.txt", "b\n", "Add b");
    w.commit_file("c.txt", "c\n", "Add c");

    // Pages read with skip join up to the log read at once.
    auto whole = get_log(git, w.str(), 100, true);
    ASSERT_TRUE(whole) << error_message(whole);
    ASSERT_EQ(whole->size(), 5u);
    std::vector<std::string> paged;
    // Skips of 0, 2 and 4 with a limit of 2 give pages of 2, 2 and 1 commits. Together they must
    // match the whole log in order, with no commit repeated or lost at a page edge.
    for (std::uint32_t skip = 0; skip < 6; skip += 2) {
        auto page = get_log(git, w.str(), 2, true, skip);
        ASSERT_TRUE(page) << error_message(page);
        for (const auto& c : *page) paged.push_back(c.hash);
    }
    std::vector<std::string> expected;
    for (const auto& c : *whole) expected.push_back(c.hash);
    EXPECT_EQ(paged, expected);

    // A failed search is recorded before the empty list is returned, so it cannot pass for one of
    // the searches expected to find nothing.
    auto hashes = [&](const std::string& query, const std::string& field, bool all) {
        auto found = search_commits(git, w.str(), query, field, all);
        EXPECT_TRUE(found) << error_message(found);
        std::vector<std::string> out;
        if (found)
            for (const auto& c : *found) out.push_back(c.hash);
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(hashes("zebra", "message", false), V{guide});             // in the body, any case
    EXPECT_EQ(hashes("--all", "message", false), V{guide});             // an option-like text is only text
    EXPECT_EQ(hashes("the [guide", "message", false), V{});             // not a pattern, so no error either
    EXPECT_EQ(hashes("ADA@example", "author", false), V{guide});
    EXPECT_EQ(hashes("docs", "path", false), V{guide});                 // a folder the commit touched
    EXPECT_EQ(hashes("a.txt", "path", false).size(), 2u);               // the root and the rename
    EXPECT_EQ(hashes("side.txt", "path", false), V{});                  // not in HEAD's history
    EXPECT_EQ(hashes("side.txt", "path", true), V{side});
    EXPECT_EQ(hashes(guide.substr(0, 10), "hash", false), V{guide});
    // A well-formed hash that matches no commit is an empty result, not an error. The same holds
    // for the option-like text after it.
    EXPECT_EQ(hashes("0000000", "hash", false), V{});
    EXPECT_EQ(hashes("-q", "hash", false), V{});

    TempRepo fresh;
    EXPECT_EQ(search_commits(git, fresh.str(), "x", "message", false).value().size(), 0u);
}

TEST_F(HistoryRepo, BranchesListSwitchRenameDelete) {
    Synced s;
    auto& w = s.work;
    auto root = rev(w);
    w.git({"remote", "set-head", "origin", "main"});

    auto branches = list_branches(git, w.str());
    ASSERT_TRUE(branches);
    ASSERT_EQ(branches->size(), 2u); // origin/HEAD is not listed
    auto main_info = branches->at(0).to_json();
    // The commit time changes with each run, so it is removed before the exact comparison.
    main_info.erase("committed");
    // The listing carries a seven-character object name, and track is null because main is level
    // with its upstream.
    EXPECT_EQ(main_info, Json::parse(R"({"name": "main", "oid": ")" + root.substr(0, 7) +
                                     R"(", "upstream": "origin/main", "track": null, "is_remote": false})"));
    EXPECT_EQ(branches->at(1).name, "origin/main");
    EXPECT_TRUE(branches->at(1).is_remote);
    EXPECT_GT(branches->at(1).committed, 1600000000);

    EXPECT_EQ(ahead_behind(git, w.str())->to_json(), Json::parse(R"({"ahead": 0, "behind": 0, "has_upstream": true})"));
    w.commit_file("b.txt", "b\n", "Local work");
    EXPECT_EQ(ahead_behind(git, w.str())->to_json(), Json::parse(R"({"ahead": 1, "behind": 0, "has_upstream": true})"));

    ASSERT_TRUE(create_branch(git, w.str(), "topic"));
    EXPECT_EQ(current_branch(w), "topic");
    w.commit_file("t.txt", "t\n", "Topic work");
    // topic has no upstream, yet the count is 2 rather than 0: "Local work" and "Topic work" are
    // both missing from the remote.
    EXPECT_EQ(ahead_behind(git, w.str())->to_json(), Json::parse(R"({"ahead": 2, "behind": 0, "has_upstream": false})"));
    // Creating a branch at a commit also switches to it, which is why HEAD is now the root. The
    // rename below thus acts on the checked-out branch, and HEAD must follow the new name.
    ASSERT_TRUE(create_branch_at(git, w.str(), "old", root));
    EXPECT_EQ(rev(w), root);
    ASSERT_TRUE(rename_branch(git, w.str(), "old", "older"));
    EXPECT_EQ(current_branch(w), "older");
    ASSERT_TRUE(switch_branch(git, w.str(), "main"));

    // topic holds a commit that main lacks, so git refuses the plain delete. The last argument set
    // to true forces it.
    auto refused = delete_branch(git, w.str(), "topic", false);
    EXPECT_TRUE(error_message(refused).contains("not fully merged")) << error_message(refused);
    ASSERT_TRUE(delete_branch(git, w.str(), "topic", true));
    EXPECT_EQ(exit_code(w, {"rev-parse", "--verify", "-q", "topic"}), 1);

    // A switch blocked by local changes carries git's file list line by line.
    w.write("b.txt", "changed\n");
    // b.txt is tracked on main but absent from the root commit that older points to, so the switch
    // would have to delete the edited file. The forced switch below discards the edit.
    auto blocked = switch_branch(git, w.str(), "older");
    EXPECT_TRUE(error_message(blocked).contains("overwritten by checkout:\n\tb.txt\n")) << error_message(blocked);
    EXPECT_EQ(current_branch(w), "main");
    ASSERT_TRUE(switch_force(git, w.str(), "older"));
    EXPECT_EQ(current_branch(w), "older");

    // Names that look like options reach git as names.
    EXPECT_FALSE(switch_branch(git, w.str(), "--detach"));
    EXPECT_FALSE(create_branch_at(git, w.str(), "x", "--orphan"));
    EXPECT_FALSE(create_branch(git, w.str(), "-f"));
    EXPECT_EQ(current_branch(w), "older");
    // The refused call must not leave a half-made branch x behind.
    EXPECT_EQ(exit_code(w, {"rev-parse", "--verify", "-q", "x"}), 1);
}

TEST_F(HistoryRepo, TagsCreateListCheckoutDelete) {
    TempRepo w;
    auto first = w.commit_file("a.txt", "a\n", "First");
    auto second = w.commit_file("src/b.txt", "b\n", "Second");
    ASSERT_TRUE(create_tag(git, w.str(), "light", std::nullopt));
    ASSERT_TRUE(create_tag(git, w.str(), "older", first));
    // An annotated tag has a message of its own, and that is the subject listed. A lightweight tag
    // shows the subject of its commit instead, as "older" does with "First".
    w.git({"tag", "-a", "release", "-m", "Release notes"});
    EXPECT_EQ(rev(w, "light"), second);
    EXPECT_EQ(rev(w, "older"), first);

    auto tags = list_tags(git, w.str());
    ASSERT_TRUE(tags);
    ASSERT_EQ(tags->size(), 3u);
    // Tags are looked up by name because no listing order is assumed. The size check above ensures
    // that the loop has three entries to visit.
    for (const auto& t : *tags) {
        if (t.name == "release") EXPECT_EQ(t.subject, "Release notes");
        if (t.name == "older") EXPECT_EQ(t.to_json(), Json::parse(R"({"name": "older", "oid": ")" + first.substr(0, 7) +
                                                                  R"(", "subject": "First"})"));
    }
    EXPECT_TRUE(error_message(create_tag(git, w.str(), "light", std::nullopt)).contains("already exists"));
    EXPECT_FALSE(create_tag(git, w.str(), "-f", std::nullopt));

    // A name that is no tag but a folder with local changes is refused, and the changes stay.
    w.write("src/b.txt", "local edit\n");
    // A plain git checkout given "src" would take it as a path and restore the folder, losing the
    // edit. The read below shows that this did not happen.
    EXPECT_FALSE(checkout_tag(git, w.str(), "src"));
    EXPECT_EQ(w.read("src/b.txt"), "local edit\n");
    EXPECT_EQ(error_kind(checkout_tag(git, w.str(), "-f")), ErrorKind::Parse);
    // Undoes the edit first, because the commit tagged "older" has no src/b.txt and git would
    // refuse to remove a changed file.
    w.git({"checkout", "-q", "--", "src/b.txt"});

    ASSERT_TRUE(checkout_tag(git, w.str(), "older"));
    EXPECT_EQ(current_branch(w), "(detached)");
    EXPECT_EQ(rev(w), first);
    ASSERT_TRUE(delete_tag(git, w.str(), "older"));
    EXPECT_EQ(list_tags(git, w.str())->size(), 2u);
}

// Leaves two stashes of the same file, "one" and then "two", so that contents show which entry
// each later call used. Entry numbers count from the newest.
TEST_F(HistoryRepo, StashPushApplyPopDrop) {
    TempRepo w;
    w.commit_file("a.txt", "a\n", "First");
    w.write("a.txt", "one\n");
    // A message of blanks counts as none, so git writes its own "WIP on main:" text, as checked on
    // the older entry below.
    ASSERT_TRUE(stash_push(git, w.str(), "   "));
    w.write("a.txt", "two\n");
    ASSERT_TRUE(stash_push(git, w.str(), "second try"));
    EXPECT_EQ(w.read("a.txt"), "a\n");

    auto stashes = list_stashes(git, w.str());
    ASSERT_TRUE(stashes);
    ASSERT_EQ(stashes->size(), 2u);
    EXPECT_EQ(stashes->at(0).id, "stash@{0}");
    EXPECT_EQ(stashes->at(0).message, "On main: second try");
    EXPECT_TRUE(stashes->at(1).message.starts_with("WIP on main:"));
    EXPECT_EQ(stashes->at(1).hash, rev(w, "stash@{1}"));

    // Applying keeps the entry in the list, so stash@{0} still means "two" in the pop that
    // follows.
    ASSERT_TRUE(stash_apply(git, w.str(), "stash@{1}"));
    EXPECT_EQ(w.read("a.txt"), "one\n");
    // a.txt now holds the uncommitted "one", so git refuses to overwrite it. A failed pop keeps
    // its entry, which lets the same pop succeed after the reset.
    auto blocked = stash_pop(git, w.str(), "stash@{0}");
    EXPECT_TRUE(error_message(blocked).contains("would be overwritten by merge:\n\ta.txt\n")) << error_message(blocked);
    w.git({"reset", "-q", "--hard"});
    ASSERT_TRUE(stash_pop(git, w.str(), "stash@{0}"));
    EXPECT_EQ(w.read("a.txt"), "two\n");
    // The pop removed the newest entry, so the "one" stash has moved from stash@{1} to stash@{0}.
    ASSERT_TRUE(stash_drop(git, w.str(), "stash@{0}"));
    EXPECT_TRUE(list_stashes(git, w.str())->empty());
    EXPECT_FALSE(stash_drop(git, w.str(), "--quiet"));
}

// main and side change the same line of c.txt.
struct Diverged {
    TempRepo w;
    // The commit where side and main part, kept so that a test can start a further branch below
    // the conflict.
    std::string base;
    // side gets two commits: the first clashes with main over c.txt, the second only adds s.txt
    // and applies without conflict. The step counts and skip results in the rebase test rest on
    // that order. The repository is left on main.
    Diverged() {
        base = w.commit_file("c.txt", "base\n", "Base");
        w.git({"switch", "-q", "-c", "side"});
        w.commit_file("c.txt", "side\n", "Side change");
        w.commit_file("s.txt", "s\n", "Side addition");
        w.git({"switch", "-q", "main"});
        w.commit_file("c.txt", "main\n", "Main change");
    }
    // Replaces the conflict markers and stages the file, which is how git learns that a conflict
    // is settled. It commits nothing; that is left to continue_operation.
    void resolve() const {
        w.write("c.txt", "resolved\n");
        w.git({"add", "c.txt"});
    }
};

TEST_F(HistoryRepo, MergeConflictStateAbortAndContinue) {
    Diverged d;
    auto& w = d.w;
    auto merged = merge_branch(git, w.str(), "side");
    ASSERT_EQ(error_kind(merged), ErrorKind::Conflict);
    EXPECT_TRUE(error_message(merged).contains("\n\nCONFLICT (content): Merge conflict in c.txt"));
    EXPECT_EQ(operation_state(git, w.str()).value()->to_json(),
              Json::parse(R"({"kind": "merge", "branch": null, "step": null, "total": null, "can_skip": false})"));
    // can_skip is false for a merge, since it has no sequence of commits to step past. A skip
    // request is refused as a Parse error, and the merge stays open for the abort below.
    EXPECT_EQ(error_kind(skip_operation(git, w.str(), "merge")), ErrorKind::Parse);
    ASSERT_TRUE(abort_operation(git, w.str(), "merge"));
    EXPECT_FALSE(operation_state(git, w.str()).value());

    ASSERT_FALSE(merge_branch(git, w.str(), "side"));
    d.resolve();
    auto done = continue_operation(git, w.str(), "merge");
    ASSERT_TRUE(done) << error_message(done);
    EXPECT_FALSE(operation_state(git, w.str()).value());
    // HEAD^2 resolves only when HEAD has a second parent, so exit code 0 shows that the continue
    // made a true merge commit.
    EXPECT_EQ(exit_code(w, {"rev-parse", "--verify", "-q", "HEAD^2"}), 0);
    // The text must be taken as a branch name that does not exist, and not as git's own abort
    // option.
    EXPECT_EQ(error_kind(merge_branch(git, w.str(), "--abort")), ErrorKind::Git);
}

TEST_F(HistoryRepo, RebaseStepsSkipAbortContinue) {
    Diverged d;
    auto& w = d.w;
    w.git({"switch", "-q", "side"});
    auto side_tip = rev(w);

    ASSERT_EQ(error_kind(rebase_onto(git, w.str(), "main")), ErrorKind::Conflict);
    // Step 1 of 2 because side has two commits and the first one conflicts. The branch is reported
    // as side although git detaches HEAD during a rebase.
    EXPECT_EQ(operation_state(git, w.str()).value()->to_json(),
              Json::parse(R"({"kind": "rebase", "branch": "side", "step": 1, "total": 2, "can_skip": true})"));
    ASSERT_TRUE(abort_operation(git, w.str(), "rebase"));
    EXPECT_FALSE(operation_state(git, w.str()).value());
    EXPECT_EQ(rev(w), side_tip);

    ASSERT_FALSE(rebase_onto(git, w.str(), "main"));
    // Skipping leaves out "Side change", and only "Side addition" is replayed. HEAD~1 is therefore
    // main itself.
    auto skipped = skip_operation(git, w.str(), "rebase");
    ASSERT_TRUE(skipped) << error_message(skipped);
    EXPECT_EQ(*skipped, "Successfully rebased and updated refs/heads/side.");
    EXPECT_FALSE(operation_state(git, w.str()).value());
    EXPECT_EQ(rev(w, "HEAD~1"), rev(w, "main"));

    // Puts side back on its tip from before the rebase, so the same conflict arises again and can
    // be continued this time.
    w.git({"reset", "-q", "--hard", side_tip});
    ASSERT_FALSE(rebase_onto(git, w.str(), "main"));
    d.resolve();
    auto continued = continue_operation(git, w.str(), "rebase");
    ASSERT_TRUE(continued) << error_message(continued);
    // Both commits were replayed after the conflict was resolved, so main is two steps back, not
    // one as after the skip.
    EXPECT_EQ(rev(w, "HEAD~2"), rev(w, "main"));

    w.git({"switch", "-q", "-c", "clean", d.base});
    w.commit_file("n.txt", "n\n", "Unrelated");
    EXPECT_EQ(rebase_onto(git, w.str(), "main").value(), "Successfully rebased and updated refs/heads/clean.");
}

// From main, the tip of side picks without conflict as it only adds s.txt, while side~1 edits the
// line that main changed and stops.
TEST_F(HistoryRepo, CherryPickAndRevertStopAndResume) {
    Diverged d;
    auto& w = d.w;
    auto addition = rev(w, "side");
    auto picked = cherry_pick(git, w.str(), addition);
    ASSERT_TRUE(picked) << error_message(picked);
    EXPECT_TRUE(picked->starts_with("[main ")) << *picked;

    ASSERT_EQ(error_kind(cherry_pick(git, w.str(), "side~1")), ErrorKind::Conflict);
    EXPECT_EQ(operation_state(git, w.str()).value()->kind, OpKind::CherryPick);
    d.resolve();
    ASSERT_TRUE(continue_operation(git, w.str(), "cherry-pick"));
    EXPECT_FALSE(operation_state(git, w.str()).value());

    w.commit_file("c.txt", "later\n", "Later change");
    // HEAD~1 is the resolved pick, which turned "main" into "resolved". The line now reads
    // "later", so undoing that change conflicts, whereas reverting HEAD itself further down does
    // not.
    ASSERT_EQ(error_kind(revert_commit(git, w.str(), "HEAD~1")), ErrorKind::Conflict);
    EXPECT_EQ(operation_state(git, w.str()).value()->to_json(),
              Json::parse(R"({"kind": "revert", "branch": null, "step": null, "total": null, "can_skip": true})"));
    ASSERT_TRUE(abort_operation(git, w.str(), "revert"));
    EXPECT_FALSE(operation_state(git, w.str()).value());
    auto reverted = revert_commit(git, w.str(), "HEAD");
    ASSERT_TRUE(reverted) << error_message(reverted);
    EXPECT_TRUE(reverted->contains("Revert \"Later change\"")) << *reverted;
}

TEST_F(HistoryRepo, ResetModes) {
    TempRepo w;
    auto first = w.commit_file("a.txt", "1\n", "First");
    auto second = w.commit_file("a.txt", "2\n", "Second");
    // A soft reset moves only the branch. The index still holds the second version, so a.txt shows
    // up as staged.
    ASSERT_TRUE(reset_to(git, w.str(), first, "soft"));
    EXPECT_EQ(rev(w), first);
    EXPECT_EQ(w.git({"diff", "--cached", "--name-only"}), "a.txt\n");
    // Resetting to the commit HEAD is already on moves nothing but the index: the staged change is
    // gone while the file still reads "2".
    ASSERT_TRUE(reset_to(git, w.str(), first, "mixed"));
    EXPECT_EQ(w.git({"diff", "--cached", "--name-only"}), "");
    EXPECT_EQ(w.read("a.txt"), "2\n");
    // git has a reset mode called keep, but reset_to refuses it as a Parse error, and HEAD must
    // not have moved.
    EXPECT_EQ(error_kind(reset_to(git, w.str(), second, "keep")), ErrorKind::Parse);
    EXPECT_EQ(rev(w), first);
    // No branch leads to the second commit any more, but its object is still in the repository, so
    // its hash can be a reset target.
    ASSERT_TRUE(reset_to(git, w.str(), second, "hard"));
    EXPECT_EQ(w.git({"status", "--porcelain"}), "");
    EXPECT_EQ(rev(w), second);
}

TEST_F(HistoryRepo, DropCommitOnlyFromTheCurrentLine) {
    TempRepo w;
    auto root = w.commit_file("a.txt", "a\n", "Root");
    auto keep = w.commit_file("b.txt", "b\n", "Keep");
    auto middle = w.commit_file("c.txt", "c\n", "Middle");
    auto newest = w.commit_file("d.txt", "d\n", "Newest");

    // Dropping the tip replays nothing, so HEAD lands on the very hash of the parent. The next
    // drop again removes a tip, since middle has become one.
    ASSERT_TRUE(drop_commit(git, w.str(), newest));
    EXPECT_EQ(rev(w), middle);
    ASSERT_TRUE(drop_commit(git, w.str(), middle));
    EXPECT_EQ(rev(w), keep);
    EXPECT_FALSE(std::filesystem::exists(w / "c.txt"));

    EXPECT_TRUE(error_message(drop_commit(git, w.str(), root)).contains("This is the first commit in the repository"));

    w.git({"switch", "-q", "-c", "side"});
    auto off_branch = w.commit_file("s.txt", "s\n", "Side");
    w.git({"switch", "-q", "main"});
    // Gives main a commit that side lacks, so the merge below cannot be a fast-forward.
    w.commit_file("e.txt", "e\n", "Main again");
    auto before = rev(w);
    EXPECT_TRUE(error_message(drop_commit(git, w.str(), off_branch)).contains("not on the current branch"));
    w.git({"merge", "-q", "--no-edit", "side"});
    EXPECT_TRUE(error_message(drop_commit(git, w.str(), "HEAD")).contains("This is a merge commit."));
    // This commit lies beneath the merge, so removing it would mean rebuilding the merge on top.
    // The refusal leaves the merge in place, as the first-parent check after it shows.
    EXPECT_TRUE(error_message(drop_commit(git, w.str(), before)).contains("would flatten that merge"));
    EXPECT_EQ(rev(w, "HEAD~1"), before); // nothing changed
    EXPECT_EQ(error_kind(drop_commit(git, w.str(), "--all")), ErrorKind::Parse);
}

// Two working repositories share one bare remote: w is the one under test, other plays the second
// contributor. Declaration order matters, because w refers into s and other is cloned from the
// remote that s has filled.
class RemoteSync : public HistoryRepo {
protected:
    Synced s;
    TempRepo& w = s.work;
    std::unique_ptr<TempRepo> other = s.clone();

    // A commit on the remote's main made elsewhere.
    void arrive(const std::string& file, const std::string& content) {
        // A test may have left other on another branch or behind the remote. Switching and pulling
        // first makes the final push a fast-forward even after w has pushed.
        other->git({"switch", "-q", "main"});
        other->git({"pull", "-q", "--rebase", "origin", "main"});
        other->commit_file(file, content, "Remote " + file);
        other->git({"push", "-q", "origin", "main"});
    }
};

TEST_F(RemoteSync, FetchAndPullModes) {
    auto quiet = fetch(git, w.str());
    ASSERT_TRUE(quiet) << error_message(quiet);
    EXPECT_EQ(*quiet, "");

    arrive("r1.txt", "r1\n");
    auto fetched = fetch(git, w.str());
    ASSERT_TRUE(fetched);
    EXPECT_TRUE(fetched->contains("main       -> origin/main")) << *fetched;
    auto ff = pull(git, w.str(), "ff-only", false);
    ASSERT_TRUE(ff) << error_message(ff);
    EXPECT_TRUE(ff->contains("Fast-forward")) << *ff;

    arrive("r2.txt", "r2\n");
    w.commit_file("l1.txt", "l1\n", "Local one");
    // Each side now has a commit the other lacks, so ff-only has to fail with its own error kind.
    // The rebase that follows puts "Local one" directly on top of origin/main.
    EXPECT_EQ(error_kind(pull(git, w.str(), "ff-only", false)), ErrorKind::NotFastForward);
    auto rebased = pull(git, w.str(), "rebase", false);
    ASSERT_TRUE(rebased) << error_message(rebased);
    EXPECT_EQ(rev(w, "HEAD~1"), rev(w, "origin/main"));

    arrive("r3.txt", "r3\n");
    w.commit_file("l2.txt", "l2\n", "Local two");
    w.write("a.txt", "uncommitted\n");
    // The histories have diverged again, so mode "ff" falls back to a merge commit. The true
    // argument sets the uncommitted a.txt aside and restores it afterwards.
    auto merged = pull(git, w.str(), "ff", true);
    ASSERT_TRUE(merged) << error_message(merged);
    EXPECT_EQ(exit_code(w, {"rev-parse", "--verify", "-q", "HEAD^2"}), 0);
    EXPECT_EQ(w.read("a.txt"), "uncommitted\n");

    // The stashed work cannot be re-applied: git exits 0, and the reply must say so.
    arrive("a.txt", "remote edit\n");
    auto conflicted = pull(git, w.str(), "rebase", true);
    ASSERT_TRUE(conflicted) << error_message(conflicted);
    EXPECT_TRUE(conflicted->contains("Applying autostash resulted in conflicts.")) << *conflicted;
    // Git keeps the autostash entry when it cannot re-apply it, so the uncommitted work is still
    // in the stash list.
    EXPECT_EQ(list_stashes(git, w.str())->size(), 1u);
}

TEST_F(RemoteSync, PushFirstRepairAndRefusals) {
    w.commit_file("l.txt", "l\n", "Local");
    auto pushed = push(git, w.str(), false, std::nullopt, std::nullopt);
    ASSERT_TRUE(pushed) << error_message(pushed);
    EXPECT_TRUE(pushed->contains("main -> main")) << *pushed;

    w.git({"switch", "-q", "-c", "topic"});
    // topic was started from local main and has no upstream, so a plain push has nowhere to go.
    // The next call names remote and branch and sets the upstream as well.
    EXPECT_EQ(error_kind(push(git, w.str(), false, std::nullopt, std::nullopt)), ErrorKind::NoUpstream);
    auto first = push(git, w.str(), true, "origin", "topic");
    ASSERT_TRUE(first) << error_message(first);
    EXPECT_EQ(*first, "branch 'topic' set up to track 'origin/topic'.");
    EXPECT_EQ(rev(w, "topic@{u}"), rev(w, "origin/topic"));

    // An upstream with another branch name: the push goes to a same-named branch instead.
    w.git({"push", "-q", "origin", "topic:other"});
    w.git({"branch", "-q", "-u", "origin/other"});
    w.commit_file("t.txt", "t\n", "Topic");
    auto repaired = push(git, w.str(), false, std::nullopt, std::nullopt);
    ASSERT_TRUE(repaired) << error_message(repaired);
    EXPECT_EQ(*repaired, "branch 'topic' set up to track 'origin/topic'.");
    EXPECT_EQ(rev(w, "origin/topic"), rev(w, "topic"));
    EXPECT_EQ(std::string(trim(w.git({"rev-parse", "--abbrev-ref", "topic@{u}"}))), "origin/topic");

    w.git({"switch", "-q", "main"});
    // other first pulls "Local", then adds its own commit on the remote. With "Diverging"
    // committed here, the two mains have split and the push must be rejected.
    arrive("r.txt", "r\n");
    w.commit_file("m.txt", "m\n", "Diverging");
    w.git({"fetch", "-q"}); // known remote work makes git name the refusal non-fast-forward
    auto rejected = push(git, w.str(), false, std::nullopt, std::nullopt);
    EXPECT_EQ(error_kind(rejected), ErrorKind::NotFastForward);
    EXPECT_TRUE(error_message(rejected).contains("[rejected]")) << error_message(rejected);

    // Pushes topic while main is checked out, so a branch can be pushed without switching to it.
    auto named = push_branch(git, w.str(), "origin", "topic");
    ASSERT_TRUE(named) << error_message(named);
    // The first argument must be taken as a remote name, which git cannot find, and not as an
    // option to push.
    EXPECT_EQ(error_kind(push_branch(git, w.str(), "--receive-pack=touch", "topic")), ErrorKind::Git);
}

TEST_F(RemoteSync, UpdateBranchAndSetUpstream) {
    other->git({"switch", "-q", "-c", "feature"});
    other->git({"push", "-q", "-u", "origin", "feature"});
    w.git({"fetch", "-q"});
    w.git({"branch", "-q", "feature", "origin/feature"});
    other->commit_file("f.txt", "f\n", "Feature");
    other->git({"push", "-q"});

    // Moves the local feature branch forward to the remote's new commit while main stays checked
    // out, so no working files need to change.
    auto updated = update_branch(git, w.str(), "origin", "feature");
    ASSERT_TRUE(updated) << error_message(updated);
    EXPECT_EQ(rev(w, "feature"), rev(*other, "feature"));
    EXPECT_EQ(current_branch(w), "main");

    arrive("r.txt", "r\n");
    // main is the checked-out branch, and git refuses to let a fetch move it beneath the working
    // files.
    auto refused = update_branch(git, w.str(), "origin", "main");
    EXPECT_TRUE(error_message(refused).contains("refusing to fetch into branch")) << error_message(refused);

    ASSERT_TRUE(set_upstream(git, w.str(), "feature", "origin/main"));
    EXPECT_EQ(std::string(trim(w.git({"rev-parse", "--abbrev-ref", "feature@{u}"}))), "origin/main");
    EXPECT_FALSE(set_upstream(git, w.str(), "feature", "origin/nope"));
}

} // namespace
} // namespace vm
