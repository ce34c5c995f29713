#pragma once
// Small helpers shared by the file commands.
#include <system_error>

#include "core/git/error.hpp"

namespace vm::files {

// A failed file-system call, reported with the system's own text.
inline GitError system_failure(const std::error_code& ec) { return GitError::parse(ec.message()); }
inline GitError system_failure(int err) { return system_failure(std::error_code(err, std::generic_category())); }

} // namespace vm::files
