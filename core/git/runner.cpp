#include "core/git/runner.hpp"

#include <filesystem>

#include "core/git/child.hpp"
#include "core/git/progress.hpp"
#include "core/git/trust.hpp"

namespace vm {

namespace {

bool is_directory(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

unsigned time_limit(RunMode mode) {
    switch (mode) {
    case RunMode::ReadOnly: return 120;
    case RunMode::Writing: return 1200;
    case RunMode::Search: return 30;
    }
    return 120;
}

ChildCommand git_command(const std::string& repo, const Argv& args, RunMode mode) {
    ChildCommand c{"git", git_argv(args, mode), repo, {}, std::nullopt};
    c.env = {{"GIT_TERMINAL_PROMPT", "0"}, {"LC_ALL", "C"}, {"GIT_EDITOR", "true"}, {"GIT_SEQUENCE_EDITOR", "true"}};
    if (mode != RunMode::Writing) c.env.emplace_back("GIT_OPTIONAL_LOCKS", "0");
    if (const auto& path = user_path()) c.env.emplace_back("PATH", *path);
    return c;
}

// gh on the login-shell PATH, never prompting, without colour, reading nothing; cwd empty: ours.
ChildCommand gh_command(const std::string& cwd, const Argv& args) {
    ChildCommand c{"gh", args, cwd, {}, std::nullopt};
    c.env = {{"GIT_TERMINAL_PROMPT", "0"}, {"GH_PROMPT_DISABLED", "1"}, {"NO_COLOR", "1"}};
    if (const auto& path = user_path()) c.env.emplace_back("PATH", *path);
    return c;
}

} // namespace

Argv git_argv(const Argv& args, RunMode mode) {
    if (mode == RunMode::Writing) return args;
    // Reads take none of git's optional locks, so the interface's background refreshes never hold up
    // a writing run; paths are printed as raw bytes, which is what every parser reads.
    Argv full{"-c", "core.quotepath=false", "--no-optional-locks"};
    full.insert(full.end(), args.begin(), args.end());
    return full;
}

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
    case SysError::Kind::Cancelled: return GitError::cancelled();
    case SysError::Kind::Other: break;
    }
    return GitError::spawn(e.text);
}

GitError missing_folder_error(const std::string& folder) {
    return GitError::spawn("the folder \"" + folder + "\" does not exist.");
}

ProcessRunner::ProcessRunner(AllowedSettings allowed)
    : allowed_(std::move(allowed)), listings_(std::make_unique<ConfigListings>()) {}

ProcessRunner::~ProcessRunner() = default;

Result<GitOutput> ProcessRunner::run_git(const std::string& repo, const Argv& args, RunMode mode) {
    return run_git_until(repo, args, mode, {});
}

Result<GitOutput> ProcessRunner::run_git_until(const std::string& repo, const Argv& args, RunMode mode, const OutputEnough& enough) {
    const unsigned limit = time_limit(mode);
    // An empty repo path names no folder; it must not fall back to our own working directory.
    if (repo.empty()) return fail(missing_folder_error(repo));
    // A working folder that is gone fails the start like a missing program; the user must be sent
    // looking for the folder, not for git.
    auto start_failure = [&](const SysError& e) {
        return e.kind == SysError::Kind::NotFound && !is_directory(repo) ? missing_folder_error(repo) : map_spawn_error(e, limit);
    };
    auto entries = listings_->find(repo);
    if (!entries) {
        auto listing = output_with_timeout(git_command(repo, kConfigListing, RunMode::ReadOnly), time_limit(RunMode::ReadOnly));
        if (!listing) return fail(start_failure(listing.error()));
        // A config git cannot read fails the run itself with git's own complaint.
        entries = listing->code == 0 ? parse_config_listing(listing->out) : std::vector<ConfigEntry>{};
        listings_->keep(repo, *entries);
    }
    const auto off =
        neutralise(*entries, hook_settings(repo, *entries), allowed_ ? allowed_(repo) : std::vector<std::string>{}, mode);

    Argv full = off.args;
    full.insert(full.end(), args.begin(), args.end());
    auto command = git_command(repo, full, mode);
    command.enough = enough;
    const ProgressSink* progress = current_progress();
    ProgressReader reader(progress ? *progress : ProgressSink{});
    if (progress) command.on_err = [&reader](std::string_view chunk) { reader.feed(chunk); };
    auto raw = output_with_timeout(command, limit);
    if (!raw) return fail(start_failure(raw.error()));
    // The reply and any refusal read as they would without progress.
    GitOutput out{lossy_utf8(raw->out), lossy_utf8(progress ? without_progress(raw->err) : raw->err), raw->code, raw->stopped};
    if (out.code != 0 && mode == RunMode::Writing && !off.keys.empty()) out.err += "\n\n" + off_note(off.keys);
    return out;
}

Result<GitOutput> Runner::run_git_until(const std::string& repo, const Argv& args, RunMode mode, const OutputEnough&) {
    return run_git(repo, args, mode);
}

GhRun ProcessRunner::run_gh(const std::string& cwd, const Argv& args) {
    auto run = output_with_timeout(gh_command(cwd, args), kGhSeconds);
    // A missing working folder fails the start like a missing program; it must not read as "install gh".
    if (!run && run.error().kind == SysError::Kind::NotFound && !cwd.empty() && !is_directory(cwd))
        run.error().kind = SysError::Kind::Other;
    return run;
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
