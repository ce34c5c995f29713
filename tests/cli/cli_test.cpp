/*
 * Runs the command-line program as a child process and checks its exit codes, its output and the
 * way it takes arguments. Most runs go through cli(), which returns the exit code and both output
 * streams; a second helper gives the program a pseudo-terminal, because its JSON is laid out
 * differently there. The tests hold it to one scheme: 0 with the answer on standard output, 1 with
 * a JSON error on standard error when a command is refused or fails, and 2 when the arguments are
 * not JSON.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/json.hpp"
#include "tests/support/temp_repo.hpp"

extern char** environ;

using namespace vm;

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

RawOutput cli(Argv args, std::optional<std::string> input = std::nullopt, Env env = {}) {
    auto r = output_with_timeout({VM_CLI, std::move(args), {}, std::move(env), std::move(input)}, 120);
    // Throws only when the run yields no output record at all; a nonzero exit is a normal result,
    // left for the test to check.
    if (!r) throw std::runtime_error(r.error().text);
    return *r;
}

// Standard output as a terminal shows it: the program runs with a pseudo-terminal as its stdout.
std::string cli_on_terminal(const Argv& args) {
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    // The other end can be opened only after grantpt and unlockpt have succeeded.
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) throw std::runtime_error("no pty");
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is replaced; the child inherits standard input and standard error from
    // the test.
    posix_spawn_file_actions_adddup2(&actions, slave, STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, master);
    std::vector<char*> argv{const_cast<char*>(VM_CLI)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // posix_spawn needs a null pointer at the end. The other entries point into args, which
    // outlives the call.
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, VM_CLI, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(slave);
    if (rc != 0) throw std::runtime_error("spawn failed");
    std::string out;
    char buf[4096];
    // The parent has closed its own copy of the slave end, so reading stops once the child exits.
    // Linux reports that as an error rather than end of file, so a negative result ends the loop
    // just as zero does.
    for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    ::close(master);
    // Waiting comes after reading, since a child with more output than the terminal buffers would
    // block and never exit.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return out;
}

} // namespace

TEST(CliTest, ListsEveryCommandWithItsParameters) {
    auto r = cli({"--list"});
    EXPECT_EQ(r.code, 0);
    // The newlines at both ends tie the match to a whole line, so an extra or missing parameter
    // fails it.
    EXPECT_NE(r.out.find("\nclone_repo url:text destParent:text operationId:optional text\n"), std::string::npos);
    EXPECT_NE(r.out.find("\npush repoPath:text setUpstream:boolean remote:optional text branch:optional text operationId:optional text\n"),
              std::string::npos);
}

TEST(CliTest, RunsACommandAndReportsRejections) {
    test::TempRepo repo;
    auto ok = cli({"add_repo", Json{{"path", repo.str()}}.dump()});
    EXPECT_EQ(ok.code, 0) << ok.err;
    EXPECT_EQ(Json::parse(ok.out)["path"], repo.str());

    auto unknown = cli({"no_such_command"});
    EXPECT_EQ(unknown.code, 1);
    EXPECT_EQ(Json::parse(unknown.err), "Command no_such_command not found");

    auto not_repo = cli({"get_status", Json{{"repoPath", "/"}}.dump()});
    EXPECT_EQ(not_repo.code, 1);
    EXPECT_EQ(Json::parse(not_repo.err)["kind"], "not_a_repo");

    auto window = cli({"open_repo_window", R"({"repoId":"1","displayName":"x"})"});
    EXPECT_EQ(window.code, 1);
    EXPECT_EQ(Json::parse(window.err), "windows are not available from the command line");
    // The second text is well formed, but 1e309 exceeds the largest double, about 1.8e308, and
    // must be reported in the same way.
    for (const char* malformed : {"{not json", R"({"repoPath": "/", "limit": 1e309})"}) {
        auto usage = cli({"get_log", malformed});
        EXPECT_EQ(usage.code, 2) << malformed;
        EXPECT_TRUE(usage.err.starts_with("vellumora-cli: the arguments are not JSON: ")) << usage.err;
    }
}

TEST(CliTest, ReadsArgumentsFromStandardInputBeyondTheArgumentLimit) {
    test::TempRepo repo;
    // 307200 bytes, where Linux allows 131072 for a single argument; "-" makes the program read
    // the JSON from standard input instead.
    const std::string content(300 * 1024, 'x'); // more than one command-line argument may hold
    auto wrote = cli({"write_file", "-"}, Json{{"repoPath", repo.str()}, {"path", "big.txt"}, {"content", content}}.dump());
    EXPECT_EQ(wrote.code, 0) << wrote.err;
    EXPECT_EQ(repo.read("big.txt"), content);
    EXPECT_EQ(cli({"get_status", "-"}, "{not json").code, 2);
}

TEST(CliTest, OneLineJsonForScriptsAndPrettyJsonOnATerminal) {
    test::TempRepo repo;
    const std::string args = Json{{"path", repo.str()}}.dump();
    auto piped = cli({"add_repo", args});
    ASSERT_EQ(piped.code, 0) << piped.err;
    EXPECT_EQ(piped.out.find('\n'), piped.out.size() - 1) << piped.out;
    auto rejected = cli({"get_status", "-"}, R"({"repoPath": "/"})");
    EXPECT_EQ(rejected.err.find('\n'), rejected.err.size() - 1) << rejected.err;

    const std::string shown = cli_on_terminal({"add_repo", args});
    EXPECT_NE(shown.find("{\r\n  \"id\": "), std::string::npos) << shown; // the terminal turns \n into \r\n
}

TEST(CliTest, AMissingFolderIsNamed) {
    test::TempDir empty;
    const std::string missing = (empty.path() / "gone").string();
    auto folder = cli({"get_status", Json{{"repoPath", missing}}.dump()});
    EXPECT_EQ(folder.code, 1);
    EXPECT_EQ(Json::parse(folder.err),
              (Json{{"kind", "spawn"}, {"message", "Could not run git: the folder \"" + missing + "\" does not exist."}}));

}

TEST(CliTest, OpenAndRevealApplyTheDesktopTargetRules) {
    test::TempDir bin;
    // The desktop opener, recording what it was handed.
    bin.write("gio", "#!/bin/sh\nprintf '%s|' \"$@\" > '" + (bin / "opened").string() + "'\n");
    std::filesystem::permissions(bin / "gio", std::filesystem::perms::owner_all);
    // PATH names only the temporary folder, so the recording script is the gio that gets found.
    const Env env{{"PATH", bin.str()}};
    const std::string not_openable = "Only local paths and http(s) URLs can be opened from Vellumora.";
    const std::string not_local = "Expected a local filesystem path.";
    struct Row {
        const char* command;
        std::string path;
        std::string opened; // the opener's arguments, or empty when refused
        std::string refusal;
    };
    const Row rows[] = {
        {"open_path", "https://example.com/a?b=c", "open|--|https://example.com/a?b=c|", ""},
        {"open_path", "/tmp/a file.txt", "open|--|/tmp/a file.txt|", ""},
        {"open_path", "file:///etc/passwd", "", not_openable},
        {"open_path", "javascript:alert(1)", "", not_openable},
        {"open_path", "--help", "", not_openable},
        {"reveal_path", "/tmp/folder/a.txt", "open|--|/tmp/folder|", ""},
        {"reveal_path", "https://example.com", "", not_local},
        {"reveal_path", "-rf", "", not_local},
    };
    for (const auto& r : rows) {
        // Clears the record of the row before, so a refused row cannot pass or fail on an old one.
        // Removing an absent file is no error.
        std::filesystem::remove(bin / "opened");
        auto out = cli({r.command, Json{{"path", r.path}}.dump()}, std::nullopt, env);
        EXPECT_EQ(out.code, r.refusal.empty() ? 0 : 1) << r.path << out.err;
        EXPECT_EQ(bin.read("opened"), r.opened) << r.path;
        if (!r.refusal.empty()) EXPECT_EQ(Json::parse(out.err), r.refusal) << r.path;
    }
}
