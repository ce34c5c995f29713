/*
 * Checks repo-relative paths and turns them into absolute ones below the worktree root. The
 * validators look at the text alone, while the path builders ask git for the root and join the
 * checked path to it. lexical_worktree_path stops there and leaves links unresolved;
 * existing_worktree_path also resolves them, so its target must exist and is compared with the
 * root again.
 */
#include "core/git/paths.hpp"

#include <algorithm>

#include "core/git/text.hpp"

namespace vm {

namespace fs = std::filesystem;

bool lies_within(const fs::path& p, const fs::path& base) {
    // Compares names only, without resolving links or "..", so callers should pass canonical
    // paths. A p shorter than base ends the comparison early and gives false.
    return std::mismatch(base.begin(), base.end(), p.begin(), p.end()).first == base.end();
}

bool entry_exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

std::vector<std::string_view> path_names(std::string_view rel) {
    std::vector<std::string_view> names;
    for (auto name : split(rel, '/'))
        if (!name.empty() && name != ".") names.push_back(name);
    return names;
}

Status validate_repo_relative_path(std::string_view rel) {
    // The system would end the name at the NUL and act on the file before it.
    if (rel.find('\0') != std::string_view::npos) return fail(GitError::parse("paths must not contain a NUL character"));
    if (trim(rel).empty()) return fail(GitError::parse("empty repository path"));
    // A leading "/" would also make the later join drop the root and keep only rel.
    if (rel.starts_with('/')) return fail(GitError::parse("absolute paths are not allowed here"));
    // Only a whole segment counts: "a/../b" is refused, "a..b" passes.
    for (auto part : split(rel, '/'))
        if (part == "..") return fail(GitError::parse("paths must stay inside the repository"));
    return {};
}

Status validate_changeable_path(std::string_view rel) {
    if (auto ok = validate_repo_relative_path(rel); !ok) return ok;
    // Whole names are compared, so "sub/.GIT/config" is refused and ".gitignore" passes.
    for (auto name : split(rel, '/'))
        if (ascii_lower(name) == ".git") return fail(GitError::parse("refusing to modify the .git directory"));
    return {};
}

bool names_folder(std::string_view rel) { return rel.ends_with('/') || rel.ends_with("/."); }

Result<fs::path> canonical_repo_root(Runner& git, const std::string& repo) {
    auto out = git.git_stdout(repo, {"rev-parse", "--show-toplevel"}, RunMode::ReadOnly);
    if (!out) return fail(std::move(out.error()));
    std::error_code ec;
    // Git ends its answer with a line break, which trim removes. The root is made canonical so
    // that resolved paths can be compared with it name by name.
    auto root = fs::canonical(fs::path(std::string(trim(*out))), ec);
    if (ec) return fail(GitError::parse("could not resolve repository root: " + ec.message()));
    return root;
}

Result<fs::path> lexical_worktree_path(Runner& git, const std::string& repo, std::string_view rel) {
    if (auto ok = validate_repo_relative_path(rel); !ok) return fail(std::move(ok.error()));
    auto root = canonical_repo_root(git, repo);
    if (!root) return root;
    return *root / fs::path(std::string(rel));
}

Result<fs::path> existing_worktree_path(Runner& git, const std::string& repo, std::string_view rel) {
    auto root = canonical_repo_root(git, repo);
    if (!root) return root;
    if (auto ok = validate_repo_relative_path(rel); !ok) return fail(std::move(ok.error()));
    std::error_code ec;
    auto path = fs::canonical(*root / fs::path(std::string(rel)), ec);
    if (ec) return fail(GitError::parse("could not resolve repository path: " + ec.message()));
    // A link inside the worktree may point elsewhere: "docs" linked to /srv/docs passes the text
    // check but resolves outside the root.
    if (!lies_within(path, *root)) return fail(GitError::parse("refusing to access a path outside the repository"));
    return path;
}

} // namespace vm
