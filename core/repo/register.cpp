#include "core/bridge/command_table.hpp"
#include "core/repo/repo.hpp"

namespace vm {

namespace {

Result<Json> record(const Result<Repo>& r) {
    if (!r) return fail(r.error());
    return r->to_json();
}

} // namespace

void register_repo_commands(CommandTable& t) {
    t.add("add_repo", {{"path", ParamKind::Text}},
          [](Runner& git, const Args& a) { return record(add_repo(git, a.text("path"))); });
    t.add("clone_repo", {{"url", ParamKind::Text}, {"destParent", ParamKind::Text}},
          [](Runner& git, const Args& a) { return record(clone_repo(git, a.text("url"), a.text("destParent"))); });
    t.add("init_repo", {{"path", ParamKind::Text}},
          [](Runner& git, const Args& a) { return record(init_repo(git, a.text("path"))); });
}

} // namespace vm
