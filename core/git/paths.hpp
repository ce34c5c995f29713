#pragma once
// Checks for every path that crosses from the interface into a worktree.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/git/runner.hpp"

namespace vm {

// True when `p` is `base` or lies below it, compared name by name (so /w/ab is not below /w/a).
bool lies_within(const std::filesystem::path& p, const std::filesystem::path& base);

// Whether anything is at `p`, the entry itself: a dangling symbolic link exists.
bool entry_exists(const std::filesystem::path& p);

// The names of a repo-relative path, without empty and "." segments.
std::vector<std::string_view> path_names(std::string_view rel);

Status validate_repo_relative_path(std::string_view rel);
// As validate_repo_relative_path, for a path a command changes: no name in it may be ".git" in any
// letter case, so neither the repository's git folder nor a nested repository's is written to.
Status validate_changeable_path(std::string_view rel);
// Whether the text ends in "/" (or "/."), so it can only name a folder.
bool names_folder(std::string_view rel);
Result<std::filesystem::path> canonical_repo_root(Runner& git, const std::string& repo);
Result<std::filesystem::path> lexical_worktree_path(Runner& git, const std::string& repo, std::string_view rel);
Result<std::filesystem::path> existing_worktree_path(Runner& git, const std::string& repo, std::string_view rel);

} // namespace vm
