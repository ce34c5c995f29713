#include "core/repo/repo.hpp"

#include <cstdio>
#include <filesystem>

#include "core/git/cancel.hpp"
#include "core/git/progress.hpp"
#include "core/git/text.hpp"

namespace vm {

namespace fs = std::filesystem;

Json Repo::to_json() const { return Json{{"id", id}, {"path", path}, {"display_name", display_name}}; }

// SipHash-1-3 with zero keys over the root followed by one 0xFF byte: the same root gives the same
// id on every run and machine.
std::string repo_id(std::string_view root) {
    std::string bytes(root);
    bytes += '\xFF';
    char hex[17];
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(siphash(1, 3, 0, 0, bytes)));
    return hex;
}

std::string repo_display_name(std::string_view root) {
    auto cut = root.find_last_of("/\\");
    auto last = cut == std::string_view::npos ? root : root.substr(cut + 1);
    return std::string(last.empty() ? root : last);
}

std::string clone_folder_name(std::string_view url) {
    auto name = trim(url);
    while (name.ends_with('/')) name.remove_suffix(1);
    if (auto cut = name.rfind('/'); cut != std::string_view::npos) name.remove_prefix(cut + 1);
    while (name.ends_with(".git")) name.remove_suffix(4);
    return name.empty() ? "repository" : std::string(name);
}

namespace {

// A worktree folder without the .git entry that git finds it by: git was sent there by settings.
bool lacks_git_entry(const fs::path& root) {
    std::error_code ec;
    return fs::is_directory(root, ec) && !fs::exists(fs::symlink_status(root / ".git", ec));
}

} // namespace

Result<Repo> add_repo(Runner& git, const std::string& path) {
    auto inside = git.run_git(path, {"rev-parse", "--is-inside-work-tree"}, RunMode::ReadOnly);
    if (!inside) return fail(std::move(inside.error()));
    // A repository of another user is refused by git itself; its text names the safe.directory remedy.
    if (inside->code != 0 && inside->err.find("dubious ownership") != std::string::npos)
        return fail(GitError::git(reason(inside->out, inside->err)));
    if (inside->code != 0 || trim(inside->out) != "true") return fail(GitError::of(ErrorKind::NotARepo, path));
    auto top = git.git_stdout(path, {"rev-parse", "--show-toplevel"}, RunMode::ReadOnly);
    if (!top) return fail(std::move(top.error()));
    std::string root(trim(*top));
    // A repository's own core.worktree can name any folder (the user's home, say) as its worktree;
    // only a worktree that holds its repository's .git is one the user chose.
    if (lacks_git_entry(root))
        return fail(GitError::git("The repository in " + path + " sets its working tree to " + root +
                                  " (core.worktree), a folder you did not choose. Vellumora does not open it."));
    return Repo{repo_id(root), root, repo_display_name(root)};
}

Result<std::vector<ProgramSetting>> repo_program_settings(Runner& git, const std::string& repo) {
    auto listing = git.git_stdout(repo, kConfigListing, RunMode::ReadOnly);
    if (!listing) return fail(std::move(listing.error()));
    const auto entries = parse_config_listing(*listing);
    auto settings = program_settings(entries);
    std::ranges::move(hook_settings(repo, entries), std::back_inserter(settings));
    return settings;
}

Result<Repo> clone_repo(Runner& git, const std::string& url, const std::string& dest_parent) {
    const std::string name = clone_folder_name(url);
    const fs::path dest = fs::path(dest_parent) / name;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(dest, ec)))
        return fail(GitError::git("A folder named \"" + name + "\" already exists here. Choose another location."));
    // "--" keeps a URL or folder name that starts with "-" from being read as an option.
    auto cloned = git.run_git_checked(dest_parent, with_progress({"clone", "--", url, name}), RunMode::Writing);
    if (!cloned) {
        // git removes its half-made clone when asked to stop, but not when it had to be killed;
        // the folder did not exist before, so nothing of the user's goes with it.
        if (const Cancellation* c = current_cancellation(); c && c->cancelled()) fs::remove_all(dest, ec);
        return fail(std::move(cloned.error()));
    }
    return add_repo(git, lossy_utf8(dest.string()));
}

Result<Repo> init_repo(Runner& git, const std::string& path) {
    auto made = git.run_git_checked(path, {"init"}, RunMode::Writing);
    if (!made) return fail(std::move(made.error()));
    return add_repo(git, path);
}

} // namespace vm
