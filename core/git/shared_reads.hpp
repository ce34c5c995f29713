#pragma once
// Identical reads of one repository share one git run while nothing may have changed it since the
// first began: one refresh asks for the status twice (the status itself and the tree's badges), and
// git walks the worktree once. Who may share is decided by the caller that knows which commands
// were issued: it names a read generation for the reads its thread runs.
#include <cstdint>
#include <string>

#include "core/git/runner.hpp"

namespace vm {

// While a scope lives, the shared reads its thread runs on `repo` belong to `generation`: reads of
// one generation have had no command that may change the repository issued between them.
class ReadGenerationScope {
public:
    ReadGenerationScope(const std::string& repo, std::uint64_t generation);
    ~ReadGenerationScope();
    ReadGenerationScope(const ReadGenerationScope&) = delete;
    ReadGenerationScope& operator=(const ReadGenerationScope&) = delete;

private:
    const ReadGenerationScope* previous_;
    const std::string& repo_;
    std::uint64_t generation_;
    friend Result<GitOutput> run_shared_read(Runner&, const std::string&, const Argv&);
};

// A read-only run that joins an identical one of the same generation started moments ago (waiting
// for its answer if it is still running); outside a generation scope, a run of its own.
Result<GitOutput> run_shared_read(Runner& git, const std::string& repo, const Argv& args);

} // namespace vm
