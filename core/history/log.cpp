#include "core/history/log.hpp"

#include "core/git/paths.hpp"
#include "core/git/text.hpp"
#include "core/history/output.hpp"

namespace vm {

namespace {

// The nine fields of one commit joined by the unit separator, each record ended by the record
// separator.
const std::string kLogFormat =
    "--pretty=format:%H\x1f%h\x1f%P\x1f%an\x1f%ae\x1f%at\x1f%D\x1f%s\x1f%b\x1e";

// Full ref names in %D tell a local "feature/x" from a remote-tracking "origin/x".
const std::string kFullDecorations = "--decorate=full";

bool strip_prefix(std::string_view& s, std::string_view prefix) {
    if (!s.starts_with(prefix)) return false;
    s.remove_prefix(prefix.size());
    return true;
}

// One decoration as git prints it, full ref names or short ones; nullopt when it makes no label.
std::optional<RefLabel> classify_decoration(std::string_view piece) {
    if (piece == "HEAD") return RefLabel{"HEAD", "head"};
    if (strip_prefix(piece, "HEAD -> ")) {
        strip_prefix(piece, "refs/heads/");
        return RefLabel{std::string(piece), "head"};
    }
    if (strip_prefix(piece, "tag: ")) {
        strip_prefix(piece, "refs/tags/");
        return RefLabel{std::string(piece), "tag"};
    }
    if (strip_prefix(piece, "refs/heads/")) return RefLabel{std::string(piece), "local"};
    if (piece.ends_with("/HEAD")) return std::nullopt;
    if (strip_prefix(piece, "refs/remotes/")) return RefLabel{std::string(piece), "remote"};
    if (piece.find('/') != std::string_view::npos) return RefLabel{std::string(piece), "remote"};
    return RefLabel{std::string(piece), "local"};
}

Commit commit_from_fields(const std::vector<std::string_view>& f) {
    Commit c;
    c.hash = f[0];
    c.short_hash = f[1];
    c.parents = words(f[2]);
    c.author_name = f[3];
    c.author_email = f[4];
    c.author_time = parse_i64_or_zero(f[5]);
    c.refs = parse_decorations(f[6]);
    c.subject = f[7];
    c.body = trim_end(f[8]);
    return c;
}

// The record at the front of `out`, consumed up to its record separator; nullopt for a blank or
// malformed one.
std::optional<Commit> next_record(std::string_view& out) {
    auto end = out.find('\x1e');
    auto piece = out.substr(0, end);
    out.remove_prefix(end == std::string_view::npos ? out.size() : end + 1);
    // Records are separated by a line feed, or by a NUL after a file's paths.
    while (!piece.empty() && (piece.front() == '\n' || piece.front() == '\0')) piece.remove_prefix(1);
    if (trim(piece).empty()) return std::nullopt;
    auto fields = split(piece, '\x1f');
    if (fields.size() < 9) return std::nullopt;
    return commit_from_fields(fields);
}

template <class T>
Result<std::vector<T>> parsed(Result<std::string> out, std::vector<T> (*parse)(std::string_view)) {
    if (!out) return fail(out.error());
    return parse(*out);
}

} // namespace

Json RefLabel::to_json() const { return Json{{"name", name}, {"kind", kind}}; }

Json Commit::to_json() const {
    Json labels = Json::array();
    for (const auto& r : refs) labels.push_back(r.to_json());
    Json j{{"hash", hash},          {"short", short_hash},       {"parents", parents},
           {"author_name", author_name}, {"author_email", author_email}, {"author_time", author_time},
           {"subject", subject},    {"body", body},              {"refs", std::move(labels)}};
    if (path) j["path"] = *path;
    if (orig_path) j["orig_path"] = *orig_path;
    return j;
}

Json CommitFile::to_json() const {
    return Json{{"path", path}, {"status", status}, {"orig_path", orig_path ? Json(*orig_path) : Json(nullptr)}};
}

std::vector<RefLabel> parse_decorations(std::string_view decorations) {
    std::vector<RefLabel> labels;
    if (trim(decorations).empty()) return labels;
    for (auto piece : split(decorations, ',')) {
        piece = trim(piece);
        if (piece.empty()) continue;
        if (auto label = classify_decoration(piece)) labels.push_back(std::move(*label));
    }
    return labels;
}

std::vector<Commit> parse_log(std::string_view out) {
    std::vector<Commit> commits;
    while (!out.empty()) {
        if (auto c = next_record(out)) commits.push_back(std::move(*c));
    }
    return commits;
}

// `log --follow --name-status -z` prints after each record a line feed, the file's status and its
// path (old and new path for a rename), each ended by NUL, and one more NUL. A status begins with an
// upper-case letter, a record with a lower-case hexadecimal digit, so a commit without a status (a
// merge) is told apart; it keeps the path of the newer commit's old side.
std::vector<Commit> parse_file_log(std::string_view out) {
    std::vector<Commit> commits;
    std::optional<std::string> older; // the file's path before the newest commit read so far
    while (!out.empty()) {
        auto c = next_record(out);
        while (!out.empty() && (out.front() == '\n' || out.front() == '\0')) out.remove_prefix(1);
        std::vector<std::string_view> paths;
        if (!out.empty() && out.front() >= 'A' && out.front() <= 'Z') {
            NulReader reader(out);
            auto status = reader.next().value_or("");
            int count = status[0] == 'R' || status[0] == 'C' ? 2 : 1;
            for (int i = 0; i < count; ++i)
                if (auto p = reader.next()) paths.push_back(*p);
            out = reader.rest();
        }
        if (!c) continue;
        if (!paths.empty()) (c->path = std::string(paths.back())), (older = std::string(paths.front()));
        else c->path = older;
        if (paths.size() == 2 && paths.front() != paths.back()) c->orig_path = older;
        commits.push_back(std::move(*c));
    }
    return commits;
}

std::vector<CommitFile> parse_commit_files(std::string_view out) {
    std::vector<std::string_view> pieces;
    for (auto p : split(out, '\0'))
        if (!p.empty()) pieces.push_back(p);
    std::vector<CommitFile> files;
    for (std::size_t i = 0; i < pieces.size();) {
        char letter = pieces[i][0];
        if (letter == 'R' || letter == 'C') {
            if (i + 2 >= pieces.size()) break;
            files.push_back({std::string(pieces[i + 2]), std::string(1, letter), std::string(pieces[i + 1])});
            i += 3;
        } else {
            if (i + 1 >= pieces.size()) break;
            files.push_back({std::string(pieces[i + 1]), std::string(1, letter), std::nullopt});
            i += 2;
        }
    }
    return files;
}

const Argv& log_record_args() {
    static const Argv args{kFullDecorations, kLogFormat};
    return args;
}

Result<std::vector<Commit>> run_log(Runner& git, const std::string& repo, const Argv& args, RunMode mode, bool from_head) {
    auto out = git.git_stdout(repo, args, mode);
    if (out) return parse_log(*out);
    if (!from_head || out.error().kind == ErrorKind::NotARepo) return fail(out.error());
    auto head = git.run_git(repo, {"rev-parse", "--verify", "--quiet", "HEAD"}, RunMode::ReadOnly);
    if (head && head->code == 1) return std::vector<Commit>{};
    return fail(out.error());
}

Result<std::vector<Commit>> get_log(Runner& git, const std::string& repo, std::uint32_t limit, bool all_branches,
                                    std::uint32_t skip) {
    Argv args{"log", all_branches ? "--all" : "HEAD", "--date-order",
              "--max-count=" + std::to_string(limit)};
    if (skip > 0) args.push_back("--skip=" + std::to_string(skip));
    args.insert(args.end(), log_record_args().begin(), log_record_args().end());
    // The closing "--" keeps a worktree file named HEAD from making the revision ambiguous.
    args.push_back("--");
    return run_log(git, repo, args, RunMode::ReadOnly, !all_branches);
}

Result<std::vector<Commit>> file_log(Runner& git, const std::string& repo, const std::string& path, std::uint32_t limit) {
    if (auto ok = validate_repo_relative_path(path); !ok) return fail(ok.error());
    Argv args{"log", "--follow", "--name-status", "-z", "--max-count=" + std::to_string(limit),
              kFullDecorations, kLogFormat, "--", path};
    return parsed(git.git_stdout(repo, args, RunMode::ReadOnly), parse_file_log);
}

Result<std::vector<std::string>> unpushed_commits(Runner& git, const std::string& repo) {
    auto run = git.run_git(repo, {"rev-list", "@{u}..HEAD"}, RunMode::ReadOnly);
    if (!run) return fail(run.error());
    if (run->code != 0) return std::vector<std::string>{};
    return words(run->out);
}

Result<std::vector<CommitFile>> commit_files(Runner& git, const std::string& repo, const std::string& hash) {
    if (auto ok = refuse_option_like("revision", hash); !ok) return fail(ok.error());
    // -M reports renames as R with their source; --root lists the files of the first commit.
    Argv args{"diff-tree", "--no-commit-id",
              "--name-status", "-r", "-z", "-M", "--root", hash};
    return parsed(git.git_stdout(repo, args, RunMode::ReadOnly), parse_commit_files);
}

} // namespace vm
