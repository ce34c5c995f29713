#pragma once
// History operations: cherry-pick, revert, merge, rebase, reset, dropping a commit, and driving an
// operation that git left in progress. The text-answering ones answer git's first output line.
#include <string>

#include "core/git/runner.hpp"

namespace vm {

Result<std::string> continue_operation(Runner& git, const std::string& repo, const std::string& kind);
Result<std::string> abort_operation(Runner& git, const std::string& repo, const std::string& kind);
Result<std::string> skip_operation(Runner& git, const std::string& repo, const std::string& kind);
Result<std::string> cherry_pick(Runner& git, const std::string& repo, const std::string& hash);
Result<std::string> revert_commit(Runner& git, const std::string& repo, const std::string& hash);
Result<std::string> merge_branch(Runner& git, const std::string& repo, const std::string& name);
Result<std::string> rebase_onto(Runner& git, const std::string& repo, const std::string& onto);
Status reset_to(Runner& git, const std::string& repo, const std::string& hash, const std::string& mode);
Status drop_commit(Runner& git, const std::string& repo, const std::string& hash);

} // namespace vm
