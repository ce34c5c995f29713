#include "core/repo/repo.hpp"

#include <cstdio>
#include <filesystem>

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

Result<Repo> add_repo(Runner& git, const std::string& path) {
    auto inside = git.run_git(path, {"rev-parse", "--is-inside-work-tree"}, RunMode::ReadOnly);
    if (!inside) return fail(std::move(inside.error()));
    if (inside->code != 0 || trim(inside->out) != "true") return fail(GitError::of(ErrorKind::NotARepo, path));
    auto top = git.git_stdout(path, {"rev-parse", "--show-toplevel"}, RunMode::ReadOnly);
    if (!top) return fail(std::move(top.error()));
    std::string root(trim(*top));
    return Repo{repo_id(root), root, repo_display_name(root)};
}

Result<Repo> clone_repo(Runner& git, const std::string& url, const std::string& dest_parent) {
    const std::string name = clone_folder_name(url);
    const fs::path dest = fs::path(dest_parent) / name;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(dest, ec)))
        return fail(GitError::git("A folder named \"" + name + "\" already exists here. Choose another location."));
    // "--" keeps a URL or folder name that starts with "-" from being read as an option.
    auto cloned = git.run_git_checked(dest_parent, {"clone", "--", url, name}, RunMode::Writing);
    if (!cloned) return fail(std::move(cloned.error()));
    return add_repo(git, lossy_utf8(dest.string()));
}

Result<Repo> init_repo(Runner& git, const std::string& path) {
    auto made = git.run_git_checked(path, {"init"}, RunMode::Writing);
    if (!made) return fail(std::move(made.error()));
    return add_repo(git, path);
}

} // namespace vm
