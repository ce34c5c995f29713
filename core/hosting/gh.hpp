#pragma once
// Every hosting operation is one run of the user's own `gh`, started here.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/git/runner.hpp"

namespace vm {

inline constexpr unsigned kGhSeconds = 120;
inline constexpr std::string_view kGhNotFound =
    "The GitHub CLI (`gh`) was not found. Install it (brew install gh) and run `gh auth login`.";

using GhRun = std::expected<RawOutput, SysError>;

// gh on the login-shell PATH, never prompting, without colour, reading nothing; cwd empty: ours.
ChildCommand gh_command(const std::string& cwd, const Argv& args);
GhRun run_gh_raw(const std::string& cwd, const Argv& args);

// A pull-request run's outcome: standard output on exit 0, otherwise the error the user sees.
Result<std::string> gh_result(const GhRun& run);
// One pull-request run of gh in the repository's worktree.
Result<std::string> run_gh(const std::string& repo, const Argv& args);

// The pull-request number as gh's positional argument; a negative one would read as an option.
Result<std::string> pr_number_arg(std::int64_t number);

} // namespace vm
