/*
 * Commits the staged changes through git and tells whether HEAD is already contained in the
 * upstream branch. A commit takes its message from a temporary file, or keeps the old one when
 * amending with a blank message.
 */
#include "core/working/commit.hpp"

#include <optional>

#include "core/git/tempfile.hpp"
#include "core/git/text.hpp"

namespace vm {

Result<CommitResult> commit(Runner& git, const std::string& repo_path, const std::string& message, bool amend) {
    Argv args;
    std::optional<TempFile> message_file; // lives until git has run
    // Trimming only decides whether the message is blank; the file receives the text untrimmed.
    if (!trim(message).empty()) {
        // The message travels in a file, so no text can reach git's command line.
        auto file = TempFile::create("vellumora-commit-msg-", message);
        if (!file) return fail(file.error());
        message_file.emplace(std::move(*file));
        args = {"commit", "-F", message_file->path().string()};
        if (amend) args.push_back("--amend");
    } else if (amend) {
        // Without --no-edit git would open an editor for the message.
        args = {"commit", "--amend", "--no-edit"};
    } else {
        return fail(GitError::parse("Commit message is empty."));
    }
    auto out = git.run_git_checked(repo_path, args, RunMode::Writing);
    if (!out) return fail(out.error());
    return CommitResult{std::string(trim(out->out))};
}

// Uses run_git, not the checked form, because the exit code is the answer: 0 means HEAD is an
// ancestor of, or equal to, the upstream. Every other code gives false, including the failure when
// the branch has no upstream. Nothing is fetched, so the answer reflects the local copy of the
// upstream ref.
Result<bool> head_is_pushed(Runner& git, const std::string& repo_path) {
    auto out = git.run_git(repo_path, {"merge-base", "--is-ancestor", "HEAD", "@{u}"},
                           RunMode::ReadOnly);
    if (!out) return fail(out.error());
    return out->code == 0;
}

} // namespace vm
