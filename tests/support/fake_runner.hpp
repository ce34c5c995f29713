#pragma once
// A Runner that records every git and gh call and answers from queues of canned outputs.
// Strict mode instead takes a script of expected calls: a call that is not the next one expected
// fails the test, and so does an expected call that was never made.
#include <deque>
#include <mutex>
#include <stdexcept>

#include <gtest/gtest.h>

#include "core/git/runner.hpp"

namespace vm::test {

struct Call {
    std::string repo;
    Argv args;
    RunMode mode;
    std::string program = "git";
};

class FakeRunner final : public Runner {
public:
    std::vector<Call> calls;
    std::deque<Result<GitOutput>> replies; // consumed in order; empty: success with no output
    std::deque<GhRun> gh_replies;          // likewise for gh

    FakeRunner& reply(std::string out, std::string err = {}, int code = 0) {
        replies.push_back(GitOutput{std::move(out), std::move(err), code});
        return *this;
    }
    FakeRunner& reply_error(GitError e) {
        replies.push_back(fail(std::move(e)));
        return *this;
    }
    FakeRunner& reply_gh(std::string out, std::string err = {}, int code = 0) {
        gh_replies.push_back(RawOutput{std::move(out), std::move(err), code});
        return *this;
    }

    // Strict mode: each call must be the next expected one, in order, and all must be made.
    FakeRunner& expect_git(std::string repo, Argv args, RunMode mode, GitOutput out = {}) {
        strict_ = true;
        script_.push_back({{std::move(repo), std::move(args), mode, "git"}, std::move(out), {}});
        return *this;
    }
    FakeRunner& expect_gh(std::string cwd, Argv args, GhRun out = RawOutput{}) {
        strict_ = true;
        script_.push_back({{std::move(cwd), std::move(args), RunMode::Writing, "gh"}, {}, std::move(out)});
        return *this;
    }

    ~FakeRunner() override {
        for (const auto& e : script_) ADD_FAILURE() << "expected call never made: " << describe(e.call);
    }

    // Safe from several threads: some commands run their reads side by side.
    Result<GitOutput> run_git(const std::string& repo, const Argv& args, RunMode mode) override {
        std::lock_guard lock(mu_);
        calls.push_back({repo, args, mode, "git"});
        if (strict_) {
            auto e = next_expected(calls.back());
            if (!e) return fail(GitError::git("unexpected git call"));
            return std::move(e->git);
        }
        if (replies.empty()) return GitOutput{};
        auto r = std::move(replies.front());
        replies.pop_front();
        return r;
    }

    GhRun run_gh(const std::string& cwd, const Argv& args) override {
        calls.push_back({cwd, args, RunMode::Writing, "gh"});
        if (strict_) {
            auto e = next_expected(calls.back());
            if (!e) return std::unexpected(SysError{SysError::Kind::Other, "unexpected gh call"});
            return std::move(e->gh);
        }
        if (gh_replies.empty()) return RawOutput{};
        auto r = std::move(gh_replies.front());
        gh_replies.pop_front();
        return r;
    }

private:
    std::mutex mu_;
    struct Expected {
        Call call;
        GitOutput git;
        GhRun gh;
    };

    static std::string describe(const Call& c) {
        std::string s = c.program + " in \"" + c.repo + "\":";
        for (const auto& a : c.args) s += " [" + a + "]";
        if (c.program == "git") s += c.mode == RunMode::ReadOnly ? " (read-only)" : " (writing)";
        return s;
    }

    std::optional<Expected> next_expected(const Call& got) {
        if (script_.empty()) {
            ADD_FAILURE() << "unexpected call: " << describe(got);
            return std::nullopt;
        }
        Expected e = std::move(script_.front());
        script_.pop_front();
        const Call& want = e.call;
        if (got.program != want.program || got.repo != want.repo || got.args != want.args ||
            (want.program == "git" && got.mode != want.mode)) {
            ADD_FAILURE() << "unexpected call: " << describe(got) << "\n  expected: " << describe(want);
            return std::nullopt;
        }
        return e;
    }

    bool strict_ = false;
    std::deque<Expected> script_;
};

} // namespace vm::test
