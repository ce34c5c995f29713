#pragma once
// The operation git has left in progress (merge, rebase, cherry-pick, revert), read from the
// marker files in the git directory.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/git/runner.hpp"
#include "core/json.hpp"

namespace vm {

enum class OpKind { Merge, Rebase, CherryPick, Revert };

std::string_view op_kind_name(OpKind kind);       // "merge", "rebase", "cherry_pick", "revert"
std::string_view op_kind_subcommand(OpKind kind); // "merge", "rebase", "cherry-pick", "revert"
// Accepts the kind names and "cherry-pick"; nullopt for anything else.
std::optional<OpKind> parse_op_kind(std::string_view text);

struct OpState {
    OpKind kind = OpKind::Merge;
    std::optional<std::string> branch;
    std::optional<std::uint32_t> step;
    std::optional<std::uint32_t> total;
    bool can_skip = false;
    Json to_json() const;
};

// The state found in a git directory; nullopt when nothing is in progress.
std::optional<OpState> read_operation_state(const std::filesystem::path& git_dir);

Result<std::optional<OpState>> operation_state(Runner& git, const std::string& repo);

} // namespace vm
