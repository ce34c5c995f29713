#pragma once
// The commit log, the history of one file, unpushed commits and the files of one commit.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/git/runner.hpp"
#include "core/json.hpp"

namespace vm {

struct RefLabel {
    std::string name;
    std::string kind; // "head", "tag", "local", "remote"
    Json to_json() const;
};

struct Commit {
    std::string hash;
    std::string short_hash;
    std::vector<std::string> parents;
    std::string author_name;
    std::string author_email;
    std::int64_t author_time = 0;
    std::string subject;
    std::string body;
    std::vector<RefLabel> refs;
    Json to_json() const;
};

struct CommitFile {
    std::string path;
    std::string status;
    std::optional<std::string> orig_path;
    Json to_json() const;
};

// Parsers of git's output, exposed for tests.
std::vector<Commit> parse_log(std::string_view out);
std::vector<RefLabel> parse_decorations(std::string_view decorations);
std::vector<CommitFile> parse_commit_files(std::string_view out);

Result<std::vector<Commit>> get_log(Runner& git, const std::string& repo, std::uint32_t limit, bool all_branches);
Result<std::vector<Commit>> file_log(Runner& git, const std::string& repo, const std::string& path, std::uint32_t limit);
Result<std::vector<std::string>> unpushed_commits(Runner& git, const std::string& repo);
Result<std::vector<CommitFile>> commit_files(Runner& git, const std::string& repo, const std::string& hash);

} // namespace vm
