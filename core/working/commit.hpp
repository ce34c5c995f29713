#pragma once
// Committing the staged changes, and whether HEAD is already on the upstream.
#include <string>

#include "core/git/runner.hpp"
#include "core/json.hpp"

namespace vm {

struct CommitResult {
    std::string summary; // git's standard output, trimmed
    Json to_json() const { return Json{{"summary", summary}}; }
};

// A blank message with `amend` keeps the current commit's message.
Result<CommitResult> commit(Runner& git, const std::string& repo_path, const std::string& message, bool amend);
Result<bool> head_is_pushed(Runner& git, const std::string& repo_path);

} // namespace vm
