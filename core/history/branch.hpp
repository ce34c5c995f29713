#pragma once
// Local and remote-tracking branches: listing, tracking counts, switching and changing them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/git/runner.hpp"
#include "core/json.hpp"

namespace vm {

struct BranchInfo {
    std::string name;
    std::string oid;
    std::optional<std::string> upstream;
    std::optional<std::string> track;
    bool is_remote = false;
    std::int64_t committed = 0;
    Json to_json() const;
};

struct AheadBehind {
    std::uint64_t ahead = 0;
    std::uint64_t behind = 0;
    bool has_upstream = false;
    Json to_json() const;
};

std::vector<BranchInfo> parse_branches(std::string_view out);

Result<std::vector<BranchInfo>> list_branches(Runner& git, const std::string& repo);
Result<AheadBehind> ahead_behind(Runner& git, const std::string& repo);
Status switch_branch(Runner& git, const std::string& repo, const std::string& name);
Status create_branch(Runner& git, const std::string& repo, const std::string& name);
Status create_branch_at(Runner& git, const std::string& repo, const std::string& name, const std::string& start);
Status switch_force(Runner& git, const std::string& repo, const std::string& name);
Status rename_branch(Runner& git, const std::string& repo, const std::string& old_name, const std::string& new_name);
Status delete_branch(Runner& git, const std::string& repo, const std::string& name, bool force);
Status checkout_commit(Runner& git, const std::string& repo, const std::string& hash);

// Shared with tags: "checkout" cannot be told where its options end in the git we rely on, so a
// value beginning with "-" is refused, and the closing "--" keeps a name that is no revision from
// being taken as a path (which would discard that path's local changes).
Status checkout_detached(Runner& git, const std::string& repo, std::string_view what, const std::string& rev);

} // namespace vm
