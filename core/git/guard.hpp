#pragma once
// The one guard of every destination that a file command changes.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/git/runner.hpp"

namespace vm {

// What the last name of a destination stands for. Follow: the file written through it, so a link is
// resolved like every folder above it. Entry: the entry itself, so renaming, deleting, copying or
// restoring a symbolic link acts on the link and never on what it points to.
enum class LastName { Follow, Entry };

// The absolute path a file command may change: inside the worktree, never the worktree root itself,
// never a .git folder (the root's or a nested repository's) or anything in it, and never a file
// named with a trailing "/". Holds through symbolic links and through parents that do not exist
// yet, which are created later as plain folders below a checked one.
Result<std::filesystem::path> writable_worktree_path(Runner& git, const std::string& repo, std::string_view rel,
                                                     LastName last = LastName::Follow);

} // namespace vm
