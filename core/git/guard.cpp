#include "core/git/guard.hpp"

#include <vector>

#include "core/git/paths.hpp"

namespace vm {

namespace fs = std::filesystem;

namespace {

// The canonical form of `p`: its deepest entry that exists (a link counts, also a dangling one) with
// every link resolved, and the names below it that do not exist yet appended as they are. A link
// that cannot be resolved stops here, so nothing is ever created through it.
Result<fs::path> resolve_existing_part(fs::path p) {
    std::vector<fs::path> missing;
    while (!entry_exists(p)) {
        if (!p.has_filename()) return fail(GitError::parse("path has no file name"));
        if (!p.has_parent_path() || p.parent_path() == p) return fail(GitError::parse("path has no parent directory"));
        missing.push_back(p.filename());
        p = p.parent_path();
    }
    std::error_code ec;
    fs::path resolved = fs::canonical(p, ec);
    if (ec) return fail(GitError::parse("could not resolve destination folder: " + ec.message()));
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) resolved /= *it;
    return resolved;
}

} // namespace

Result<fs::path> writable_worktree_path(Runner& git, const std::string& repo, std::string_view rel, LastName last) {
    auto root = canonical_repo_root(git, repo);
    if (!root) return fail(root.error());
    if (auto ok = validate_changeable_path(rel); !ok) return fail(ok.error());

    const auto names = path_names(rel);
    // For an entry only its folder is resolved; the entry's own name is appended as it is.
    const std::size_t resolved_names = last == LastName::Entry && !names.empty() ? names.size() - 1 : names.size();
    fs::path joined = *root;
    for (std::size_t i = 0; i < resolved_names; ++i) joined /= names[i];
    auto target = resolve_existing_part(joined);
    if (!target) return target;
    if (resolved_names < names.size()) *target /= names.back();

    if (!lies_within(*target, *root)) return fail(GitError::parse("refusing to write outside the repository"));
    if (*target == *root) return fail(GitError::parse("refusing to modify the repository root"));
    if (lies_within(*target, *root / ".git")) return fail(GitError::parse("refusing to modify the .git directory"));
    // "a.txt/" names a folder: it must never act on the file (or link) a.txt.
    std::error_code ec;
    if (names_folder(rel) && entry_exists(*target) && !fs::is_directory(fs::symlink_status(*target, ec)))
        return fail(GitError::parse("'" + std::string(rel) + "' is not a folder"));
    return target;
}

} // namespace vm
