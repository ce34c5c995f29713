/*
 * Lists branches, counts commits ahead and behind, and switches, creates, renames or deletes
 * branches by running git. Queries run read-only and their text output is parsed here, while every
 * change goes through run_writing. Names from the caller are kept from being read as options, by
 * --end-of-options, by being the value of -c, or by an explicit refusal before checkout.
 */
#include "core/history/branch.hpp"

#include "core/git/text.hpp"
#include "core/history/output.hpp"

namespace vm {

namespace {

// Git prints an empty field for a branch without an upstream; that and a missing field both become
// nullopt, which to_json writes as null.
std::optional<std::string> non_empty(const std::vector<std::string_view>& f, std::size_t i) {
    if (i >= f.size() || f[i].empty()) return std::nullopt;
    return std::string(f[i]);
}

// A missing word, or one that is negative, malformed or too large for 64 bits, counts as 0.
std::uint64_t count_or_zero(const std::vector<std::string>& w, std::size_t i) {
    if (i >= w.size()) return 0;
    return parse_decimal<std::uint64_t>(w[i], false).value_or(0);
}

} // namespace

Json BranchInfo::to_json() const {
    return Json{{"name", name},
                {"oid", oid},
                {"upstream", upstream ? Json(*upstream) : Json(nullptr)},
                {"track", track ? Json(*track) : Json(nullptr)},
                {"is_remote", is_remote},
                {"committed", committed}};
}

Json AheadBehind::to_json() const { return Json{{"ahead", ahead}, {"behind", behind}, {"has_upstream", has_upstream}}; }

std::vector<BranchInfo> parse_branches(std::string_view out) {
    std::vector<BranchInfo> branches;
    for (auto line : non_blank_lines(out)) {
        // Git allows no control characters in ref names, so a tab can only be a separator.
        auto f = split(line, '\t');
        // A remote's HEAD is a pointer to another branch, not one of its own. The full ref name is
        // tested because the short one may be just "origin".
        if (f.size() < 3 || f[0].ends_with("/HEAD")) continue;
        branches.push_back({std::string(f[1]), std::string(f[2]), non_empty(f, 3), non_empty(f, 4),
                            f[0].starts_with("refs/remotes/"), f.size() > 5 ? parse_i64_or_zero(f[5]) : 0});
    }
    return branches;
}

Result<std::vector<BranchInfo>> list_branches(Runner& git, const std::string& repo) {
    auto out = git.git_stdout(repo,
                              {"for-each-ref",
                               "--format=%(refname)%09%(refname:short)%09%(objectname:short)%09%(upstream:short)"
                               "%09%(upstream:track)%09%(committerdate:unix)",
                               "refs/heads", "refs/remotes"},
                              RunMode::ReadOnly);
    if (!out) return fail(out.error());
    return parse_branches(*out);
}

Result<AheadBehind> ahead_behind(Runner& git, const std::string& repo) {
    auto run = git.run_git(repo, {"rev-list", "--left-right", "--count", "@{u}...HEAD"},
                           RunMode::ReadOnly);
    if (!run) return fail(run.error());
    // Any non-zero exit is treated as having no upstream; only a failure to run git at all is
    // returned as an error.
    if (run->code == 0) {
        // The left side of the range is the upstream, so its count comes first: "2 3" means 2
        // behind and 3 ahead.
        auto counts = words(run->out);
        return AheadBehind{count_or_zero(counts, 1), count_or_zero(counts, 0), true};
    }
    // Without an upstream, "ahead" counts the commits that are on no remote-tracking branch.
    auto local = git.run_git(repo, {"rev-list", "--count", "HEAD", "--not", "--remotes"},
                             RunMode::ReadOnly);
    std::uint64_t ahead = 0;
    // A failure here, such as in a repository without commits, leaves ahead at 0 instead of
    // failing the call.
    if (local && local->code == 0) ahead = parse_decimal<std::uint64_t>(local->out, false).value_or(0);
    return AheadBehind{ahead, 0, false};
}

Status switch_branch(Runner& git, const std::string& repo, const std::string& name) {
    return run_writing(git, repo, {"switch", "--end-of-options", name});
}

// The name is the value of -c, so git never reads it as an option (and refuses "-x" as a name).
Status create_branch(Runner& git, const std::string& repo, const std::string& name) {
    return run_writing(git, repo, {"switch", "-c", name});
}

Status create_branch_at(Runner& git, const std::string& repo, const std::string& name, const std::string& start) {
    return run_writing(git, repo, {"switch", "-c", name, "--end-of-options", start});
}

Status switch_force(Runner& git, const std::string& repo, const std::string& name) {
    // With --force git throws away local changes that would otherwise stop the switch.
    return run_writing(git, repo, {"switch", "--force", "--end-of-options", name});
}

Status rename_branch(Runner& git, const std::string& repo, const std::string& old_name, const std::string& new_name) {
    // With -m git refuses a new name that another branch already has, so no branch is overwritten.
    return run_writing(git, repo, {"branch", "-m", "--end-of-options", old_name, new_name});
}

Status delete_branch(Runner& git, const std::string& repo, const std::string& name, bool force) {
    // -d makes git refuse a branch that is not fully merged; -D deletes it regardless, which can
    // leave its commits on no branch.
    return run_writing(git, repo, {"branch", force ? "-D" : "-d", "--end-of-options", name});
}

Status checkout_detached(Runner& git, const std::string& repo, std::string_view what, const std::string& rev) {
    // This must come before the run, since rev stands where checkout still accepts options: "-f"
    // would be taken as a flag.
    if (auto ok = refuse_option_like(what, rev); !ok) return ok;
    return run_writing(git, repo, {"checkout", rev, "--"});
}

Status checkout_commit(Runner& git, const std::string& repo, const std::string& hash) {
    return checkout_detached(git, repo, "revision", hash);
}

} // namespace vm
