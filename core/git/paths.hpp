#pragma once
// Checks for every path that crosses from the interface into a worktree.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/git/runner.hpp"

namespace vm {

Status validate_repo_relative_path(std::string_view rel);
Result<std::filesystem::path> canonical_repo_root(Runner& git, const std::string& repo);
Result<std::filesystem::path> lexical_worktree_path(Runner& git, const std::string& repo, std::string_view rel);
Result<std::filesystem::path> existing_worktree_path(Runner& git, const std::string& repo, std::string_view rel);

} // namespace vm
