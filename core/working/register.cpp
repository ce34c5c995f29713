/*
 * Binds the working-copy commands to names in a command table. Each entry pairs a list of named,
 * typed parameters with a lambda that reads those same names from the parsed arguments, calls one
 * function with the runner, and turns its result into an answer through to_answer. The lambdas
 * capture nothing, so an entry keeps no state between calls. A name must therefore be spelled the
 * same in the list and in the lambda.
 */
#include "core/registry/registry.hpp"
#include "core/working/commit.hpp"
#include "core/working/diff.hpp"
#include "core/working/stage.hpp"
#include "core/working/status.hpp"

namespace vm {

namespace {

// The kind must match the accessor in the handler: Text with text(), Boolean with boolean(),
// OptionalText with optional_text().
constexpr auto Text = ParamKind::Text;
constexpr auto Boolean = ParamKind::Boolean;
constexpr auto OptionalText = ParamKind::OptionalText;

} // namespace

void register_working_commands(CommandTable& t) {
    t.add("get_status", {{"repoPath", Text}}, [](Runner& git, const Args& a) {
        return to_answer(get_status(git, a.text("repoPath")));
    });
    t.add("get_diff", {{"repoPath", Text}, {"path", Text}, {"staged", Boolean}, {"origPath", OptionalText}},
          [](Runner& git, const Args& a) {
              return to_answer(get_diff(git, a.text("repoPath"), a.text("path"), a.boolean("staged"),
                                        a.optional_text("origPath")));
          });
    t.add("get_file_versions", {{"repoPath", Text}, {"path", Text}, {"mode", Text}, {"origPath", OptionalText}},
          [](Runner& git, const Args& a) {
              return to_answer(get_file_versions(git, a.text("repoPath"), a.text("path"), a.text("mode"),
                                                 a.optional_text("origPath")));
          });
    t.add("compare_refs", {{"repoPath", Text}, {"base", Text}, {"target", Text}}, [](Runner& git, const Args& a) {
        return to_answer(compare_refs(git, a.text("repoPath"), a.text("base"), a.text("target")));
    });
    // The two flags choose the direction: cached without reverse stages the patch, cached with
    // reverse unstages it, and reverse alone undoes it in the worktree.
    t.add("apply_patch", {{"repoPath", Text}, {"patch", Text}, {"cached", Boolean}, {"reverse", Boolean}},
          [](Runner& git, const Args& a) {
              return to_answer(apply_patch(git, a.text("repoPath"), a.text("patch"), a.boolean("cached"),
                                      a.boolean("reverse")));
          });
    // With force the file is added with "add -f", which also accepts an ignored path.
    t.add("stage_path", {{"repoPath", Text}, {"path", Text}, {"force", Boolean}}, [](Runner& git, const Args& a) {
        return to_answer(stage_path(git, a.text("repoPath"), a.text("path"), a.boolean("force")));
    });
    t.add("unstage_path", {{"repoPath", Text}, {"path", Text}}, [](Runner& git, const Args& a) {
        return to_answer(unstage_path(git, a.text("repoPath"), a.text("path")));
    });
    // The untracked flag selects the means: true unlinks the file, false lets git restore it from
    // the index.
    t.add("discard_path", {{"repoPath", Text}, {"path", Text}, {"untracked", Boolean}},
          [](Runner& git, const Args& a) {
              return to_answer(discard_path(git, a.text("repoPath"), a.text("path"), a.boolean("untracked")));
          });
    // Takes no path because it works on the whole worktree: tracked changes are reset, then
    // untracked files are cleaned away.
    t.add("discard_all", {{"repoPath", Text}}, [](Runner& git, const Args& a) {
        return to_answer(discard_all(git, a.text("repoPath")));
    });
    t.add("commit", {{"repoPath", Text}, {"message", Text}, {"amend", Boolean}}, [](Runner& git, const Args& a) {
        return to_answer(commit(git, a.text("repoPath"), a.text("message"), a.boolean("amend")));
    });
    t.add("head_is_pushed", {{"repoPath", Text}}, [](Runner& git, const Args& a) {
        return to_answer(head_is_pushed(git, a.text("repoPath")));
    });
    t.add("commit_file_diff", {{"repoPath", Text}, {"hash", Text}, {"path", Text}, {"origPath", OptionalText}},
          [](Runner& git, const Args& a) {
              return to_answer(commit_file_diff(git, a.text("repoPath"), a.text("hash"), a.text("path"),
                                                a.optional_text("origPath")));
          });
}

} // namespace vm
