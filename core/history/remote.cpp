#include "core/history/remote.hpp"

#include "core/git/progress.hpp"
#include "core/git/text.hpp"
#include "core/history/output.hpp"

namespace vm {

namespace {

Result<std::string> reply_of(Runner& git, const std::string& repo, const Argv& args) {
    auto run = run_shown(git, repo, args, RunMode::Writing);
    if (!run) return fail(run.error());
    return reply_text(*run);
}

const char* pull_flag(const std::string& mode) {
    if (mode == "ff-only") return "--ff-only";
    if (mode == "rebase") return "--rebase";
    return "--no-rebase";
}

// In a refspec a leading "+" forces the update past git's fast-forward check, so a branch named
// that way is refused rather than pushed or fetched by force.
Status refuse_forcing_name(const std::string& branch) {
    if (!branch.starts_with('+')) return {};
    return fail(GitError::parse("a branch name beginning with \"+\" would force the update: " + branch));
}

// git exits 0 when it cannot re-apply the autostash and says so only on standard error; the reply
// must carry that notice or the conflict would read as success.
std::string pull_reply(const GitOutput& o) {
    auto reply = reply_text(o);
    auto err = trim(o.err);
    if (!ascii_lower(err).contains("applying autostash resulted in conflicts") || reply == err) return reply;
    return reply + "\n" + std::string(err);
}

bool is_upstream_name_mismatch(std::string_view err) {
    auto text = ascii_lower(err);
    return text.contains("does not match the name of your current branch") ||
           (text.contains("upstream branch of your current branch") && text.contains("does not match"));
}

Result<std::string> push_with_upstream(Runner& git, const std::string& repo, const std::string& remote,
                                       const std::string& branch) {
    if (auto ok = refuse_forcing_name(branch); !ok) return fail(ok.error());
    return reply_of(git, repo, with_progress({"push", "-u", "--end-of-options", remote, branch}));
}

// git refuses a plain push when the upstream's branch name differs from the local one; push the
// branch to a same-named remote branch instead, which becomes its upstream.
Result<std::string> repair_upstream_push(Runner& git, const std::string& repo, const std::string& remote,
                                         const GitOutput& refused) {
    auto head = git.run_git_checked(repo, {"symbolic-ref", "--quiet", "--short", "HEAD"}, RunMode::ReadOnly);
    auto branch = head ? std::string(trim(head->out)) : std::string();
    if (branch.empty()) return fail(classify(refused.out, refused.err, refused.code));
    return push_with_upstream(git, repo, remote, branch);
}

} // namespace

Result<std::string> fetch(Runner& git, const std::string& repo) { return reply_of(git, repo, with_progress({"fetch", "--prune"})); }

Result<std::string> pull(Runner& git, const std::string& repo, const std::string& mode, bool autostash) {
    Argv args = with_progress({"pull", pull_flag(mode)});
    if (autostash) args.push_back("--autostash");
    auto run = run_shown(git, repo, args, RunMode::Writing);
    if (!run) return fail(run.error());
    return pull_reply(*run);
}

Result<std::string> push(Runner& git, const std::string& repo, bool set_upstream,
                         const std::optional<std::string>& remote, const std::optional<std::string>& branch) {
    const std::string target = remote.value_or("origin");
    if (set_upstream) {
        if (!branch) return fail(GitError::parse("a branch name is required to set upstream"));
        return push_with_upstream(git, repo, target, *branch);
    }
    auto run = run_shown_unchecked(git, repo, with_progress({"push"}), RunMode::Writing);
    if (!run) return fail(run.error());
    if (run->code == 0) return reply_text(*run);
    if (is_upstream_name_mismatch(run->err)) return repair_upstream_push(git, repo, target, *run);
    return fail(classify(run->out, run->err, run->code));
}

Result<std::string> push_branch(Runner& git, const std::string& repo, const std::string& remote, const std::string& branch) {
    if (auto ok = refuse_forcing_name(branch); !ok) return fail(ok.error());
    return reply_of(git, repo, with_progress({"push", "--end-of-options", remote, branch}));
}

Result<std::string> update_branch(Runner& git, const std::string& repo, const std::string& remote, const std::string& branch) {
    if (auto ok = refuse_forcing_name(branch); !ok) return fail(ok.error());
    return reply_of(git, repo, with_progress({"fetch", "--end-of-options", remote, branch + ":" + branch}));
}

Status set_upstream(Runner& git, const std::string& repo, const std::string& branch, const std::string& upstream) {
    return run_writing(git, repo, {"branch", "--set-upstream-to=" + upstream, "--end-of-options", branch});
}

} // namespace vm
