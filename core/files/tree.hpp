#pragma once
// The worktree as the explorer and quick-open see it: every tracked, untracked and ignored path,
// each marked with its strongest change.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/git/runner.hpp"
#include "core/json.hpp"

namespace vm {

struct StatusResult;

struct TreeFile {
    std::string path;
    char mark = 0;       // strongest status letter; 0 for a clean path
    bool ignored = false;
    bool is_dir = false; // a folder listed as a whole: ignored, or an untracked nested repository
};

// The three NUL-separated listings and the status, merged and sorted by path bytes.
std::vector<TreeFile> build_tree(std::string_view tracked, std::string_view untracked, std::string_view ignored,
                                 const StatusResult& status);

// The listing as sent: a list of TreeFile records. Takes the paths over instead of copying them.
Json to_json(std::vector<TreeFile>&& files);

Result<std::vector<TreeFile>> list_tree(Runner& git, const std::string& repo);

// A fingerprint of a listing: equal listings have equal ones, so an unchanged tree need not be sent again.
std::string tree_hash(const std::vector<TreeFile>& files);

// The listing only when it differs from the one the caller holds (`known`, a tree_hash):
// {"hash": its hash, "files": the TreeFile records, or null when unchanged}.
Result<Json> list_tree_if_changed(Runner& git, const std::string& repo, const std::optional<std::string>& known);

} // namespace vm
