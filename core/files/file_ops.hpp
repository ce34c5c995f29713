#pragma once
// Changes the editor and the explorer make to the worktree: save, create, rename, delete, duplicate
// and restore. Git is involved only where the index has to follow.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/git/runner.hpp"
#include "core/json.hpp"

namespace vm {

inline constexpr std::size_t kMaxSaveBytes = 2'000'000;

struct RestoreOutcome {
    std::string action; // "restored" (HEAD's version put back) or "removed" (never committed)
    Json to_json() const { return Json{{"action", action}}; }
};

Status write_file(Runner& git, const std::string& repo, std::string_view rel, std::string_view content);
Status create_file(Runner& git, const std::string& repo, std::string_view rel);
Status create_dir(Runner& git, const std::string& repo, std::string_view rel);
Status rename_path(Runner& git, const std::string& repo, std::string_view from, std::string_view to);
Status delete_path(Runner& git, const std::string& repo, std::string_view rel);
// The repo-relative path of the copy.
Result<std::string> duplicate_path(Runner& git, const std::string& repo, std::string_view rel);
Result<RestoreOutcome> restore_path(Runner& git, const std::string& repo, std::string_view rel);

// The index holds exactly this path.
bool is_tracked(Runner& git, const std::string& repo, std::string_view rel);
// The index holds this path or at least one path below it.
bool dir_has_tracked(Runner& git, const std::string& repo, std::string_view rel);
// Recursive copy; links inside are copied as links, never followed.
Status copy_dir(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace vm
