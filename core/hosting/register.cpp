#include "core/registry/registry.hpp"
#include "core/hosting/accounts.hpp"
#include "core/hosting/pr_actions.hpp"
#include "core/hosting/pr_queries.hpp"
#include "core/hosting/provider.hpp"

namespace vm {

namespace {

const Param kRepo{"repoPath", ParamKind::Text};
const Param kNumber{"number", ParamKind::Number};

Param text(const char* key) { return {key, ParamKind::Text}; }

} // namespace

void register_hosting_commands(CommandTable& t) {
    t.add("pr_list", {kRepo}, [](Runner&, const Args& a) { return to_answer(pr_list(a.text("repoPath"))); });
    t.add("pr_view", {kRepo, kNumber},
          [](Runner&, const Args& a) { return to_answer(pr_view(a.text("repoPath"), a.number("number"))); });
    t.add("pr_files", {kRepo, kNumber},
          [](Runner&, const Args& a) { return to_answer(pr_files(a.text("repoPath"), a.number("number"))); });
    t.add("pr_create", {kRepo, text("title"), text("body"), text("base")}, [](Runner&, const Args& a) {
        return to_answer(pr_create(a.text("repoPath"), a.text("title"), a.text("body"), a.text("base")));
    });
    t.add("pr_review", {kRepo, kNumber, text("action"), text("body")}, [](Runner&, const Args& a) {
        return to_answer(pr_review(a.text("repoPath"), a.number("number"), a.text("action"), a.text("body")));
    });
    t.add("pr_comment", {kRepo, kNumber, text("body")}, [](Runner&, const Args& a) {
        return to_answer(pr_comment(a.text("repoPath"), a.number("number"), a.text("body")));
    });
    t.add("pr_merge", {kRepo, kNumber, text("method")}, [](Runner&, const Args& a) {
        return to_answer(pr_merge(a.text("repoPath"), a.number("number"), a.text("method")));
    });
    t.add("pr_add_reviewer", {kRepo, kNumber, text("reviewer")}, [](Runner&, const Args& a) {
        return to_answer(pr_add_reviewer(a.text("repoPath"), a.number("number"), a.text("reviewer")));
    });
    t.add("pr_remove_reviewer", {kRepo, kNumber, text("reviewer")}, [](Runner&, const Args& a) {
        return to_answer(pr_remove_reviewer(a.text("repoPath"), a.number("number"), a.text("reviewer")));
    });
    t.add("repo_provider", {kRepo},
          [](Runner& git, const Args& a) -> Result<Json> { return repo_provider(git, a.text("repoPath")).to_json(); });
    t.add("gh_accounts", {}, [](Runner&, const Args&) { return to_answer(gh_accounts()); });
    t.add("gh_switch", {text("user")}, [](Runner&, const Args& a) { return to_answer(gh_switch(a.text("user"))); });
}

} // namespace vm
