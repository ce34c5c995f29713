/*
 * Checks a store of JSON values kept by key in one file, and the two functions that choose the
 * data folder and the settings a trusted repository may use. Most tests build a Store on a path in
 * a scratch folder, set keys, and then compare the file's parsed content with what was set. A
 * change reaches the file in one of three ways: the delay runs out, flush is called, or the Store
 * is destroyed. Tests that rely on destruction therefore put the Store in an inner block and look
 * at the file after it.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "shell/store.hpp"

using namespace vm::shell;
using vm::Json;
namespace fs = std::filesystem;

namespace {

class StoreTest : public ::testing::Test {
protected:
    // The process id and the test name keep tests apart when several run at once, so no test finds
    // another's files.
    fs::path dir = fs::temp_directory_path() / ("vm-store-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path file = dir / "vellumora.json";

    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    // A missing file reads as an empty string, so a comparison fails instead of the helper
    // throwing.
    std::string read(const fs::path& p) {
        std::ifstream in(p);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
};

TEST_F(StoreTest, WholeKeysSurviveARestart) {
    {
        Store store(file);
        EXPECT_EQ(store.get("repos"), std::nullopt);
        store.set("repos", Json::array({{{"id", "ab"}, {"path", "/r"}}}));
        store.set("settings", {{"theme", "vellumora"}});
        store.set("settings", {{"theme", "dark"}}); // a key is replaced whole
    }
    // Nothing called flush, so these values can only come from what the first store saved by the
    // time its block ended.
    Store again(file);
    EXPECT_EQ(again.get("repos"), Json::array({{{"id", "ab"}, {"path", "/r"}}}));
    EXPECT_EQ(again.get("settings"), Json({{"theme", "dark"}}));
}

TEST_F(StoreTest, SavesOnItsOwnAfterTheDelayNotBefore) {
    Store store(file, std::chrono::milliseconds(300));
    store.set("ui", {{"nav_width", 240}});
    // This has to run within 300 ms of the set above, or the file may rightly be there already.
    EXPECT_FALSE(fs::exists(file));
    // Polls for up to 60 × 50 ms = 3 s and stops as soon as the file appears, so a slow machine
    // gets time without slowing the usual run.
    for (int i = 0; i < 60 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Json::parse(read(file)), Json({{"ui", {{"nav_width", 240}}}}));
    // Nothing but the file itself is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(StoreTest, ChangesThatNeverPauseAreStillSavedEverySecond) {
    using Clock = std::chrono::steady_clock;
    // The store keeps its default delay here, and the changes come about 100 ms apart for 3 s.
    Store store(file);
    std::vector<Clock::time_point> set_at;
    for (const auto end = Clock::now() + std::chrono::seconds(3); Clock::now() < end;) {
        set_at.push_back(Clock::now());
        // The time is pushed first, so the stored number is the count of changes so far: the first
        // change stores 1. That makes it comparable with the count of older changes below.
        store.set("ui", {{"change", set_at.size()}});
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The file as a kill now would leave it: it holds every change older than about a second.
    auto saved = Json::parse(read(file))["ui"]["change"].get<size_t>();
    // The 300 ms beyond the second is slack for the write and for scheduling. With changes at 0,
    // 100, 200 ms and so on, and now at 3000 ms, the limit is 1700 ms, so the 18 changes from 0 to
    // 1700 must be in the file.
    const auto second_ago = Clock::now() - std::chrono::milliseconds(1300);
    size_t older = 0;
    while (older < set_at.size() && set_at[older] <= second_ago) ++older;
    EXPECT_GE(saved, older) << "of " << set_at.size() << " changes";
}

TEST_F(StoreTest, SavingNeverWritesThroughALinkAtAGuessableTemporaryName) {
    const fs::path victim = dir / "victim";
    write(victim, "untouched");
    fs::path guessed = file;
    // The name is the target's own plus the process id, which another process can work out in
    // advance.
    guessed += ".tmp-" + std::to_string(::getpid());
    fs::create_symlink(victim, guessed);
    {
        Store store(file);
        store.set("ui", {{"nav_width", 240}});
        ASSERT_TRUE(store.flush());
    }
    EXPECT_EQ(read(victim), "untouched");
    // The link must still be there, neither replaced nor moved. The next check rules out that the
    // link itself was renamed into place as the store's file.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(guessed)));
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(file)));
    EXPECT_EQ(Json::parse(read(file)), Json({{"ui", {{"nav_width", 240}}}}));
}

TEST_F(StoreTest, AFileThatDoesNotParseIsKeptAsideAndNeverOverwritten) {
    write(file, "{ not json");
    // Number 1 is taken beforehand, so the broken file has to go to number 2 and the earlier copy
    // has to stay.
    write(dir / "vellumora.json.corrupt-1", "an earlier copy");
    {
        Store store(file);
        EXPECT_EQ(store.get("settings"), std::nullopt); // defaults
        store.set("settings", {{"theme", "light"}});
    }
    EXPECT_EQ(read(dir / "vellumora.json.corrupt-1"), "an earlier copy");
    EXPECT_EQ(read(dir / "vellumora.json.corrupt-2"), "{ not json");
    EXPECT_EQ(Json::parse(read(file)), Json({{"settings", {{"theme", "light"}}}}));
}

TEST_F(StoreTest, ANonObjectDocumentCountsAsCorrupt) {
    write(file, "[1, 2]");
    // The text is valid JSON, but keys need an object at the top. The copy is looked for while the
    // store is still open, with nothing set.
    Store store(file);
    EXPECT_EQ(store.get("0"), std::nullopt);
    EXPECT_EQ(read(dir / "vellumora.json.corrupt-1"), "[1, 2]");
}

TEST_F(StoreTest, AFailedWriteKeepsTheValuesAndTheOldFile) {
    write(file, R"({"repos": []})");
    Store store(file);
    // A non-empty folder where the file goes makes the write fail, also for root.
    const fs::path old = dir / "old.json";
    // The store has already loaded the file, so moving it away changes only what the next write
    // meets.
    fs::rename(file, old);
    fs::create_directories(file / "x");
    store.set("repos", Json::array({"x"}));
    EXPECT_FALSE(store.flush());
    EXPECT_EQ(store.get("repos"), Json::array({"x"}));
    fs::remove_all(file);
    fs::rename(old, file);
    EXPECT_EQ(Json::parse(read(file)), Json({{"repos", Json::array()}}));
    // No set comes between the two flushes, so the failed one must have left the change marked as
    // unsaved.
    EXPECT_TRUE(store.flush()); // the pending change is written once possible
    EXPECT_EQ(Json::parse(read(file)), Json({{"repos", Json::array({"x"})}}));
}

TEST_F(StoreTest, AMissingFolderIsCreated) {
    Store store(dir / "deeper" / "vellumora.json");
    store.set("k", 1);
    EXPECT_TRUE(store.flush());
    EXPECT_TRUE(fs::exists(dir / "deeper" / "vellumora.json"));
}

TEST(DataDir, TheEnvironmentVariableNamesTheFolder) {
    ::setenv("VELLUMORA_DATA_DIR", "/tmp/vm-portable", 1);
    // This variable is taken as the folder itself, while XDG_DATA_HOME below gets the
    // application's own folder appended.
    EXPECT_EQ(data_dir(), fs::path("/tmp/vm-portable"));
    ::unsetenv("VELLUMORA_DATA_DIR");
    ::setenv("XDG_DATA_HOME", "/tmp/xdg", 1);
    EXPECT_EQ(data_dir(), fs::path("/tmp/xdg/dev.vellumora.Vellumora"));
    ::unsetenv("XDG_DATA_HOME");
}

} // namespace

TEST(AllowedSettings, OnlyATrustedRepositoryAllowsTheSettingsItWasTrustedWith) {
    const fs::path dir = fs::temp_directory_path() / ("vm-trust-" + std::to_string(::getpid()));
    {
        Store store(dir / "vellumora.json");
        // Built once, before the key exists, and reused after each change below, so it has to look
        // at the store on every call.
        const auto allowed = allowed_settings(store);
        EXPECT_TRUE(allowed("/r").empty()); // no key yet
        // The 7 is not a string and is dropped from the result. In "/odd" the flag is the string
        // "yes", which does not count as true.
        store.set(std::string(kTrustKey), Json{{"/r", {{"trusted", true}, {"settings", {"core.fsmonitor=/h", 7}}}},
                                               {"/kept-off", {{"trusted", false}, {"settings", {"gpg.program=g"}}}},
                                               {"/odd", {{"trusted", "yes"}, {"settings", {"gpg.program=g"}}}},
                                               {"/no-list", {{"trusted", true}}}});
        EXPECT_EQ(allowed("/r"), std::vector<std::string>{"core.fsmonitor=/h"});
        for (const char* repo : {"/kept-off", "/odd", "/no-list", "/other"}) EXPECT_TRUE(allowed(repo).empty()) << repo;
        // A value of the wrong shape under the key allows nothing, even for a repository that was
        // trusted a moment before.
        store.set(std::string(kTrustKey), Json::array());
        EXPECT_TRUE(allowed("/r").empty());
    }
    // Comes after the block because the store may still write to the folder when it is destroyed.
    fs::remove_all(dir);
}
