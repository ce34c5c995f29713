#include "core/history/search.hpp"

#include <algorithm>
#include <cctype>

#include "core/git/paths.hpp"
#include "core/git/text.hpp"

namespace vm {

namespace {

bool is_hash_prefix(std::string_view s) {
    return s.size() >= 4 && s.size() <= 40 && std::ranges::all_of(s, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

Argv log_start(bool all_branches) {
    return {"log", all_branches ? "--all" : "HEAD", "--date-order",
            "--max-count=" + std::to_string(kSearchCap)};
}

Argv& with_records(Argv& args) {
    args.insert(args.end(), log_record_args().begin(), log_record_args().end());
    return args;
}

// Only the commit the prefix names, when it names exactly one; an unknown or ambiguous prefix
// matches nothing.
Result<std::vector<Commit>> by_hash(Runner& git, const std::string& repo, const std::string& prefix) {
    if (!is_hash_prefix(prefix)) return std::vector<Commit>{};
    Argv args{"log", "--no-walk"};
    with_records(args).insert(args.end(), {prefix + "^{commit}", "--"});
    auto run = git.run_git(repo, args, RunMode::Search);
    if (!run) return fail(run.error());
    if (run->code == 0) return parse_log(run->out);
    auto error = classify(run->out, run->err, run->code);
    if (error.kind == ErrorKind::NotARepo) return fail(error);
    return std::vector<Commit>{};
}

} // namespace

Result<std::vector<Commit>> search_commits(Runner& git, const std::string& repo, const std::string& query,
                                           const std::string& field, bool all_branches) {
    const std::string needle(trim(query));
    if (field == "hash") return by_hash(git, repo, needle);
    if (field != "message" && field != "author" && field != "path")
        return fail(GitError::parse("unknown search field: " + field));
    if (needle.empty()) return std::vector<Commit>{};
    Argv args = log_start(all_branches);
    if (field == "path") {
        if (auto ok = validate_repo_relative_path(needle); !ok) return fail(ok.error());
        // A literal pathspec: what was typed names a path, never a glob or a ":(magic)" form.
        args.insert(args.begin(), "--literal-pathspecs");
        with_records(args).insert(args.end(), {"--", needle});
    } else {
        // Glued to its option and read as fixed text, the query is never an option or a pattern.
        args.insert(args.end(), {"--regexp-ignore-case", "--fixed-strings",
                                 (field == "message" ? "--grep=" : "--author=") + needle});
        with_records(args).push_back("--");
    }
    return run_log(git, repo, args, RunMode::Search, !all_branches);
}

} // namespace vm
