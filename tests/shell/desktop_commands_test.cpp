#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "shell/desktop_commands.hpp"

using namespace vm::shell;
namespace fs = std::filesystem;

namespace {

// open_path with a desktop opener ("gio") put first on PATH, written as a shell script body.
class OpenPath : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("vm-open-" + std::to_string(::getpid()));
    std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";

    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override {
        ::setenv("PATH", saved_path.c_str(), 1);
        fs::remove_all(dir);
    }
    void opener(const std::string& body) {
        std::ofstream(dir / "gio") << "#!/bin/sh\n" << body << "\n";
        fs::permissions(dir / "gio", fs::perms::owner_all);
        ::setenv("PATH", (dir.string() + ":" + saved_path).c_str(), 1);
    }
};

TEST_F(OpenPath, ReportsTheOpenersFailureWithItsReason) {
    opener("echo \"gio: file://$3: Failed to find default application for content type 'text/plain'\" >&2; exit 2");
    auto r = open_path("/tmp/notes.txt");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(),
              "gio failed: gio: file:///tmp/notes.txt: Failed to find default application for content type 'text/plain'");
}

TEST_F(OpenPath, SucceedsWhenTheOpenerHandsTheTargetOn) {
    opener("exit 0");
    EXPECT_TRUE(open_path("https://example.com/pull/1"));
}

// An opener that keeps running (it started the application itself) has not failed; the answer must
// not wait for the application, even one holding the opener's stderr.
TEST_F(OpenPath, AnOpenerStillRunningCountsAsStarted) {
    opener("exec >/dev/null; sleep 30 & exec sleep 30");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(open_path("/tmp/notes.txt"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

} // namespace
