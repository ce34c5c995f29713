/*
 * Registers the commands that open, clone or create a repository, and the one that lists its
 * program-running settings; each handler hands its text arguments to the function of the same name
 * and converts the Result into an answer.
 */
#include "core/registry/registry.hpp"
#include "core/repo/repo.hpp"

namespace vm {

void register_repo_commands(CommandTable& t) {
    t.add("add_repo", {{"path", ParamKind::Text}},
          [](Runner& git, const Args& a) { return to_answer(add_repo(git, a.text("path"))); });
    // Cloning and initialising both end in add_repo, so on success they answer with the same Repo
    // record as "add_repo".
    t.add("clone_repo", {{"url", ParamKind::Text}, {"destParent", ParamKind::Text}, {"operationId", ParamKind::OptionalText}},
          [](Runner& git, const Args& a) { return to_answer(clone_repo(git, a.text("url"), a.text("destParent"))); });
    t.add("init_repo", {{"path", ParamKind::Text}},
          [](Runner& git, const Args& a) { return to_answer(init_repo(git, a.text("path"))); });
    t.add("repo_program_settings", {{"repoPath", ParamKind::Text}},
          [](Runner& git, const Args& a) { return to_answer(repo_program_settings(git, a.text("repoPath"))); });
}

} // namespace vm
