/*
 * Fills the command table with the history commands, tying request names to the functions that do
 * the work. An entry holds the command name, its parameter list and a handler, which reads its
 * arguments by key, calls the function of the same name and passes the result through to_answer.
 * The parameter list has to agree with the keys the handler reads. No state is kept here: the
 * lambdas capture nothing and get the runner and the arguments on each call.
 */
#include "core/registry/registry.hpp"
#include "core/history/branch.hpp"
#include "core/history/log.hpp"
#include "core/history/ops.hpp"
#include "core/history/opstate.hpp"
#include "core/history/remote.hpp"
#include "core/history/search.hpp"
#include "core/history/stash.hpp"
#include "core/history/tag.hpp"

namespace vm {

namespace {

const Param kRepo{"repoPath", ParamKind::Text};
// Names a network run so that the interface can follow its progress and cancel it.
const Param kOperation{"operationId", ParamKind::OptionalText};
// Shorthand for a parameter of kind Text; the other kinds are written out in braces in the
// entries.
Param text(const char* key) { return {key, ParamKind::Text}; }

} // namespace

// Registered in the order of the command table; the working area's commit_file_diff sits between
// commit_files and list_stashes there.
void register_history_commands(CommandTable& t) {
    using A = const Args&;
    // The key "repoPath" stands in kRepo and again as a literal in each handler. The compiler does
    // not compare them, so renaming a parameter means changing both places.
    t.add("list_branches", {kRepo}, [](Runner& g, A a) { return to_answer(list_branches(g, a.text("repoPath"))); });
    t.add("switch_branch", {kRepo, text("name")},
          [](Runner& g, A a) { return to_answer(switch_branch(g, a.text("repoPath"), a.text("name"))); });
    t.add("create_branch", {kRepo, text("name")},
          [](Runner& g, A a) { return to_answer(create_branch(g, a.text("repoPath"), a.text("name"))); });
    t.add("ahead_behind", {kRepo}, [](Runner& g, A a) { return to_answer(ahead_behind(g, a.text("repoPath"))); });
    // The handler does not read operationId, and fetch takes no such argument; the same holds for
    // pull, push, push_branch and update_branch.
    t.add("fetch", {kRepo, kOperation}, [](Runner& g, A a) { return to_answer(fetch(g, a.text("repoPath"))); });
    // The modes "ff-only" and "rebase" pick the flag of that name; any other text means
    // --no-rebase and is not reported as an error.
    t.add("pull", {kRepo, text("mode"), {"autostash", ParamKind::Boolean}, kOperation}, [](Runner& g, A a) {
        return to_answer(pull(g, a.text("repoPath"), a.text("mode"), a.boolean("autostash")));
    });
    // A repository with nothing in progress is a successful result holding no state, not an error.
    t.add("operation_state", {kRepo}, [](Runner& g, A a) { return to_answer(operation_state(g, a.text("repoPath"))); });
    // The kind accepts the names operation_state reports, so a client can send back "cherry_pick"
    // unchanged; git's own "cherry-pick" works too.
    t.add("continue_operation", {kRepo, text("kind")},
          [](Runner& g, A a) { return to_answer(continue_operation(g, a.text("repoPath"), a.text("kind"))); });
    t.add("abort_operation", {kRepo, text("kind")},
          [](Runner& g, A a) { return to_answer(abort_operation(g, a.text("repoPath"), a.text("kind"))); });
    // Kind "merge" is refused here, in line with the can_skip value of false that operation_state
    // gives for it.
    t.add("skip_operation", {kRepo, text("kind")},
          [](Runner& g, A a) { return to_answer(skip_operation(g, a.text("repoPath"), a.text("kind"))); });
    // With setUpstream the branch is required and a missing remote means "origin": branch "topic"
    // alone runs push -u to origin. Without it a plain push runs and branch is ignored; the remote
    // then matters only if git refuses because the upstream's name differs, and the current branch
    // is pushed again under its own name.
    t.add("push",
          {kRepo, {"setUpstream", ParamKind::Boolean}, {"remote", ParamKind::OptionalText},
           {"branch", ParamKind::OptionalText}, kOperation},
          [](Runner& g, A a) {
              return to_answer(push(g, a.text("repoPath"), a.boolean("setUpstream"), a.optional_text("remote"),
                                 a.optional_text("branch")));
          });
    // Names remote and branch outright and, unlike push with setUpstream, leaves the branch's
    // upstream setting alone.
    t.add("push_branch", {kRepo, text("remote"), text("branch"), kOperation},
          [](Runner& g, A a) { return to_answer(push_branch(g, a.text("repoPath"), a.text("remote"), a.text("branch"))); });
    // Fetches with a refspec such as "main:main", which moves the local branch without checking it
    // out. git refuses when the update is not a fast-forward or the branch is the one checked out.
    t.add("update_branch", {kRepo, text("remote"), text("branch"), kOperation}, [](Runner& g, A a) {
        return to_answer(update_branch(g, a.text("repoPath"), a.text("remote"), a.text("branch")));
    });
    // branch is the local branch to change and upstream the one it will follow. Both are text, so
    // swapping them would still compile.
    t.add("set_upstream", {kRepo, text("branch"), text("upstream")},
          [](Runner& g, A a) { return to_answer(set_upstream(g, a.text("repoPath"), a.text("branch"), a.text("upstream"))); });
    t.add("get_log",
          {kRepo, {"limit", ParamKind::Count}, {"allBranches", ParamKind::Boolean}, {"skip", ParamKind::OptionalCount}},
          [](Runner& g, A a) {
              // A request without skip starts at offset 0; limit has no such default here.
              return to_answer(get_log(g, a.text("repoPath"), a.count("limit"), a.boolean("allBranches"),
                                       a.optional_count("skip").value_or(0)));
          });
    t.add("file_log", {kRepo, text("path"), {"limit", ParamKind::Count}},
          [](Runner& g, A a) { return to_answer(file_log(g, a.text("repoPath"), a.text("path"), a.count("limit"))); });
    // The field is "hash", "message", "author" or "path", and anything else is an error. A blank
    // query finds nothing, and allBranches has no effect on a hash search.
    t.add("search_commits", {kRepo, text("query"), text("field"), {"allBranches", ParamKind::Boolean}}, [](Runner& g, A a) {
        return to_answer(search_commits(g, a.text("repoPath"), a.text("query"), a.text("field"), a.boolean("allBranches")));
    });
    t.add("unpushed_commits", {kRepo}, [](Runner& g, A a) { return to_answer(unpushed_commits(g, a.text("repoPath"))); });
    t.add("commit_files", {kRepo, text("hash")},
          [](Runner& g, A a) { return to_answer(commit_files(g, a.text("repoPath"), a.text("hash"))); });
    t.add("list_stashes", {kRepo}, [](Runner& g, A a) { return to_answer(list_stashes(g, a.text("repoPath"))); });
    t.add("stash_push", {kRepo, {"message", ParamKind::OptionalText}},
          [](Runner& g, A a) { return to_answer(stash_push(g, a.text("repoPath"), a.optional_text("message"))); });
    t.add("stash_apply", {kRepo, text("id")},
          [](Runner& g, A a) { return to_answer(stash_apply(g, a.text("repoPath"), a.text("id"))); });
    t.add("stash_pop", {kRepo, text("id")}, [](Runner& g, A a) { return to_answer(stash_pop(g, a.text("repoPath"), a.text("id"))); });
    t.add("stash_drop", {kRepo, text("id")},
          [](Runner& g, A a) { return to_answer(stash_drop(g, a.text("repoPath"), a.text("id"))); });
    t.add("list_tags", {kRepo}, [](Runner& g, A a) { return to_answer(list_tags(g, a.text("repoPath"))); });
    // An absent "at" is handed on as an empty optional, not replaced by a default as skip is in
    // get_log.
    t.add("create_tag", {kRepo, text("name"), {"at", ParamKind::OptionalText}},
          [](Runner& g, A a) { return to_answer(create_tag(g, a.text("repoPath"), a.text("name"), a.optional_text("at"))); });
    t.add("checkout_tag", {kRepo, text("name")},
          [](Runner& g, A a) { return to_answer(checkout_tag(g, a.text("repoPath"), a.text("name"))); });
    t.add("delete_tag", {kRepo, text("name")},
          [](Runner& g, A a) { return to_answer(delete_tag(g, a.text("repoPath"), a.text("name"))); });
    t.add("checkout_commit", {kRepo, text("hash")},
          [](Runner& g, A a) { return to_answer(checkout_commit(g, a.text("repoPath"), a.text("hash"))); });
    t.add("create_branch_at", {kRepo, text("name"), text("start")}, [](Runner& g, A a) {
        return to_answer(create_branch_at(g, a.text("repoPath"), a.text("name"), a.text("start")));
    });
    t.add("cherry_pick", {kRepo, text("hash")},
          [](Runner& g, A a) { return to_answer(cherry_pick(g, a.text("repoPath"), a.text("hash"))); });
    t.add("revert_commit", {kRepo, text("hash")},
          [](Runner& g, A a) { return to_answer(revert_commit(g, a.text("repoPath"), a.text("hash"))); });
    // The mode must be exactly "soft", "mixed" or "hard"; unlike pull, there is no fallback.
    // "hard" also overwrites uncommitted changes to tracked files.
    t.add("reset_to", {kRepo, text("hash"), text("mode")},
          [](Runner& g, A a) { return to_answer(reset_to(g, a.text("repoPath"), a.text("hash"), a.text("mode"))); });
    // A conflict makes git exit non-zero, so the caller gets an error while the merge stays in
    // progress; operation_state then reports it, and continue_operation or abort_operation ends
    // it.
    t.add("merge_branch", {kRepo, text("name")},
          [](Runner& g, A a) { return to_answer(merge_branch(g, a.text("repoPath"), a.text("name"))); });
    t.add("rebase_onto", {kRepo, text("onto")},
          [](Runner& g, A a) { return to_answer(rebase_onto(g, a.text("repoPath"), a.text("onto"))); });
    t.add("switch_force", {kRepo, text("name")},
          [](Runner& g, A a) { return to_answer(switch_force(g, a.text("repoPath"), a.text("name"))); });
    // The hash may be abbreviated, since drop_commit resolves it to full ids before it rebases.
    t.add("drop_commit", {kRepo, text("hash")},
          [](Runner& g, A a) { return to_answer(drop_commit(g, a.text("repoPath"), a.text("hash"))); });
    t.add("rename_branch", {kRepo, text("old"), text("new")},
          [](Runner& g, A a) { return to_answer(rename_branch(g, a.text("repoPath"), a.text("old"), a.text("new"))); });
    t.add("delete_branch", {kRepo, text("name"), {"force", ParamKind::Boolean}}, [](Runner& g, A a) {
        return to_answer(delete_branch(g, a.text("repoPath"), a.text("name"), a.boolean("force")));
    });
}

} // namespace vm
