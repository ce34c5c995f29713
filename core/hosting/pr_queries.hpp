#pragma once
// Reading pull requests through gh: the open list, one pull request in full, and its files.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/git/runner.hpp"
#include "core/json.hpp"

namespace vm {

struct PullRequest {
    std::int64_t number = 0;
    std::string title, author, head, base, state;
    bool is_draft = false;
    std::optional<std::string> review_decision;
    std::optional<std::string> checks; // "fail", "pending", "pass"; none without checks
    Json to_json() const;
};

struct PrCheck {
    std::string name;
    std::string status; // "pass", "fail", "pending" or "skip"
    std::string url;
    Json to_json() const;
};

struct PrComment {
    std::string author, body, created_at;
    Json to_json() const;
};

struct PrReview {
    std::string author, state, body;
    Json to_json() const;
};

struct PrDetail {
    std::int64_t number = 0;
    std::string title, body, author, head, base, state;
    std::string head_oid; // the head commit the detail describes: a merge checks it is still the same
    std::optional<std::string> review_decision, mergeable, merge_state_status;
    std::int64_t additions = 0, deletions = 0, commits = 0;
    std::string url;
    std::optional<std::string> checks;
    std::vector<PrCheck> checks_list;
    std::int64_t checks_pass = 0, checks_fail = 0, checks_pending = 0;
    std::vector<std::string> review_requests;
    std::vector<PrComment> comments;
    std::vector<PrReview> reviews;
    Json to_json() const;
};

struct PrFile {
    std::string path;
    std::int64_t additions = 0, deletions = 0;
    std::string patch; // this file's part of the diff, every line ended by a line feed
    Json to_json() const;
};

// One entry of "statusCheckRollup": a commit status (with "context") or a check run.
PrCheck read_check(const Json& entry);
// "fail" over "pending" over "pass"; none when there are no checks.
std::optional<std::string> checks_summary(const std::vector<PrCheck>& checks);

// Tolerant readers of gh's JSON: only invalid JSON fails; odd shapes give defaults.
Result<std::vector<PullRequest>> parse_pr_list(std::string_view json);
Result<PrDetail> parse_pr_detail(std::string_view json, std::int64_t asked);
// Cuts `gh pr diff` output into files, in diff order.
std::vector<PrFile> split_pr_diff(std::string_view diff);

Result<std::vector<PullRequest>> pr_list(Runner& gh, const std::string& repo);
Result<PrDetail> pr_view(Runner& gh, const std::string& repo, std::int64_t number);
Result<std::vector<PrFile>> pr_files(Runner& gh, const std::string& repo, std::int64_t number);

} // namespace vm
