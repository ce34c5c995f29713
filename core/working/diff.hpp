#pragma once
// Diffs and file versions: patches of the working copy, of one file in a commit, of a ref comparison,
// and the two whole texts of a changed file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/git/runner.hpp"
#include "core/json.hpp"

namespace vm {

struct FileVersions {
    std::string old_text;
    std::string new_text;
    bool binary = false;
    Json to_json() const;
};

struct DiffFile {
    std::string path;
    std::int64_t additions = 0;
    std::int64_t deletions = 0;
    std::string patch;
    Json to_json() const;
    bool operator==(const DiffFile&) const = default;
};

// `orig_path`, the old path of a staged rename, makes the staged patch show the rename and only the
// real changes (the index alone would give the new path as a whole new file).
Result<std::string> get_diff(Runner& git, const std::string& repo_path, const std::string& path, bool staged,
                             const std::optional<std::string>& orig_path = std::nullopt);
Result<FileVersions> get_file_versions(Runner& git, const std::string& repo_path, const std::string& path,
                                       const std::string& mode,
                                       const std::optional<std::string>& orig_path = std::nullopt);
// `orig_path`, the old path of a file the commit renamed, makes the patch show the rename and only the
// real changes.
Result<std::string> commit_file_diff(Runner& git, const std::string& repo_path, const std::string& hash,
                                     const std::string& path,
                                     const std::optional<std::string>& orig_path = std::nullopt);
Result<std::vector<DiffFile>> compare_refs(Runner& git, const std::string& repo_path, const std::string& base,
                                           const std::string& target);

// The content of an object named as git names revisions ("HEAD:path", ":0:path").
Result<std::string> show_blob(Runner& git, const std::string& repo_path, const std::string& spec);
// A worktree file's text; none when it does not exist; "binary file" when it holds a 0 byte or is not UTF-8.
Result<std::optional<std::string>> read_worktree(Runner& git, const std::string& repo_path, const std::string& path);

// Parsers of compare_refs: the paths of `diff --name-status -z` (new path of renames and copies), and
// the whole patch cut into files.
std::vector<std::string> parse_name_status(std::string_view out);
std::vector<DiffFile> split_patch(std::string_view patch, const std::vector<std::string>& paths);

} // namespace vm
