// The main window's first refresh begun in the core: the page's own requests, as it sends them,
// join the reads begun for it.
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <unistd.h>

#include <gtest/gtest.h>

#include "shell/early_reads.hpp"
#include "tests/support/fake_runner.hpp"

using namespace vm;
using namespace vm::shell;
namespace fs = std::filesystem;

namespace {

// One stored state and the repository path expected from it. The name also serves as the store's
// file name, and a null ui means that the key is never set.
struct Stored {
    const char* name;
    Json repos, ui;
    std::optional<std::string> expected;
};

const Json kTwo = Json::array({{{"id", "a"}, {"path", "/a"}}, {{"id", "b"}, {"path", "/b"}}});

// Gives each test its own folder, named after the process id and the test, so tests run in
// parallel processes do not meet in one store file.
class EarlyReads : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("vm-early-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(EarlyReads, TheMainWindowOpensTheLastActiveRepositoryElseTheFirst) {
    const std::vector<Stored> cases = {
        {"last active", kTwo, {{"last_active_repo_id", "b"}}, "/b"},
        {"unknown last active", kTwo, {{"last_active_repo_id", "zz"}}, "/a"},
        {"no ui", kTwo, nullptr, "/a"},
        {"no repositories", Json::array(), {{"last_active_repo_id", "b"}}, std::nullopt},
        {"not a list", Json("x"), nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        // A fresh file for each case, so "no ui" cannot see the ui stored by the case before it.
        Store store(dir / (std::string(c.name) + ".json"));
        store.set("repos", c.repos);
        if (!c.ui.is_null()) store.set("ui", c.ui);
        EXPECT_EQ(main_window_repo(store), c.expected) << c.name;
    }
}

// Each command counts its runs and answers with its own name. Both start_first_refresh and the
// page ask for every read, so a count of 1 at the end means that the page's request was answered
// by the read already begun.
TEST_F(EarlyReads, ThePagesFirstRefreshFindsItsReadsBegun) {
    std::mutex mu;
    std::map<std::string, int> runs;
    CommandTable table;
    const std::vector<std::string> reads = {"get_status", "list_branches", "ahead_behind", "list_tree_if_changed", "get_log",
                                            "list_stashes", "list_tags", "unpushed_commits", "operation_state"};
    for (const auto& name : reads)
        table.add(name, {}, [&, name](Runner&, const Args&) -> Result<Json> {
            // Commands may overlap, and they all write to the one map.
            std::lock_guard lock(mu);
            ++runs[name];
            return Json(name);
        });
    test::FakeRunner git;
    Store store(dir / "vellumora.json");
    store.set("repos", kTwo);
    store.set("ui", {{"last_active_repo_id", "b"}});
    // The page's get_log request below says allBranches true; the early read has to take that
    // value from this setting to be the same request.
    store.set("settings", {{"graph_all_branches", true}});
    Dispatcher d(table, git);
    start_first_refresh(d, store);
    // The page's requests, as its refresh words them.
    const std::vector<std::pair<std::string, std::string>> page = {
        {"get_status", R"({"repoPath":"/b"})"}, {"list_branches", R"({"repoPath":"/b"})"},
        {"ahead_behind", R"({"repoPath":"/b"})"}, {"list_tree_if_changed", R"({"repoPath":"/b","knownHash":null})"},
        {"get_log", R"({"repoPath":"/b","limit":1000,"allBranches":true})"}, {"list_stashes", R"({"repoPath":"/b"})"},
        {"list_tags", R"({"repoPath":"/b"})"}, {"unpushed_commits", R"({"repoPath":"/b"})"},
        {"operation_state", R"({"repoPath":"/b"})"},
    };
    for (const auto& [name, args] : page) {
        std::promise<Json> answer;
        // The callback refers to the local promise; waiting on its future below, within the same
        // pass, keeps the promise alive until the answer is set.
        d.dispatch(name, Json::parse(args), [&](Outcome o) { answer.set_value(o.value); });
        EXPECT_EQ(answer.get_future().get(), Json(name));
    }
    std::lock_guard lock(mu);
    // A read that never ran also fails here, since looking up a missing name yields 0.
    for (const auto& name : reads) EXPECT_EQ(runs[name], 1) << name;
}

} // namespace
