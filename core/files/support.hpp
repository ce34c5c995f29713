#pragma once
// Small helpers shared by the file commands.
#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/git/error.hpp"

namespace vm::files {

// A failed file-system call, reported with the system's own text.
inline GitError system_failure(const std::error_code& ec) { return GitError::parse(ec.message()); }
inline GitError system_failure(int err) { return system_failure(std::error_code(err, std::generic_category())); }

// The names of a repo-relative path, without empty and "." segments.
inline std::vector<std::string_view> path_names(std::string_view rel) {
    std::vector<std::string_view> names;
    while (!rel.empty()) {
        const auto at = rel.find('/');
        const auto name = rel.substr(0, at);
        if (!name.empty() && name != ".") names.push_back(name);
        if (at == std::string_view::npos) break;
        rel.remove_prefix(at + 1);
    }
    return names;
}

// True when `p` is `base` or lies below it, compared name by name (so /w/ab is not below /w/a).
inline bool lies_within(const std::filesystem::path& p, const std::filesystem::path& base) {
    auto [b, pi] = std::mismatch(base.begin(), base.end(), p.begin(), p.end());
    return b == base.end();
}

// Whether anything is at `p`, the entry itself: a dangling symbolic link exists.
inline bool entry_exists(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
}

} // namespace vm::files
