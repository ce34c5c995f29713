#include "core/bridge/command_table.hpp"
#include "core/working/commit.hpp"
#include "core/working/diff.hpp"
#include "core/working/stage.hpp"
#include "core/working/status.hpp"

namespace vm {

namespace {

template <class T>
Result<Json> record(const Result<T>& r) {
    if (!r) return fail(r.error());
    return r->to_json();
}

template <class T>
Result<Json> value(const Result<T>& r) {
    if (!r) return fail(r.error());
    return Json(*r);
}

Result<Json> records(const Result<std::vector<DiffFile>>& r) {
    if (!r) return fail(r.error());
    Json out = Json::array();
    for (const auto& f : *r) out.push_back(f.to_json());
    return out;
}

constexpr auto Text = ParamKind::Text;
constexpr auto Boolean = ParamKind::Boolean;

} // namespace

void register_working_commands(CommandTable& t) {
    t.add("get_status", {{"repoPath", Text}}, [](Runner& git, const Args& a) {
        return record(get_status(git, a.text("repoPath")));
    });
    t.add("get_diff", {{"repoPath", Text}, {"path", Text}, {"staged", Boolean}}, [](Runner& git, const Args& a) {
        return value(get_diff(git, a.text("repoPath"), a.text("path"), a.boolean("staged")));
    });
    t.add("get_file_versions", {{"repoPath", Text}, {"path", Text}, {"mode", Text}}, [](Runner& git, const Args& a) {
        return record(get_file_versions(git, a.text("repoPath"), a.text("path"), a.text("mode")));
    });
    t.add("compare_refs", {{"repoPath", Text}, {"base", Text}, {"target", Text}}, [](Runner& git, const Args& a) {
        return records(compare_refs(git, a.text("repoPath"), a.text("base"), a.text("target")));
    });
    t.add("apply_patch", {{"repoPath", Text}, {"patch", Text}, {"cached", Boolean}, {"reverse", Boolean}},
          [](Runner& git, const Args& a) {
              return none(apply_patch(git, a.text("repoPath"), a.text("patch"), a.boolean("cached"),
                                      a.boolean("reverse")));
          });
    t.add("stage_path", {{"repoPath", Text}, {"path", Text}, {"force", Boolean}}, [](Runner& git, const Args& a) {
        return none(stage_path(git, a.text("repoPath"), a.text("path"), a.boolean("force")));
    });
    t.add("unstage_path", {{"repoPath", Text}, {"path", Text}}, [](Runner& git, const Args& a) {
        return none(unstage_path(git, a.text("repoPath"), a.text("path")));
    });
    t.add("discard_path", {{"repoPath", Text}, {"path", Text}, {"untracked", Boolean}},
          [](Runner& git, const Args& a) {
              return none(discard_path(git, a.text("repoPath"), a.text("path"), a.boolean("untracked")));
          });
    t.add("discard_all", {{"repoPath", Text}}, [](Runner& git, const Args& a) {
        return none(discard_all(git, a.text("repoPath")));
    });
    t.add("commit", {{"repoPath", Text}, {"message", Text}, {"amend", Boolean}}, [](Runner& git, const Args& a) {
        return record(commit(git, a.text("repoPath"), a.text("message"), a.boolean("amend")));
    });
    t.add("head_is_pushed", {{"repoPath", Text}}, [](Runner& git, const Args& a) {
        return value(head_is_pushed(git, a.text("repoPath")));
    });
    t.add("commit_file_diff", {{"repoPath", Text}, {"hash", Text}, {"path", Text}}, [](Runner& git, const Args& a) {
        return value(commit_file_diff(git, a.text("repoPath"), a.text("hash"), a.text("path")));
    });
}

} // namespace vm
