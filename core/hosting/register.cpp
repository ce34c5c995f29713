/*
 * Adds the pull-request, provider and account commands to the command table, pairing each name
 * with its parameter list and a handler. A handler reads its arguments by key from Args, calls the
 * function that does the work with the runner it is given, and returns the outcome as JSON. The
 * keys a handler reads must match those declared beside it, since both are plain strings the
 * compiler cannot compare.
 */
#include "core/registry/registry.hpp"
#include "core/hosting/accounts.hpp"
#include "core/hosting/pr_actions.hpp"
#include "core/hosting/pr_queries.hpp"
#include "core/hosting/provider.hpp"

namespace vm {

namespace {

// Shared by the commands that work on one repository; their handlers read it back with
// a.text("repoPath"), so the key has to change in both places.
const Param kRepo{"repoPath", ParamKind::Text};
const Param kNumber{"number", ParamKind::Number};

Param text(const char* key) { return {key, ParamKind::Text}; }

} // namespace

void register_hosting_commands(CommandTable& t) {
    t.add("pr_list", {kRepo}, [](Runner& gh, const Args& a) { return to_answer(pr_list(gh, a.text("repoPath"))); });
    t.add("pr_view", {kRepo, kNumber},
          [](Runner& gh, const Args& a) { return to_answer(pr_view(gh, a.text("repoPath"), a.number("number"))); });
    t.add("pr_files", {kRepo, kNumber},
          [](Runner& gh, const Args& a) { return to_answer(pr_files(gh, a.text("repoPath"), a.number("number"))); });
    t.add("pr_create", {kRepo, text("title"), text("body"), text("base")}, [](Runner& gh, const Args& a) {
        return to_answer(pr_create(gh, a.text("repoPath"), a.text("title"), a.text("body"), a.text("base")));
    });
    t.add("pr_review", {kRepo, kNumber, text("action"), text("body")}, [](Runner& gh, const Args& a) {
        return to_answer(pr_review(gh, a.text("repoPath"), a.number("number"), a.text("action"), a.text("body")));
    });
    t.add("pr_comment", {kRepo, kNumber, text("body")}, [](Runner& gh, const Args& a) {
        return to_answer(pr_comment(gh, a.text("repoPath"), a.number("number"), a.text("body")));
    });
    t.add("pr_merge", {kRepo, kNumber, text("method")}, [](Runner& gh, const Args& a) {
        return to_answer(pr_merge(gh, a.text("repoPath"), a.number("number"), a.text("method")));
    });
    t.add("pr_add_reviewer", {kRepo, kNumber, text("reviewer")}, [](Runner& gh, const Args& a) {
        return to_answer(pr_add_reviewer(gh, a.text("repoPath"), a.number("number"), a.text("reviewer")));
    });
    t.add("pr_remove_reviewer", {kRepo, kNumber, text("reviewer")}, [](Runner& gh, const Args& a) {
        return to_answer(pr_remove_reviewer(gh, a.text("repoPath"), a.number("number"), a.text("reviewer")));
    });
    // repo_provider returns a plain Provider, not a Result, so the record is turned into JSON here
    // and the declared return type wraps it as a success. A problem reading the origin therefore
    // arrives as provider "none", not as an error.
    t.add("repo_provider", {kRepo},
          [](Runner& git, const Args& a) -> Result<Json> { return repo_provider(git, a.text("repoPath")).to_json(); });
    // The account commands take no repoPath, because their functions receive only the runner and,
    // for the switch, a user.
    t.add("gh_accounts", {}, [](Runner& gh, const Args&) { return to_answer(gh_accounts(gh)); });
    t.add("gh_switch", {text("user")}, [](Runner& gh, const Args& a) { return to_answer(gh_switch(gh, a.text("user"))); });
}

} // namespace vm
