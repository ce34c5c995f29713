/*
 * Runs git commands that change history and answers with git's first output line or a bare
 * success. Continue, abort and skip share one path: the kind text is parsed, turned into a git
 * subcommand and run with the matching flag. The other calls build their own argument lists,
 * refusing or fencing off values git could read as options. Dropping a commit first asks git
 * read-only questions, since its rebase fits only a commit with one parent, on the current branch,
 * with no merge above it.
 */
#include "core/history/ops.hpp"

#include "core/git/text.hpp"
#include "core/history/opstate.hpp"
#include "core/history/output.hpp"

namespace vm {

namespace {

Result<std::string> first_line_of(Runner& git, const std::string& repo, const Argv& args) {
    auto run = run_shown(git, repo, args, RunMode::Writing);
    if (!run) return fail(run.error());
    return first_output_line(*run);
}

// Turns an unknown kind into an error before git runs, so request text never becomes a subcommand
// by itself.
Result<OpKind> resumable_kind(const std::string& kind) {
    if (auto k = parse_op_kind(kind)) return *k;
    return fail(GitError::parse("not an operation that can be resumed: " + kind));
}

// The kind goes through op_kind_subcommand because its spelling can differ from git's:
// "cherry_pick" with "--continue" runs git cherry-pick --continue.
Result<std::string> drive(Runner& git, const std::string& repo, const std::string& kind, const char* flag) {
    auto k = resumable_kind(kind);
    if (!k) return fail(k.error());
    return first_line_of(git, repo, {std::string(op_kind_subcommand(*k)), flag});
}

Result<const char*> reset_flag(const std::string& mode) {
    if (mode == "soft") return "--soft";
    if (mode == "mixed") return "--mixed";
    if (mode == "hard") return "--hard";
    return fail(GitError::parse("invalid reset mode: " + mode));
}

const char* const kRootCommit =
    "This is the first commit in the repository, so there is no earlier state to drop it onto.";
const char* const kMergeCommit =
    "This is a merge commit. Dropping it would silently discard everything merged in through its other parent. "
    "Revert it instead, or drop the individual commits from the branch it merged.";
const char* const kNotOnBranch =
    "This commit is not on the current branch, so dropping it would rewrite history it does not belong to. "
    "Switch to a branch that contains it first.";
const char* const kMergeAbove =
    "A merge commit lies between this commit and the tip of the current branch, and dropping it would flatten "
    "that merge. Revert the commit instead.";

// The rebase that drops a commit replays everything between it and HEAD: it must be an ancestor of
// HEAD, and a merge in between would be flattened.
Status check_droppable_from_head(Runner& git, const std::string& repo, const std::string& commit) {
    // Exit code 1 is git's answer "not an ancestor", so it is told apart from real failures, which
    // use other codes. A commit counts as its own ancestor, so HEAD itself passes.
    auto ancestor = git.run_git(repo, {"merge-base", "--is-ancestor", commit, "HEAD"}, RunMode::ReadOnly);
    if (!ancestor) return fail(ancestor.error());
    if (ancestor->code == 1) return fail(GitError::parse(kNotOnBranch));
    if (ancestor->code != 0) return fail(classify(ancestor->out, ancestor->err, ancestor->code));
    // The range leaves out the commit itself and counts merges reachable from HEAD but not from
    // it.
    auto merges = git.run_git_checked(repo, {"rev-list", "--count", "--merges", commit + "..HEAD"}, RunMode::ReadOnly);
    if (!merges) return fail(merges.error());
    // A count that cannot be parsed becomes 1 and is refused like a merge, so the rebase does not
    // start on a guess.
    if (parse_decimal<std::uint64_t>(merges->out, false).value_or(1) != 0) return fail(GitError::parse(kMergeAbove));
    return {};
}

} // namespace

Result<std::string> continue_operation(Runner& git, const std::string& repo, const std::string& kind) {
    return drive(git, repo, kind, "--continue");
}

Result<std::string> abort_operation(Runner& git, const std::string& repo, const std::string& kind) {
    return drive(git, repo, kind, "--abort");
}

Result<std::string> skip_operation(Runner& git, const std::string& repo, const std::string& kind) {
    auto k = resumable_kind(kind);
    if (!k) return fail(k.error());
    // Checked ahead of drive because git merge has no --skip.
    if (*k == OpKind::Merge)
        return fail(GitError::parse("A merge has nothing to skip — resolve the conflicts and continue, or abort it."));
    return drive(git, repo, kind, "--skip");
}

Result<std::string> cherry_pick(Runner& git, const std::string& repo, const std::string& hash) {
    if (auto ok = refuse_option_like("revision", hash); !ok) return fail(ok.error());
    return first_line_of(git, repo, {"cherry-pick", hash});
}

Result<std::string> revert_commit(Runner& git, const std::string& repo, const std::string& hash) {
    if (auto ok = refuse_option_like("revision", hash); !ok) return fail(ok.error());
    return first_line_of(git, repo, {"revert", "--no-edit", hash});
}

Result<std::string> merge_branch(Runner& git, const std::string& repo, const std::string& name) {
    // --end-of-options makes git read a name such as "-x" as a revision, so no refusal is needed
    // first.
    return first_line_of(git, repo, {"merge", "--no-edit", "--end-of-options", name});
}

Result<std::string> rebase_onto(Runner& git, const std::string& repo, const std::string& onto) {
    return first_line_of(git, repo, {"rebase", "--end-of-options", onto});
}

Status reset_to(Runner& git, const std::string& repo, const std::string& hash, const std::string& mode) {
    auto flag = reset_flag(mode);
    if (!flag) return fail(flag.error());
    if (auto ok = refuse_option_like("revision", hash); !ok) return ok;
    // The closing "--" makes git take the revision as a revision even where a file has its name.
    return run_writing(git, repo, {"reset", *flag, hash, "--"});
}

// With commits A, B, C, D and HEAD at D, dropping B gives the ids B and A; the rebase replays C
// and D onto A, and both get new ids. A conflict leaves the rebase in progress for
// continue_operation or abort_operation.
Status drop_commit(Runner& git, const std::string& repo, const std::string& hash) {
    if (auto ok = refuse_option_like("revision", hash); !ok) return ok;
    auto parents = git.run_git_checked(repo, {"rev-list", "--parents", "-n", "1", hash, "--"}, RunMode::ReadOnly);
    if (!parents) return fail(parents.error());
    // rev-list prints the commit's id followed by its parents' ids: one word is a root commit, two
    // an ordinary commit, three or more a merge.
    auto ids = words(parents->out);
    if (ids.size() == 1) return fail(GitError::parse(kRootCommit));
    if (ids.size() > 2) return fail(GitError::parse(kMergeCommit));
    if (ids.empty()) return fail(GitError::parse("no commit found for " + hash));
    if (auto ok = check_droppable_from_head(git, repo, ids[0]); !ok) return ok;
    // The resolved ids stand for hash^ and hash: the same commits, and nothing an option parser reads.
    return run_writing(git, repo, {"rebase", "--onto", ids[1], ids[0]});
}

} // namespace vm
