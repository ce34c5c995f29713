#pragma once
// The accounts `gh` is logged in with, and switching between them.
#include <string>
#include <string_view>
#include <vector>

#include "core/git/runner.hpp"
#include "core/json.hpp"

namespace vm {

struct GhAccount {
    std::string user;
    bool active = false;
    Json to_json() const;
};

struct GhInfo {
    bool installed = true; // false only when there is no gh program
    std::vector<GhAccount> accounts;
    Json to_json() const;
};

// Accounts of a `gh auth status` text, each login once, in the order printed.
std::vector<GhAccount> parse_auth_status(std::string_view text);

Result<GhInfo> gh_accounts(Runner& gh);
Status gh_switch(Runner& gh, const std::string& user);

} // namespace vm
