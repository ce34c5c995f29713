/*
 * Turns the output of one git status run into a StatusResult, and that into JSON. get_status runs
 * the command and turns a failed run into an error before parse_status walks the NUL-separated
 * records, where the first two characters choose the form. Headers fill the branch fields, and
 * changed entries pass through push_changed, which can put one path in both the staged and the
 * unstaged list.
 */
#include "core/working/status.hpp"

#include <algorithm>

#include "core/git/shared_reads.hpp"
#include "core/git/text.hpp"

namespace vm {

namespace {

// Splits `text` at single spaces into at most `n` parts, the last keeping any further spaces.
// Returns false when there are fewer than `n` parts.
bool split_fields(std::string_view text, std::size_t n, std::vector<std::string_view>& parts) {
    // Stops one part short of n so that the remainder goes in whole: "a b c d" with n = 3 gives
    // "a", "b" and "c d". That keeps the spaces of a path, which is the last field.
    parts.clear();
    while (parts.size() + 1 < n) {
        auto space = text.find(' ');
        if (space == std::string_view::npos) break;
        parts.push_back(text.substr(0, space));
        text.remove_prefix(space + 1);
    }
    parts.push_back(text);
    return parts.size() == n;
}

// For "+2 -1" this sets ahead to 2 and behind to 1. A sign without a readable number gives 0.
void read_ahead_behind(std::string_view rest, StatusResult& s) {
    for (std::string_view token : split_whitespace(rest)) {
        if (token.starts_with('+')) s.ahead = parse_decimal<std::int64_t>(token.substr(1), false).value_or(0);
        else if (token.starts_with('-')) s.behind = parse_decimal<std::int64_t>(token.substr(1), false).value_or(0);
    }
}

void read_header(std::string_view header, StatusResult& s) {
    // Writes to value only when the prefix matches, so one variable can serve the whole chain
    // below.
    auto value_after = [&](std::string_view prefix, std::string_view& value) {
        if (!header.starts_with(prefix)) return false;
        value = trim(header.substr(prefix.size()));
        return true;
    };
    std::string_view value;
    if (value_after("# branch.oid ", value)) {
        s.oid = std::string(value);
    } else if (value_after("# branch.head ", value)) {
        // git prints this marker in place of a branch name, so branch stays unset.
        if (value == "(detached)") s.detached = true;
        else s.branch = std::string(value);
    } else if (value_after("# branch.upstream ", value)) {
        s.upstream = std::string(value);
    } else if (header.starts_with("# branch.ab ")) {
        read_ahead_behind(header.substr(std::string_view("# branch.ab ").size()), s);
    }
}

// git writes status letters as ASCII capitals, "." for unchanged; anything else is not git's output.
bool valid_code(std::string_view xy) {
    // An empty or one-letter code passes too; push_changed reads a missing letter as unchanged.
    return xy.size() <= 2 && std::ranges::all_of(xy, [](char c) { return c == '.' || (c >= 'A' && c <= 'Z'); });
}

// An entry goes to `staged` for a change in the index (X) and to `unstaged` for one in the worktree (Y).
void push_changed(StatusResult& s, std::string_view xy, std::string_view path, const std::optional<std::string>& orig) {
    // "MM" puts the path in both lists, "A." only in staged, ".D" only in unstaged.
    char x = xy.size() > 0 ? xy[0] : '.';
    char y = xy.size() > 1 ? xy[1] : '.';
    if (x != '.') s.staged.push_back({std::string(path), std::string(1, x), orig});
    if (y != '.') s.unstaged.push_back({std::string(path), std::string(1, y), orig});
}

} // namespace

Json FileEntry::to_json() const {
    return Json{{"path", path}, {"status", status}, {"orig_path", json_of(orig_path)}};
}

Json StatusResult::to_json() const {
    auto list = [](const std::vector<FileEntry>& entries) {
        Json out = Json::array();
        for (const auto& e : entries) out.push_back(e.to_json());
        return out;
    };
    return Json{{"branch", json_of(branch)},   {"upstream", json_of(upstream)},
                {"oid", json_of(oid)},         {"ahead", ahead},
                {"behind", behind},                  {"detached", detached},
                {"staged", list(staged)},            {"unstaged", list(unstaged)},
                {"untracked", list(untracked)},      {"conflicts", list(conflicts)}};
}

Result<StatusResult> parse_status(std::string_view out) {
    StatusResult s;
    std::vector<std::string_view> fields;
    const auto refused = fail(GitError::parse("unexpected record in git status output"));
    NulReader records(out);
    while (auto next = records.next()) {
        std::string_view record = *next;
        // Without this check, substr(2) would throw on a one-character record.
        if (record.size() < 2) continue;
        std::string_view kind = record.substr(0, 2);
        std::string_view rest = record.substr(2);
        if (kind == "# ") {
            // Gets the whole record, because the prefixes in read_header include the "# ".
            read_header(record, s);
        } else if (kind == "1 ") {
            // An ordinary change has eight fields after its kind: the two-letter code first, the
            // path last at index 7.
            if (!split_fields(rest, 8, fields)) continue;
            if (!valid_code(fields[0]) || fields[7].empty()) return refused;
            push_changed(s, fields[0], fields[7], std::nullopt);
        } else if (kind == "2 ") {
            // A rename or copy has one field more, the similarity score before the path, which
            // moves the path to index 8.
            if (!split_fields(rest, 9, fields)) continue;
            // The old path is the record that follows; it is consumed here, not parsed on its own.
            std::optional<std::string> orig;
            if (auto old = records.next()) orig = std::string(*old);
            if (!valid_code(fields[0]) || fields[8].empty() || (orig && orig->empty())) return refused;
            push_changed(s, fields[0], fields[8], orig);
        } else if (kind == "u ") {
            // An unmerged entry carries three stages of modes and hashes, so its path is the tenth
            // field, at index 9.
            if (!split_fields(rest, 10, fields)) continue;
            if (!valid_code(fields[0]) || fields[9].empty()) return refused;
            // Only the first letter of the pair is kept: "UD" becomes "U" and "DU" becomes "D".
            std::string letter = fields[0].empty() ? "U" : std::string(1, fields[0][0]);
            s.conflicts.push_back({std::string(fields[9]), std::move(letter), std::nullopt});
        } else if (kind == "? ") {
            if (rest.empty()) return refused;
            s.untracked.push_back({std::string(rest), "?", std::nullopt});
        }
    }
    return s;
}

// With -z git writes paths unquoted, so names with quotes or newlines need no decoding. Listing
// all untracked files names each file in a new folder instead of the folder alone.
Result<StatusResult> get_status(Runner& git, const std::string& repo_path) {
    // Shared: the tree's badges of the same refresh read this very status.
    auto run = run_shared_read(git, repo_path, {"status", "--porcelain=v2", "--branch", "--untracked-files=all", "-z"});
    if (!run) return fail(run.error());
    // The run itself succeeded here, but git may still have exited with an error.
    if (run->code != 0) return fail(classify(run->out, run->err, run->code));
    return parse_status(run->out);
}

} // namespace vm
