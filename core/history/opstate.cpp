/*
 * Finds out which operation git has left unfinished by looking at marker files in its directory,
 * and converts operation kinds to and from text. operation_state asks git for the directory and
 * read_operation_state inspects it. Missing or unreadable details of a rebase become empty
 * optionals, not errors.
 */
#include "core/history/opstate.hpp"

#include <fstream>
#include <sstream>

#include "core/git/paths.hpp"
#include "core/git/text.hpp"

namespace vm {

namespace fs = std::filesystem;

namespace {

// A marker file's trimmed text; nullopt when it cannot be read or is empty.
std::optional<std::string> read_marker(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    auto value = trim(text.view());
    if (value.empty()) return std::nullopt;
    return std::string(value);
}

std::optional<std::uint32_t> read_number(const fs::path& file) {
    auto text = read_marker(file);
    return text ? parse_u32(*text) : std::nullopt;
}

OpState rebase_state(const fs::path& dir, const char* step_file, const char* total_file) {
    auto branch = read_marker(dir / "head-name");
    // 11 is the length of "refs/heads/": "refs/heads/main" becomes "main", while other text stays
    // whole.
    if (branch && branch->starts_with("refs/heads/")) branch->erase(0, 11);
    return OpState{OpKind::Rebase, branch, read_number(dir / step_file), read_number(dir / total_file), true};
}

// With the error_code overload a failed lookup counts as no directory and does not throw.
bool is_dir(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

} // namespace

std::string_view op_kind_name(OpKind kind) {
    switch (kind) {
    case OpKind::Merge: return "merge";
    case OpKind::Rebase: return "rebase";
    case OpKind::CherryPick: return "cherry_pick";
    case OpKind::Revert: return "revert";
    }
    // Reached only by a value outside the enumerators.
    return "merge";
}

std::string_view op_kind_subcommand(OpKind kind) {
    return kind == OpKind::CherryPick ? "cherry-pick" : op_kind_name(kind);
}

std::optional<OpKind> parse_op_kind(std::string_view text) {
    if (text == "merge") return OpKind::Merge;
    if (text == "rebase") return OpKind::Rebase;
    if (text == "cherry_pick" || text == "cherry-pick") return OpKind::CherryPick;
    if (text == "revert") return OpKind::Revert;
    return std::nullopt;
}

// Absent values are written as null, so the object has the same five keys in each state.
Json OpState::to_json() const {
    return Json{{"kind", op_kind_name(kind)},
                {"branch", branch ? Json(*branch) : Json(nullptr)},
                {"step", step ? Json(*step) : Json(nullptr)},
                {"total", total ? Json(*total) : Json(nullptr)},
                {"can_skip", can_skip}};
}

std::optional<OpState> read_operation_state(const fs::path& git_dir) {
    // The two rebase directories keep step and total under different file names. They are tested
    // before the single markers, so a rebase that also has a CHERRY_PICK_HEAD is reported as a
    // rebase.
    if (is_dir(git_dir / "rebase-merge")) return rebase_state(git_dir / "rebase-merge", "msgnum", "end");
    if (is_dir(git_dir / "rebase-apply")) return rebase_state(git_dir / "rebase-apply", "next", "last");
    if (entry_exists(git_dir / "MERGE_HEAD")) return OpState{OpKind::Merge, {}, {}, {}, false};
    if (entry_exists(git_dir / "CHERRY_PICK_HEAD")) return OpState{OpKind::CherryPick, {}, {}, {}, true};
    if (entry_exists(git_dir / "REVERT_HEAD")) return OpState{OpKind::Revert, {}, {}, {}, true};
    return std::nullopt;
}

Result<std::optional<OpState>> operation_state(Runner& git, const std::string& repo) {
    auto run = git.run_git_checked(repo, {"rev-parse", "--absolute-git-dir"}, RunMode::ReadOnly);
    if (!run) return fail(run.error());
    // trim drops the newline git prints after the path, which would otherwise become part of it.
    return read_operation_state(fs::path(std::string(trim(run->out))));
}

} // namespace vm
