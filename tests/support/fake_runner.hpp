#pragma once
// A Runner that records every call and answers from a queue of canned outputs.
#include <deque>
#include <stdexcept>

#include "core/git/runner.hpp"

namespace vm::test {

struct Call {
    std::string repo;
    Argv args;
    RunMode mode;
};

class FakeRunner final : public Runner {
public:
    std::vector<Call> calls;
    std::deque<Result<GitOutput>> replies; // consumed in order; empty: success with no output

    FakeRunner& reply(std::string out, std::string err = {}, int code = 0) {
        replies.push_back(GitOutput{std::move(out), std::move(err), code});
        return *this;
    }
    FakeRunner& reply_error(GitError e) {
        replies.push_back(fail(std::move(e)));
        return *this;
    }

    Result<GitOutput> run_git(const std::string& repo, const Argv& args, RunMode mode) override {
        calls.push_back({repo, args, mode});
        if (replies.empty()) return GitOutput{};
        auto r = std::move(replies.front());
        replies.pop_front();
        return r;
    }
};

} // namespace vm::test
