/*
 * Pins down how a target string travels on its way to a desktop opener: its scheme is split off,
 * opening and revealing accept or refuse it, and an argument list is built for the opener. Further
 * tests start programs through spawn_detached and check the label, page and title given to a
 * window. The tests share no state, and the one that writes to disk uses a folder named after the
 * process id.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

#include "shell/app_info.hpp"
#include "core/desktop/desktop.hpp"

using namespace vm;
using namespace vm::shell;
using namespace std::literals;

namespace {

struct SchemeCase {
    const char* text;
    std::optional<std::string> scheme;
};

// The scheme keeps its case, so "HTTP" comes back as "HTTP". A slash or space before the colon, or
// a colon in first place, means no scheme: "/tmp/a:b.txt" gives nullopt, while "C:\Users" gives
// "C".
TEST(TargetScheme, FindsTheSchemeBeforeTheFirstColon) {
    const SchemeCase cases[] = {
        {"https://github.com/o/r/pull/1", "https"},
        {"HTTP://example.com", "HTTP"},
        {"mailto:someone@example.com", "mailto"},
        {"notes:later", "notes"},
        {"git+ssh://host/repo", "git+ssh"},
        {"a.b-c:x", "a.b-c"},
        {"C:\\Users", "C"},
        {"/tmp/a:b.txt", std::nullopt},
        {"./rel:ative", std::nullopt},
        {":leading", std::nullopt},
        {"no colon at all", std::nullopt},
        {"sp ace:x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(target_scheme(c.text), c.scheme) << c.text;
}

struct TargetCase {
    // A view rather than a C string, because one case has a NUL inside it; the sv literal keeps
    // the full length, where a plain pointer would end the text at "/tmp/has".
    std::string_view text;
    bool open_ok;
    bool reveal_ok;
};

TEST(DesktopTargets, OpenAndRevealAcceptOrRefuseWithTheirTexts) {
    const TargetCase cases[] = {
        {"/home/me/repo"sv, true, true},
        {"/tmp/a:b.txt", true, true},
        {"relative/file.txt", true, true},
        {"http://example.com", true, false},
        {"HTTPS://example.com/x", true, false},
        {"file:///etc/passwd", false, false},
        {"mailto:a@b.c", false, false},
        {"notes:later", false, false},
        {"javascript:alert(1)", false, false},
        // Would read as an option to the opener.
        {"-n", false, false},
        {"--help", false, false},
        {"-x:y", false, false},
        {"/tmp/has\0nul"sv, false, false},
    };
    for (const auto& c : cases) {
        std::string text(c.text);
        auto opened = open_target(text);
        auto revealed = reveal_target(text);
        EXPECT_EQ(opened.has_value(), c.open_ok) << text;
        EXPECT_EQ(revealed.has_value(), c.reveal_ok) << text;
        // An accepted target comes back unchanged; a refused one gives the same fixed text
        // whatever the reason.
        EXPECT_EQ(opened ? *opened : opened.error(), c.open_ok ? text : std::string(kNotOpenable)) << text;
        EXPECT_EQ(revealed ? *revealed : revealed.error(), c.reveal_ok ? text : std::string(kNotLocalPath)) << text;
    }
}

TEST(DesktopTargets, TheOpenerSeesTheTargetAfterTheEndOfOptions) {
    EXPECT_EQ(opener_argv("/a b", true), (std::vector<std::string>{"gio", "open", "--", "/a b"}));
    EXPECT_EQ(opener_argv("https://x", false), (std::vector<std::string>{"xdg-open", "https://x"}));
}

TEST(DesktopTargets, ParentFolderOfItems) {
    EXPECT_EQ(parent_folder("/home/me/repo/file.txt"), "/home/me/repo");
    // A trailing slash does not count as an empty last name, so the result is the folder above
    // repo and not repo itself.
    EXPECT_EQ(parent_folder("/home/me/repo/"), "/home/me");
    EXPECT_EQ(parent_folder("file.txt"), ".");
    EXPECT_EQ(parent_folder("/"), "/");
}

TEST(SpawnDetached, StartsTheProgramWithItsArgumentsWithoutWaiting) {
    auto dir = std::filesystem::temp_directory_path() / ("vm-spawn-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto out = dir / "argv";
    // With "sh -c", the first argument after the script becomes $0, here the output file, and "$@"
    // holds the rest. printf repeats its format for each argument, so "--" and "-x y" give "--|-x
    // y|", which shows that the space did not split an argument.
    auto started = spawn_detached({"sh", "-c", "sleep 0.2; printf '%s|' \"$@\" > \"$0\"", out.string(), "--", "-x y"});
    ASSERT_TRUE(started.has_value());
    EXPECT_FALSE(std::filesystem::exists(out)); // not waited for
    // Waits at most 100 times 50 ms, about 5 seconds.
    for (int i = 0; i < 100 && !std::filesystem::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The shell creates the file for the redirection before printf writes to it, so the file can
    // exist while still empty.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "--|-x y|");
    std::filesystem::remove_all(dir);
}

TEST(SpawnDetached, AProgramThatCannotStartFailsWithTheSystemText) {
    auto started = spawn_detached({"/nonexistent/vellumora-opener", "x"});
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error(), "No such file or directory");
}

TEST(WindowSpecs, RepositoryWindowsCarryTheirIdInLabelAndAddress) {
    auto spec = repo_window_spec("0a1b2c", "my-repo");
    EXPECT_EQ(spec.label, "repo-0a1b2c");
    EXPECT_EQ(spec.page, "index.html?repo=0a1b2c");
    EXPECT_EQ(spec.title, "Vellumora \u2014 my-repo");
    // Text that is not an id cannot add to the address.
    EXPECT_EQ(repo_window_spec("x&y#z", "n").page, "index.html?repo=x%26y%23z");
    auto main = main_window_spec();
    EXPECT_EQ(main.label, "main");
    EXPECT_EQ(main.page, "index.html");
    EXPECT_EQ(main.title, "Vellumora");
}

} // namespace
