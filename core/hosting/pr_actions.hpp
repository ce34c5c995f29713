#pragma once
// Changing pull requests through gh: create, review, comment, merge, requested reviewers.
#include <cstdint>
#include <string>

#include "core/git/runner.hpp"

namespace vm {

// The new pull request's address: the last line gh prints.
Result<std::string> pr_create(Runner& gh, const std::string& repo, const std::string& title,
                              const std::string& body, const std::string& base);
// action: "approve", "request-changes" or "comment"; anything else fails before gh runs.
Status pr_review(Runner& gh, const std::string& repo, std::int64_t number, const std::string& action,
                 const std::string& body);
Status pr_comment(Runner& gh, const std::string& repo, std::int64_t number, const std::string& body);
// method: "squash", "rebase"; anything else merges with a merge commit.
Status pr_merge(Runner& gh, const std::string& repo, std::int64_t number, const std::string& method);
Status pr_add_reviewer(Runner& gh, const std::string& repo, std::int64_t number, const std::string& reviewer);
Status pr_remove_reviewer(Runner& gh, const std::string& repo, std::int64_t number, const std::string& reviewer);

} // namespace vm
