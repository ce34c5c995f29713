/*
 * Declares the functions that change the index and the worktree through git; each reports failure
 * through its Status, and a path names one literal entry, not a pattern.
 */
#pragma once
// Staging, unstaging, discarding and partial patches.
#include <string>

#include "core/git/runner.hpp"

namespace vm {

Status stage_path(Runner& git, const std::string& repo_path, const std::string& path, bool force);
Status unstage_path(Runner& git, const std::string& repo_path, const std::string& path);
Status discard_path(Runner& git, const std::string& repo_path, const std::string& path, bool untracked);
Status discard_all(Runner& git, const std::string& repo_path);
Status apply_patch(Runner& git, const std::string& repo_path, const std::string& patch, bool cached, bool reverse);

} // namespace vm
