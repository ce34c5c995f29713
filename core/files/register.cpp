/*
 * Binds the file commands' names to the functions that carry them out. An entry lists its
 * parameters with their kinds, and its handler reads them from Args by the same names, calls one
 * function and returns its result as an answer. The handlers capture nothing and keep no state, so
 * whatever one needs arrives with the call.
 */
#include "core/registry/registry.hpp"
#include "core/files/content.hpp"
#include "core/files/file_ops.hpp"
#include "core/files/search.hpp"
#include "core/files/tree.hpp"

namespace vm {

void register_files_commands(CommandTable& t) {
    // Shared by all entries below: the dispatcher limits workers and shares reads by "repoPath",
    // so a new command should use this same name.
    const Param repo{"repoPath", ParamKind::Text};
    const Param path{"path", ParamKind::Text};
    t.add("list_tree", {repo}, [](Runner& git, const Args& a) { return to_answer(list_tree(git, a.text("repoPath"))); });
    // The one handler here that returns its result without to_answer. `knownHash` may be missing.
    t.add("list_tree_if_changed", {repo, {"knownHash", ParamKind::OptionalText}}, [](Runner& git, const Args& a) {
        return list_tree_if_changed(git, a.text("repoPath"), a.optional_text("knownHash"));
    });
    t.add("get_file_content", {repo, path}, [](Runner& git, const Args& a) {
        return to_answer(get_file_content(git, a.text("repoPath"), a.text("path")));
    });
    t.add("write_file", {repo, path, {"content", ParamKind::Text}}, [](Runner& git, const Args& a) {
        return to_answer(write_file(git, a.text("repoPath"), a.text("path"), a.text("content")));
    });
    t.add("create_file", {repo, path},
          [](Runner& git, const Args& a) { return to_answer(create_file(git, a.text("repoPath"), a.text("path"))); });
    t.add("create_dir", {repo, path},
          [](Runner& git, const Args& a) { return to_answer(create_dir(git, a.text("repoPath"), a.text("path"))); });
    t.add("rename_path", {repo, {"from", ParamKind::Text}, {"to", ParamKind::Text}}, [](Runner& git, const Args& a) {
        return to_answer(rename_path(git, a.text("repoPath"), a.text("from"), a.text("to")));
    });
    t.add("delete_path", {repo, path},
          [](Runner& git, const Args& a) { return to_answer(delete_path(git, a.text("repoPath"), a.text("path"))); });
    t.add("duplicate_path", {repo, path},
          [](Runner& git, const Args& a) { return to_answer(duplicate_path(git, a.text("repoPath"), a.text("path"))); });
    t.add("restore_path", {repo, path},
          [](Runner& git, const Args& a) { return to_answer(restore_path(git, a.text("repoPath"), a.text("path"))); });
    t.add("grep_repo",
          {repo, {"query", ParamKind::Text}, {"caseSensitive", ParamKind::Boolean}, {"regex", ParamKind::Boolean},
           {"wholeWord", ParamKind::Boolean}, {"searchId", ParamKind::OptionalText},
           {"searchRun", ParamKind::OptionalCount}},
          [](Runner& git, const Args& a) {
              // The fields are filled by position: query, case, regex, whole word. Three
              // neighbouring booleans would swap without a compile error.
              const GrepQuery q{a.text("query"), a.boolean("caseSensitive"), a.boolean("regex"), a.boolean("wholeWord")};
              const auto& id = a.optional_text("searchId");
              // Without a `searchId` the search runs on its own and `searchRun` is ignored; with
              // one, both go to grep_repo_newest.
              if (!id) return to_answer(grep_repo(git, a.text("repoPath"), q));
              return to_answer(grep_repo_newest(git, a.text("repoPath"), q, *id, a.optional_count("searchRun")));
          });
}

} // namespace vm
