/*
 * Declares the stash calls: list_stashes yields the ids that apply, pop and drop take.
 */
#pragma once
// Stashes: listing, saving, applying, popping and dropping.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/git/runner.hpp"
#include "core/json.hpp"

namespace vm {

struct Stash {
    // Position in the stash list, such as stash@{0}; a push, pop or drop can renumber the entries,
    // so an id from an older listing may name another stash.
    std::string id;
    std::string hash;
    std::string message;
    Json to_json() const;
};

std::vector<Stash> parse_stashes(std::string_view out);

Result<std::vector<Stash>> list_stashes(Runner& git, const std::string& repo);
Status stash_push(Runner& git, const std::string& repo, const std::optional<std::string>& message);
Status stash_apply(Runner& git, const std::string& repo, const std::string& id);
Status stash_pop(Runner& git, const std::string& repo, const std::string& id);
Status stash_drop(Runner& git, const std::string& repo, const std::string& id);

} // namespace vm
