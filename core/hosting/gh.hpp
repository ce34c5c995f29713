#pragma once
// Every hosting operation is one run of the user's own `gh`, through the Runner.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/git/runner.hpp"

namespace vm {

// A pull-request run's outcome: standard output on exit 0, otherwise the error the user sees.
Result<std::string> gh_result(const GhRun& run);
// One pull-request run of gh in the repository's worktree.
Result<std::string> run_gh(Runner& runner, const std::string& repo, const Argv& args);

// The pull-request number as gh's positional argument; a negative one would read as an option.
Result<std::string> pr_number_arg(std::int64_t number);

} // namespace vm
