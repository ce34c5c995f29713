/*
 * Declares the calls that fetch, pull, push and set an upstream, each returning a classified error
 * when git refuses.
 */
#pragma once
// Exchanging commits with remotes. The text-answering commands answer git's reply text.
#include <optional>
#include <string>

#include "core/git/runner.hpp"

namespace vm {

Result<std::string> fetch(Runner& git, const std::string& repo);
Result<std::string> pull(Runner& git, const std::string& repo, const std::string& mode, bool autostash);
// branch is required when set_upstream is true; a missing remote stands for "origin".
Result<std::string> push(Runner& git, const std::string& repo, bool set_upstream,
                         const std::optional<std::string>& remote, const std::optional<std::string>& branch);
Result<std::string> push_branch(Runner& git, const std::string& repo, const std::string& remote, const std::string& branch);
// Uses the same name on both sides and refuses one beginning with "+".
Result<std::string> update_branch(Runner& git, const std::string& repo, const std::string& remote, const std::string& branch);
Status set_upstream(Runner& git, const std::string& repo, const std::string& branch, const std::string& upstream);

} // namespace vm
