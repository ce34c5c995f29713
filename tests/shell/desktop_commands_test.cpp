#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "shell/desktop_commands.hpp"

using namespace vm::shell;
namespace fs = std::filesystem;

namespace {

// A desktop that knows no application at all: the opener would fail, so the command must.
TEST(OpenPath, ReportsThatNoApplicationOpensTheTarget) {
    const fs::path dir = fs::temp_directory_path() / ("vm-desktop-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) ::setenv(var, dir.c_str(), 1);
    ::setenv("XDG_DATA_DIRS", dir.c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", dir.c_str(), 1);
    const fs::path file = dir / "notes.txt";
    std::ofstream(file) << "text\n";

    auto local = open_path(file.string());
    ASSERT_FALSE(local);
    EXPECT_NE(local.error().find("Failed to find default application"), std::string::npos) << local.error();
    auto web = open_path("https://example.com/pull/1");
    ASSERT_FALSE(web);
    EXPECT_EQ(web.error(), "No application is set to open https addresses.");
    fs::remove_all(dir);
}

} // namespace
