// Network operations through the bridge with real git: progress, cancellation, and replies that
// read as they do without progress.
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "core/bridge/dispatcher.hpp"
#include "core/registry/registry.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_repo.hpp"

using namespace vm;
using namespace vm::test;
using namespace std::chrono;

namespace {

// Fills the places of the host commands, which these tests do not use.
MainHandler unused() {
    return [](const Args&) -> std::expected<void, std::string> { return {}; };
}

class OperationsTest : public ::testing::Test {
protected:
    OperationsTest() : table(make_command_table({unused(), unused(), unused()})), dispatcher(table, git, 4) {
        isolate_git_config();
        remote.commit_file("a.txt", "one\n", "first");
        // The copy is bare because git by default refuses a push to the branch that is checked out
        // in an ordinary repository.
        run_git_in(bare.str(), {"clone", "-q", "--bare", remote.str(), bare.str() + "/origin.git"});
    }

    // The request's answer, and the progress records it reported on the way.
    Outcome call(const std::string& name, Json args, std::vector<Json>* progress = nullptr) {
        // Shared with the reply callback, so the promise lives until set_value has returned, even
        // if this function has already woken up and left.
        auto answer = std::make_shared<std::promise<Outcome>>();
        auto done = answer->get_future();
        dispatcher.dispatch(name, std::move(args), [answer](Outcome o) { answer->set_value(std::move(o)); },
                            [this, progress](std::string_view event, const Json& p) {
                                // Records can arrive on another thread than the one waiting below.
                                // Other events, and records nobody asked for, are dropped.
                                std::lock_guard lock(mu);
                                if (progress && event == "progress") progress->push_back(p);
                            });
        return done.get();
    }

    // A remote reached through a "ssh" that waits before it lets git talk: its pid lands in `pidfile`.
    std::string slow_remote() {
        const auto script = (dir / "slow-ssh").string();
        // The script writes its own pid first, which tells the test that git is now waiting. The
        // sleep is a child of that shell, so ending the run properly means ending the whole
        // process group. With the "simple" variant git passes the host and then the command, which
        // is why $2 is what would be run.
        std::ofstream(script) << "#!/bin/sh\necho $$ > " << (dir / "pid").string() << "\nsleep 60\neval \"$2\"\n";
        fs::permissions(script, fs::perms::owner_all);
        ::setenv("GIT_SSH_COMMAND", script.c_str(), 1);
        ::setenv("GIT_SSH_VARIANT", "simple", 1);
        // The host is never contacted, since the script ignores its first argument. The path is
        // already absolute and so supplies the slash after the host.
        return "ssh://example.invalid" + bare.str() + "/origin.git";
    }

    // Cancels `id` once the slow remote is waiting; returns the waiting process's pid.
    std::future<pid_t> cancel_when_waiting(const std::string& id) {
        // Runs on a thread of its own, because the test's thread is blocked in the very call that
        // is to be cancelled.
        return std::async(std::launch::async, [this, id] {
            // Waits at most 500 times 20 ms, that is 10 seconds, for the pid to appear.
            for (int i = 0; i < 500 && dir.read("pid").empty(); ++i) std::this_thread::sleep_for(milliseconds(20));
            // The leading 0 turns an empty file into pid 0 where stoi would otherwise throw; a
            // real pid keeps its value, as the text is read as decimal.
            const pid_t pid = std::stoi("0" + dir.read("pid"));
            call("cancel_operation", {{"operationId", id}});
            return pid;
        });
    }

    // The variables belong to the whole process and would otherwise send later tests through the
    // slow script.
    void TearDown() override {
        ::unsetenv("GIT_SSH_COMMAND");
        ::unsetenv("GIT_SSH_VARIANT");
    }

    CommandTable table;
    ProcessRunner git;
    // Built from table and git, so it has to be declared after them: members are set up in the
    // order of declaration.
    Dispatcher dispatcher;
    std::mutex mu;
    TempRepo remote;
    TempDir bare, dir;
};

const Json kCancelled = {{"kind", "cancelled"}, {"message", "Cancelled"}};

} // namespace

TEST_F(OperationsTest, CloneReportsProgressAndRepliesAsWithout) {
    std::vector<Json> progress;
    auto cloned = call("clone_repo", {{"url", "file://" + bare.str() + "/origin.git"}, {"destParent", dir.str()},
                                      {"operationId", "op-clone"}}, &progress);
    ASSERT_TRUE(cloned.ok) << cloned.value.dump();
    EXPECT_EQ(cloned.value["path"], (dir / "origin").string());
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back()["operation_id"], "op-clone");
    EXPECT_EQ(progress.back()["percent"], 100);

    // Fetch and push answer the same text whether or not progress was followed.
    const auto repo = (dir / "origin").string();
    run_git_in(repo, {"config", "user.name", "T"});
    run_git_in(repo, {"config", "user.email", "t@example.com"});
    // The empty id stands for a run without operationId. The id also goes into the files, so each
    // pass has something new to commit.
    for (const char* id : {"op-1", ""}) {
        // The pass before pushed a commit from the clone. Without taking it in first, the push two
        // lines below would be refused as not a fast-forward.
        remote.git({"pull", "-q", "--ff-only", bare.str() + "/origin.git", "main"});
        remote.commit_file("a.txt", std::string("two ") + id + "\n", "second");
        remote.git({"push", "-q", bare.str() + "/origin.git", "main"});
        Json args = {{"repoPath", repo}};
        if (*id) args["operationId"] = id;
        auto fetched = call("fetch", args);
        ASSERT_TRUE(fetched.ok) << fetched.value.dump();
        // The text has to begin with git's own summary, so no progress lines may be left in front
        // of it.
        EXPECT_TRUE(fetched.value.get<std::string>().starts_with("From file://")) << fetched.value;
        // Brings the clone up to the fetched commit, so that its own push further down is a
        // fast-forward.
        run_git_in(repo, {"merge", "-q", "--ff-only", "origin/main"});
        std::ofstream(repo + "/b.txt") << id << "\n";
        run_git_in(repo, {"add", "-A"});
        run_git_in(repo, {"commit", "-q", "-m", "local"});
        args["setUpstream"] = false;
        auto pushed = call("push", args);
        ASSERT_TRUE(pushed.ok) << pushed.value.dump();
        EXPECT_TRUE(pushed.value.get<std::string>().starts_with("To file://")) << pushed.value;
    }
}

TEST_F(OperationsTest, CancellingAFetchEndsItsProcessGroupWithTheCancelError) {
    const auto repo = dir / "work";
    // The clone is made over the plain path first; only then does origin point to the slow remote,
    // so that the fetch alone gets stuck.
    run_git_in(dir.str(), {"clone", "-q", bare.str() + "/origin.git", "work"});
    run_git_in(repo.string(), {"remote", "set-url", "origin", slow_remote()});
    // Has to be started before the fetch, which does not return until it is cancelled.
    auto waiting = cancel_when_waiting("op-fetch");
    const auto start = steady_clock::now();
    auto fetched = call("fetch", {{"repoPath", repo.string()}, {"operationId", "op-fetch"}});
    const pid_t pid = waiting.get();
    EXPECT_EQ(fetched.value, kCancelled);
    EXPECT_FALSE(fetched.ok);
    EXPECT_LT(steady_clock::now() - start, seconds(30)); // far below the remote's 60 s
    // A pid of 0 means the script never got to write one, and the check of the process below would
    // then prove nothing.
    ASSERT_GT(pid, 0);
    // Allows up to 2 seconds, since the answer may arrive shortly before the process is gone.
    for (int i = 0; i < 100 && running(pid); ++i) std::this_thread::sleep_for(milliseconds(20));
    EXPECT_FALSE(running(pid)) << "the whole group ended";
    // The repository is as before and answers the next run.
    EXPECT_TRUE(call("get_status", {{"repoPath", repo.string()}}).ok);
}

TEST_F(OperationsTest, ACancelledCloneLeavesNoFolder) {
    const auto url = slow_remote();
    auto waiting = cancel_when_waiting("op-clone");
    auto cloned = call("clone_repo", {{"url", url}, {"destParent", dir.str()}, {"operationId", "op-clone"}});
    waiting.get();
    EXPECT_EQ(cloned.value, kCancelled);
    // Git names the folder after origin.git, so this is where an unfinished clone would have been
    // left.
    EXPECT_FALSE(fs::exists(dir / "origin"));
    // An id that belongs to no operation is answered with success, not with an error.
    EXPECT_TRUE(call("cancel_operation", {{"operationId", "no-such-operation"}}).ok);
}
