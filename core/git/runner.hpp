#pragma once
// Every git and gh run goes through a Runner. Production uses ProcessRunner; tests use a fake that records
// the argument vector and answers with canned output.
#include <functional>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/git/error.hpp"
#include "core/git/text.hpp"

namespace vm {

struct GitOutput {
    std::string out;      // standard output, lossy UTF-8
    std::string err;      // standard error, lossy UTF-8
    int code = 0;         // exit status, -1 when ended by a signal
    bool stopped = false; // ended early because the output read was enough
};

// Given git's standard output so far: true when it holds all the caller needs.
using OutputEnough = std::function<bool(std::string_view)>;

// ReadOnly: no optional locks, raw paths, 120 s; Writing: 1200 s; Search: read-only with 30 s, for a
// search the user waits on, which must not hold a worker for minutes over a huge history.
enum class RunMode { ReadOnly, Writing, Search };

using Argv = std::vector<std::string>;

struct RawOutput {
    std::string out;      // raw bytes
    std::string err;      // raw bytes
    int code = 0;         // -1 when ended by a signal
    bool stopped = false; // ended by `enough`: the output is cut there, the code means nothing
};

struct SysError {
    enum class Kind { NotFound, TimedOut, Cancelled, Other } kind = Kind::Other;
    std::string text;
};

// A run of gh: its output, or why it could not be started or finished in time.
using GhRun = std::expected<RawOutput, SysError>;

inline constexpr unsigned kGhSeconds = 120;

class Runner {
public:
    virtual ~Runner() = default;
    // Fails only when git cannot be started or finished in time.
    virtual Result<GitOutput> run_git(const std::string& repo, const Argv& args, RunMode mode) = 0;
    // As run_git, ending git as soon as `enough` says its output suffices (`stopped` is then set).
    // Runners that cannot stop early read to the end.
    virtual Result<GitOutput> run_git_until(const std::string& repo, const Argv& args, RunMode mode, const OutputEnough& enough);
    // A non-zero exit becomes classify(out, err, code).
    Result<GitOutput> run_git_checked(const std::string& repo, const Argv& args, RunMode mode);
    // As run_git_checked, standard output only, untrimmed.
    Result<std::string> git_stdout(const std::string& repo, const Argv& args, RunMode mode);
    // gh in `cwd` (empty: ours); failures are left as they are for the hosting area to word.
    virtual GhRun run_gh(const std::string& cwd, const Argv& args) = 0;
};

// The argument vector git is started with: read-only runs get their common prefix here, so the
// commands write only what they ask git for.
Argv git_argv(const Argv& args, RunMode mode);

class ConfigListings;

// The settings of a repository's own config that the user allows to run programs, as "key=value"
// texts; none for a repository the user has not trusted.
using AllowedSettings = std::function<std::vector<std::string>(const std::string& repo)>;

// Runs the user's git. Every run in a repository first reads the repository's config (cached while
// its files are unchanged) and switches off the settings that run programs which are not allowed.
class ProcessRunner final : public Runner {
public:
    explicit ProcessRunner(AllowedSettings allowed = {});
    ~ProcessRunner() override;
    Result<GitOutput> run_git(const std::string& repo, const Argv& args, RunMode mode) override;
    Result<GitOutput> run_git_until(const std::string& repo, const Argv& args, RunMode mode, const OutputEnough& enough) override;
    GhRun run_gh(const std::string& cwd, const Argv& args) override;

private:
    AllowedSettings allowed_;
    std::unique_ptr<ConfigListings> listings_;
};

// --- the timed child runner, shared with the gh runner ---

struct ChildCommand {
    std::string program;                                    // resolved through the child's PATH
    Argv args;                                              // not including the program
    std::string cwd;                                        // empty: inherit
    std::vector<std::pair<std::string, std::string>> env;   // set on top of the inherited environment
    std::optional<std::string> stdin_data;                  // absent: /dev/null
    // Given the standard output read so far: true ends the child there (its output kept).
    OutputEnough enough = {};
    // Given each piece of standard error as it arrives (progress is read while the child runs).
    std::function<void(std::string_view)> on_err = {};
};

// Runs the child in its own process group with both pipes drained; at the limit the whole group is
// terminated. Always reaps the child.
std::expected<RawOutput, SysError> output_with_timeout(const ChildCommand& cmd, unsigned seconds);
GitError map_spawn_error(const SysError& e, unsigned seconds);
// The start failure of a run whose working folder does not exist, naming the folder.
GitError missing_folder_error(const std::string& folder);

// The PATH of git and gh children, never waited for: the login shell's once its probe answered;
// until then (or when it gives none, or was never started) the answer of an earlier run given to
// start_user_path_probe, else the inherited PATH with the usual tool folders. Always a text.
std::optional<std::string> user_path();
// Starts the one probe of the process on a thread of its own; `on_answer` receives the PATH found
// (to keep it for the next run). Later calls do nothing.
void start_user_path_probe(std::optional<std::string> previous = std::nullopt,
                           std::function<void(const std::string&)> on_answer = {});
// Waits for a started probe to end.
void finish_user_path_probe();
// The probe itself: the login shell's PATH, or nullopt.
std::optional<std::string> resolve_user_path();

// Ends every running child (its process group is signalled as at its time limit) and fails every
// later run at once: for quitting, so that no hung child keeps the application alive.
void end_child_processes();

} // namespace vm
