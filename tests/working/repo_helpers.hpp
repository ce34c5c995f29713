#pragma once
// Shorthands over the shared temporary repositories for the working-copy tests.
#include <filesystem>
#include <string>

#include "tests/support/temp_repo.hpp"

namespace vm::test {

inline void commit_all(const TempRepo& repo, const std::string& message) {
    repo.git({"add", "-A"});
    repo.git({"commit", "-q", "-m", message});
}

// Whether anything is at rel, a dangling link included.
inline bool exists(const TempDir& dir, const std::string& rel) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(dir / rel, ec));
}

} // namespace vm::test
