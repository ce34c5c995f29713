/*
 * Turns a run of gh into either its output text or an error for the user. Both paths of run_gh end
 * in gh_result, so a start failure, a time-out and a failing exit code are told apart in one
 * place. pr_number_arg checks a number before it goes on the command line.
 */
#include "core/hosting/gh.hpp"

#include <cerrno>
#include <cstring>

#include "core/git/platform.hpp"
#include "core/git/text.hpp"

namespace vm {

namespace {

bool names_login_problem(std::string_view err) {
    const std::string lower = ascii_lower(err);
    for (std::string_view needle : {"gh auth login", "not logged in", "authentication"})
        if (lower.find(needle) != std::string::npos) return true;
    return false;
}

} // namespace

Result<std::string> gh_result(const GhRun& run) {
    if (!run) {
        switch (run.error().kind) {
        case SysError::Kind::NotFound: return fail(GitError::spawn(std::string(gh_not_found_text())));
        case SysError::Kind::TimedOut: return fail(GitError::timeout("gh", kGhSeconds));
        case SysError::Kind::Cancelled: return fail(GitError::cancelled());
        case SysError::Kind::Other: break;
        }
        return fail(GitError::spawn(run.error().text));
    }
    if (run->code == 0) return lossy_utf8(run->out);
    const std::string err(trim(lossy_utf8(run->err)));
    // Tested before the general error, so that login trouble gets its own kind.
    if (names_login_problem(err)) return fail(GitError::of(ErrorKind::Auth, err));
    return fail(GitError::git(err.empty() ? "gh command failed" : err));
}

// The empty-path error has kind Other so that gh_result passes its text on; NotFound would report
// gh itself as missing.
Result<std::string> run_gh(Runner& runner, const std::string& repo, const Argv& args) {
    // An empty path names no folder: gh must not act on whatever repository we happen to run in.
    if (repo.empty()) return gh_result(std::unexpected(SysError{SysError::Kind::Other, std::strerror(ENOENT)}));
    return gh_result(runner.run_gh(repo, args));
}

Result<std::string> pr_number_arg(std::int64_t number) {
    if (number < 0) return fail(GitError::parse("invalid pull request number: " + std::to_string(number)));
    return std::to_string(number);
}

} // namespace vm
