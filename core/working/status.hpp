#pragma once
// Working-tree status: one read-only `git status` run in porcelain v2, parsed into four lists.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/git/runner.hpp"
#include "core/json.hpp"

namespace vm {

struct FileEntry {
    std::string path;
    std::string status;                  // one letter: M T A D R C ? (U A D in conflicts)
    std::optional<std::string> orig_path; // the old path of a rename or copy
    Json to_json() const;
    bool operator==(const FileEntry&) const = default;
};

struct StatusResult {
    std::optional<std::string> branch;
    std::optional<std::string> upstream;
    std::optional<std::string> oid;
    std::int64_t ahead = 0;
    std::int64_t behind = 0;
    bool detached = false;
    std::vector<FileEntry> staged;
    std::vector<FileEntry> unstaged;
    std::vector<FileEntry> untracked;
    std::vector<FileEntry> conflicts;
    Json to_json() const;
};

// Parses the NUL-separated output of `status --porcelain=v2 --branch -z`. Records with missing fields
// are skipped; a record git never writes (a status letter outside its set, an empty path) fails the
// parse rather than reaching the interface.
Result<StatusResult> parse_status(std::string_view out);

Result<StatusResult> get_status(Runner& git, const std::string& repo_path);

} // namespace vm
