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
    // In a file's history: the path the file had in this commit (it differs before a rename).
    std::optional<std::string> path;
    // In a file's history: the path before, when this commit renamed the file.
    std::optional<std::string> orig_path;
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
std::vector<Commit> parse_file_log(std::string_view out);
std::vector<RefLabel> parse_decorations(std::string_view decorations);
std::vector<CommitFile> parse_commit_files(std::string_view out);

// The arguments that make `git log` print the records parse_log reads.
const Argv& log_record_args();

// Runs a log whose arguments name HEAD as its start when from_head; a repository without commits has
// no HEAD to start from, and its log is empty rather than an error.
Result<std::vector<Commit>> run_log(Runner& git, const std::string& repo, const Argv& args, RunMode mode, bool from_head);

// `skip` leaves out that many of the newest commits first, so the log can be read a page at a time.
Result<std::vector<Commit>> get_log(Runner& git, const std::string& repo, std::uint32_t limit, bool all_branches,
                                    std::uint32_t skip = 0);
// The commits that touched a path, following renames, each with the path the file had then.
Result<std::vector<Commit>> file_log(Runner& git, const std::string& repo, const std::string& path, std::uint32_t limit);
Result<std::vector<std::string>> unpushed_commits(Runner& git, const std::string& repo);
Result<std::vector<CommitFile>> commit_files(Runner& git, const std::string& repo, const std::string& hash);

} // namespace vm
