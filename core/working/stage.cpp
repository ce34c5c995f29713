#include "core/working/stage.hpp"

#include <cerrno>
#include <system_error>
#include <unistd.h>

#include "core/git/guard.hpp"
#include "core/git/paths.hpp"
#include "core/git/tempfile.hpp"
#include "core/git/text.hpp"

namespace vm {

namespace {

Status checked(Runner& git, const std::string& repo_path, const Argv& args, RunMode mode = RunMode::Writing) {
    auto out = git.run_git_checked(repo_path, args, mode);
    if (!out) return fail(out.error());
    return {};
}

// Pathspecs are taken literally: discarding "[id].tsx" must not also discard i.tsx and d.tsx.
Status path_command(Runner& git, const std::string& repo_path, Argv args, const std::string& path) {
    if (auto ok = validate_changeable_path(path); !ok) return ok;
    args.insert(args.begin(), "--literal-pathspecs");
    args.insert(args.end(), {"--", path});
    return checked(git, repo_path, args);
}

// Deletes one untracked file (or link, never what it points to), through the guard of every write:
// a linked folder cannot carry the deletion out of the worktree, and .git is never touched.
Status delete_untracked_file(Runner& git, const std::string& repo_path, const std::string& path) {
    auto target = writable_worktree_path(git, repo_path, path, LastName::Entry);
    if (!target) return fail(target.error());
    // unlink, unlike remove, refuses folders, even empty ones.
    if (::unlink(target->c_str()) != 0)
        return fail(GitError::parse(std::error_code(errno, std::system_category()).message()));
    return {};
}

} // namespace

Status stage_path(Runner& git, const std::string& repo_path, const std::string& path, bool force) {
    return path_command(git, repo_path, force ? Argv{"add", "-f"} : Argv{"add"}, path);
}

Status unstage_path(Runner& git, const std::string& repo_path, const std::string& path) {
    return path_command(git, repo_path, {"restore", "--staged"}, path);
}

Status discard_path(Runner& git, const std::string& repo_path, const std::string& path, bool untracked) {
    if (auto ok = validate_changeable_path(path); !ok) return ok;
    if (untracked) return delete_untracked_file(git, repo_path, path);
    return path_command(git, repo_path, {"restore"}, path);
}

Status discard_all(Runner& git, const std::string& repo_path) {
    auto head = git.run_git(repo_path, {"rev-parse", "--verify", "--quiet", "HEAD"}, RunMode::ReadOnly);
    // Emptying the index is only right without commits; when the probe itself could not run, the
    // following clean would delete every tracked file of the worktree.
    if (!head) return fail(head.error());
    auto reset = head->code == 0 ? checked(git, repo_path, {"reset", "--hard", "HEAD"})
                            : checked(git, repo_path, {"read-tree", "--empty"});
    if (!reset) return reset;
    return checked(git, repo_path, {"clean", "-fd"});
}

Status apply_patch(Runner& git, const std::string& repo_path, const std::string& patch, bool cached, bool reverse) {
    if (trim(patch).empty()) return fail(GitError::parse("nothing to apply"));
    auto file = TempFile::create("vellumora-patch-", patch); // removed when this command ends
    if (!file) return fail(file.error());
    // The user's apply settings must not alter what is staged: "apply.whitespace=fix" would strip a
    // picked line's trailing space, "apply.ignoreWhitespace" would let a hunk land on other lines.
    Argv args{"apply", "--recount", "--whitespace=nowarn", "--no-ignore-whitespace"};
    if (cached) args.push_back("--cached");
    if (reverse) args.push_back("--reverse");
    args.insert(args.end(), {"--", file->path().string()});
    auto out = git.run_git(repo_path, args, RunMode::Writing);
    if (!out) return fail(out.error());
    if (out->code != 0) {
        std::string_view why = trim(out->err);
        return fail(GitError::parse(why.empty() ? "could not apply that change" : std::string(why)));
    }
    return {};
}

} // namespace vm
