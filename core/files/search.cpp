#include "core/files/search.hpp"

#include <optional>

#include "core/git/cancel.hpp"
#include "core/git/text.hpp"

namespace vm {

namespace {

// The first `max` characters (not bytes) of UTF-8 text.
std::string_view first_chars(std::string_view s, std::size_t max) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue; // continuation byte
        if (chars++ == max) return s.substr(0, i);
    }
    return s;
}

// The next line of `out`, which then starts after it.
std::string_view next_line(std::string_view& out) {
    const auto eol = out.find('\n');
    const std::string_view line = out.substr(0, eol);
    out.remove_prefix(eol == std::string_view::npos ? out.size() : eol + 1);
    return line;
}

struct HitLine {
    std::string_view path;
    std::uint32_t line;
    std::string_view text;
};

// One line of `grep -n -z` output: path NUL line NUL text; nullopt when it is not one.
std::optional<HitLine> split_hit(std::string_view line) {
    const auto path_end = line.find('\0');
    if (path_end == std::string_view::npos) return std::nullopt;
    const auto number_end = line.find('\0', path_end + 1);
    if (number_end == std::string_view::npos) return std::nullopt;
    const auto number = parse_u32(line.substr(path_end + 1, number_end - path_end - 1));
    if (!number) return std::nullopt;
    return HitLine{line.substr(0, path_end), *number, line.substr(number_end + 1)};
}

} // namespace

Json GrepHit::to_json() const { return Json{{"path", path}, {"line", line}, {"text", text}}; }

Json GrepResult::to_json() const {
    Json list = Json::array();
    for (const auto& h : hits) list.push_back(h.to_json());
    return Json{{"hits", std::move(list)}, {"truncated", truncated}, {"files", files}};
}

Argv grep_args(const GrepQuery& q) {
    // One hit past the cap shows it was reached, so no file needs more.
    Argv args = {"grep", "--no-color", "-I", "-n", "-z", "--max-count=" + std::to_string(kMaxGrepHits + 1),
                 "--untracked", "--exclude-standard"};
    if (!q.case_sensitive) args.push_back("-i");
    args.push_back(q.regex ? "-E" : "-F");
    if (q.whole_word) args.push_back("-w");
    args.insert(args.end(), {"-e", q.text, "--"});
    return args;
}

GrepResult parse_grep(std::string_view out) {
    GrepResult result;
    std::string_view previous_path;
    bool any = false;
    while (!out.empty()) {
        const std::string_view line = next_line(out);
        if (line.empty()) continue;
        if (result.hits.size() == kMaxGrepHits) {
            result.truncated = true;
            break;
        }
        const auto hit = split_hit(line);
        if (!hit) continue;
        if (!any || hit->path != previous_path) ++result.files;
        any = true;
        previous_path = hit->path;
        std::string_view text = hit->text;
        while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
        result.hits.push_back({std::string(hit->path), hit->line, std::string(first_chars(text, kMaxHitChars))});
    }
    return result;
}

bool HitCap::operator()(std::string_view out) {
    for (auto end = out.find('\n', scanned_); end != std::string_view::npos; end = out.find('\n', scanned_)) {
        const std::string_view line = out.substr(scanned_, end - scanned_);
        scanned_ = end + 1;
        if (line.empty()) continue;
        if (hits_ == kMaxGrepHits) return true;
        if (split_hit(line)) ++hits_;
    }
    return false;
}

Result<GrepResult> grep_repo(Runner& git, const std::string& repo, const GrepQuery& q) {
    if (trim(q.text).empty()) return GrepResult{};
    auto run = git.run_git_until(repo, grep_args(q), RunMode::ReadOnly, HitCap{});
    if (!run) return fail(run.error());
    if (run->stopped) return parse_grep(run->out);
    if (run->code == 1) return GrepResult{};
    if (run->code != 0) {
        const std::string_view err = trim(run->err);
        return fail(GitError::parse(err.empty() ? "search failed" : std::string(err)));
    }
    return parse_grep(run->out);
}

Result<GrepResult> grep_repo_newest(Runner& git, const std::string& repo, const GrepQuery& q, const std::string& key) {
    static NewestRuns searches;
    const auto run = searches.begin(key);
    Result<GrepResult> result;
    {
        CancelScope scope(*run);
        result = grep_repo(git, repo, q);
    }
    searches.end(key, run);
    return result;
}

} // namespace vm
