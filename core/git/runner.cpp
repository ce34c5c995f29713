#include "core/git/runner.hpp"

#include "core/git/child.hpp"

namespace vm {

namespace {

unsigned time_limit(RunMode mode) {
    switch (mode) {
    case RunMode::ReadOnly: return 120;
    case RunMode::Writing: return 1200;
    case RunMode::Search: return 30;
    }
    return 120;
}

ChildCommand git_command(const std::string& repo, const Argv& args, RunMode mode) {
    ChildCommand c{"git", args, repo, {}, std::nullopt};
    c.env = {{"GIT_TERMINAL_PROMPT", "0"}, {"LC_ALL", "C"}, {"GIT_EDITOR", "true"}, {"GIT_SEQUENCE_EDITOR", "true"}};
    if (mode != RunMode::Writing) c.env.emplace_back("GIT_OPTIONAL_LOCKS", "0");
    if (const auto& path = user_path()) c.env.emplace_back("PATH", *path);
    return c;
}

} // namespace

std::expected<RawOutput, SysError> output_with_timeout(const ChildCommand& cmd, unsigned seconds) {
    auto r = run_child(cmd, ChildLimit{std::chrono::seconds(seconds)});
    if (!r && r.error().kind == SysError::Kind::TimedOut)
        r.error().text = "process timed out after " + std::to_string(seconds) + " seconds";
    return r;
}

GitError map_spawn_error(const SysError& e, unsigned seconds) {
    switch (e.kind) {
    case SysError::Kind::NotFound: return GitError::spawn("the `git` executable was not found on your PATH.");
    case SysError::Kind::TimedOut: return GitError::timeout("git", seconds);
    case SysError::Kind::Other: break;
    }
    return GitError::spawn(e.text);
}

Result<GitOutput> ProcessRunner::run_git(const std::string& repo, const Argv& args, RunMode mode) {
    const unsigned limit = time_limit(mode);
    // An empty repo path names no folder; it must not fall back to our own working directory.
    if (repo.empty()) return fail(map_spawn_error({SysError::Kind::NotFound, {}}, limit));
    auto raw = output_with_timeout(git_command(repo, args, mode), limit);
    if (!raw) return fail(map_spawn_error(raw.error(), limit));
    return GitOutput{lossy_utf8(raw->out), lossy_utf8(raw->err), raw->code};
}

Result<GitOutput> Runner::run_git_checked(const std::string& repo, const Argv& args, RunMode mode) {
    auto r = run_git(repo, args, mode);
    if (r && r->code != 0) return fail(classify(r->out, r->err, r->code));
    return r;
}

Result<std::string> Runner::git_stdout(const std::string& repo, const Argv& args, RunMode mode) {
    auto r = run_git_checked(repo, args, mode);
    if (!r) return fail(std::move(r.error()));
    return std::move(r->out);
}

} // namespace vm
