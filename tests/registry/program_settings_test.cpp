// A repository whose own config runs a marker program for every program setting: which commands run
// what before and after the user trusts the repository.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/registry/registry.hpp"
#include "tests/support/temp_repo.hpp"

using namespace vm;
namespace fs = std::filesystem;

namespace {

// Fills the three handler slots that make_command_table asks for. It takes whatever arguments come
// and succeeds with no value, so no test here depends on those handlers.
MainHandler unused() {
    return [](const Args&) -> std::expected<void, std::string> { return {}; };
}

// A repository and, in a folder of its own, the programs that its config points at. Tests learn
// what ran from the marker file among the tools: if the file is missing, no program has run since
// the last take_marks.
class MarkerRepo : public ::testing::Test {
protected:
    // The order matters: the first commit is made before the config names a program, so the setup
    // itself leaves no marks and each test starts without a marker file.
    void SetUp() override {
        // Each program appends its name to the marker file; filters and converters pass the text on.
        tool("mark", "echo \"$1\" >> " + marker().string() + "\nif [ -n \"$2\" ]; then exec cat \"$2\"; fi\nexec cat\n");
        tool("fsmonitor", "echo fsmonitor >> " + marker().string() + "\n");
        tool("hooks/pre-commit", "echo hook >> " + marker().string() + "\n");
        // Sends .txt files through the filter and the diff driver, both called m, that the config
        // below defines.
        repo.write(".gitattributes", "*.txt filter=m diff=m\n");
        head = repo.commit_file("a.txt", "one\n", "first");
        // The word after the script's path becomes $1, the name to record. For textconv git adds a
        // file name, which becomes $2 and is printed; the filters get their text on standard
        // input.
        const std::string mark = (tools / "mark").string();
        for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
                 {"core.fsmonitor", (tools / "fsmonitor").string()},
                 {"filter.m.clean", mark + " clean"},
                 {"filter.m.smudge", mark + " smudge"},
                 {"diff.m.textconv", mark + " textconv"},
                 {"core.hooksPath", (tools / "hooks").string()},
                 {"gpg.program", mark + " gpg"},
                 {"commit.gpgsign", "true"}})
            repo.git({"config", key, value});
        // Leaves a.txt different from the commit, so that there is something to diff, stage and
        // commit.
        repo.write("a.txt", "two\n");
    }

    // The name may hold a folder, as in hooks/pre-commit. Git executes these files directly, so
    // they need the executable bit as well as the #! line.
    void tool(const std::string& name, const std::string& body) {
        tools.write(name, "#!/bin/sh\n" + body);
        ::chmod((tools / name).c_str(), 0755);
    }
    fs::path marker() const { return tools / "marker"; }
    // Removes the file after reading it, so that the next command's marks are not mixed with
    // these.
    std::string take_marks() {
        std::string marks = tools.read("marker");
        fs::remove(marker());
        return marks;
    }
    // Takes args by value and adds the repository path to that copy, which keeps the shared rows
    // in kRows unchanged.
    Outcome invoke(Runner& git, const std::string& name, Json args) {
        args["repoPath"] = repo.str();
        return table.invoke(name, args, git);
    }

    test::TempRepo repo;
    test::TempDir tools;
    std::string head;
    CommandTable table = make_command_table({unused(), unused(), unused()});
};

struct Row {
    const char* command;
    Json args;
    const char* runs_when_trusted; // a program the command runs once trusted ("" for none checked)
};

// Rows run in this order on one repository: stage_path puts the changed a.txt into the index, and
// commit then needs it there. The empty path of add_repo is replaced in the tests, because the
// temporary folder is known only at run time.
const std::vector<Row> kRows = {
    {"add_repo", {{"path", ""}}, ""},
    {"get_status", Json::object(), "fsmonitor"},
    {"get_diff", {{"path", "a.txt"}, {"staged", false}}, ""},
    {"stage_path", {{"path", "a.txt"}, {"force", false}}, "clean"},
    {"commit", {{"message", "second"}, {"amend", false}}, "hook"},
};

TEST_F(MarkerRepo, ListsTheRepositorysProgramSettings) {
    ProcessRunner git;
    auto listed = invoke(git, "repo_program_settings", Json::object());
    ASSERT_TRUE(listed.ok) << listed.value.dump();
    // SetUp writes seven keys, but commit.gpgsign is a switch and names no program, so six are
    // left.
    ASSERT_EQ(listed.value.size(), 6u);
    EXPECT_EQ(listed.value[0], Json({{"key", "core.fsmonitor"}, {"value", (tools / "fsmonitor").string()}}));
    // Git reports section and variable names in lower case. It also adds a new key to an existing
    // section, so hooksPath, although set after the filters, comes second, next to core.fsmonitor.
    EXPECT_EQ(listed.value[1], Json({{"key", "core.hookspath"}, {"value", (tools / "hooks").string()}}));
}

TEST_F(MarkerRepo, RunsNoneOfThemUntilTrusted) {
    ProcessRunner git; // trusts nothing
    for (const auto& row : kRows) {
        Json args = row.args;
        if (args.contains("path") && args["path"] == "") args["path"] = repo.str();
        auto out = invoke(git, row.command, args);
        if (std::string(row.command) == "commit") {
            // Signing is on, its program off: the commit says why instead of running it.
            ASSERT_FALSE(out.ok);
            // The message has to name each of the six settings held back, in the order in which
            // they are listed, so that the user knows what trusting would turn on.
            EXPECT_NE(out.value["message"].get<std::string>().find("until you trust the repository: core.fsmonitor, "
                                                                   "core.hookspath, filter.m.clean, filter.m.smudge, "
                                                                   "diff.m.textconv, gpg.program."),
                      std::string::npos)
                << out.value.dump();
        } else {
            // Holding the programs back must not turn the other commands into errors: they do
            // their work without them.
            EXPECT_TRUE(out.ok) << row.command << ": " << out.value.dump();
        }
        // The text after << is evaluated only when the check fails, so take_marks reads the marker
        // file only if it exists.
        EXPECT_FALSE(fs::exists(marker())) << row.command << " ran " << take_marks();
    }
}

// Takes the settings from the command that lists them, hands them back as the trusted ones and
// checks that each row's program now leaves its mark.
TEST_F(MarkerRepo, RunsThemOnceTrusted) {
    ProcessRunner listing;
    auto listed = invoke(listing, "repo_program_settings", Json::object());
    std::vector<std::string> allowed;
    // One entry is the key, an equals sign and the value, for example "commit.template=/x/y".
    // Building it from the listing keeps git's spelling of the key, such as core.hookspath.
    for (const auto& s : listed.value) allowed.push_back(s["key"].get<std::string>() + "=" + s["value"].get<std::string>());
    // The runner asks this function what is trusted in a given repository. Only this repository's
    // path gets the list; another path gets an empty one.
    ProcessRunner git([&](const std::string& r) { return r == repo.str() ? allowed : std::vector<std::string>{}; });
    for (const auto& row : kRows) {
        Json args = row.args;
        if (args.contains("path") && args["path"] == "") args["path"] = repo.str();
        (void)invoke(git, row.command, args);
        // The marks are taken after each row, so they belong to that command alone. The command's
        // own result is ignored, since this test is about which programs ran.
        const std::string marks = fs::exists(marker()) ? take_marks() : "";
        // An empty name is found at position 0 of any text, so the rows with "" pass whatever was
        // recorded.
        EXPECT_NE(marks.find(row.runs_when_trusted), std::string::npos) << row.command << " ran: " << marks;
    }
}

// A hook placed straight in the git folder (an unpacked archive brings them) runs like any program
// setting: listed, off until trusted, and on once trusted. A linked worktree shares the main one's.
TEST(RepositoryHooks, RunOnlyOnceTrusted) {
    test::TempRepo repo;
    test::TempDir scratch;
    repo.commit_file("a.txt", "one\n", "first");
    // Written after the first commit, which therefore runs without the hook.
    repo.write(".git/hooks/pre-commit", "#!/bin/sh\necho hook >> " + (scratch / "marker").string() + "\n");
    ::chmod((repo / ".git/hooks/pre-commit").c_str(), 0755);
    const std::string linked = (scratch / "linked").string();
    repo.git({"worktree", "add", "-q", "-b", "side", linked});
    CommandTable table = make_command_table({unused(), unused(), unused()});
    // The folder is a parameter here because the same commands are sent to the main worktree and
    // to the linked one.
    auto invoke = [&](Runner& git, const std::string& where, const std::string& name, Json args) {
        args["repoPath"] = where;
        return table.invoke(name, args, git);
    };

    ProcessRunner listing;
    // In the main worktree the hook is named relative to the root, and this spelling is also what
    // the trust entry below uses.
    EXPECT_EQ(invoke(listing, repo.str(), "repo_program_settings", Json::object()).value,
              Json::parse(R"([{"key":"hook","value":".git/hooks/pre-commit"}])"));
    // Seen from the linked worktree the hook lies outside the folder, so its value is the full
    // path in the main repository.
    const Json shared = {{{"key", "hook"}, {"value", (repo / ".git/hooks/pre-commit").string()}}};
    EXPECT_EQ(invoke(listing, linked, "repo_program_settings", Json::object()).value, shared);

    ProcessRunner untrusted;
    repo.write("a.txt", "two\n");
    // Staging and committing both have to succeed, or the missing marker below would prove nothing
    // about the hook.
    ASSERT_TRUE(invoke(untrusted, repo.str(), "stage_path", {{"path", "a.txt"}, {"force", false}}).ok);
    ASSERT_TRUE(invoke(untrusted, repo.str(), "commit", {{"message", "second"}, {"amend", false}}).ok);
    EXPECT_FALSE(fs::exists(scratch / "marker"));

    // The entry has the same key=value form as the listing: key "hook", value
    // ".git/hooks/pre-commit".
    ProcessRunner trusted([](const std::string&) { return std::vector<std::string>{"hook=.git/hooks/pre-commit"}; });
    repo.write("a.txt", "three\n");
    ASSERT_TRUE(invoke(trusted, repo.str(), "stage_path", {{"path", "a.txt"}, {"force", false}}).ok);
    ASSERT_TRUE(invoke(trusted, repo.str(), "commit", {{"message", "third"}, {"amend", false}}).ok);
    // Exactly one line: the trusted commit ran the hook once, while staging and the untrusted
    // commit before it added nothing.
    EXPECT_EQ(scratch.read("marker"), "hook\n");
}

// An "ext::" remote address runs its command on fetch once a policy allows it; the repository's own
// policy does not count until the user trusts the repository.
TEST(RepositoryProtocols, AnExtAddressRunsNothingUntilTrusted) {
    test::TempRepo repo;
    test::TempDir scratch;
    repo.commit_file("a.txt", "one\n", "first");
    // The program records that it ran and then fails, so a fetch through it cannot succeed even
    // when it is allowed.
    scratch.write("ext", "#!/bin/sh\necho ext >> " + (scratch / "marker").string() + "\nexit 1\n");
    ::chmod((scratch / "ext").c_str(), 0755);
    repo.git({"remote", "add", "origin", "ext::" + (scratch / "ext").string()});
    // Git refuses ext addresses unless a policy allows them. This one sits in the repository's own
    // config, so it came with the repository and not from the user.
    repo.git({"config", "protocol.ext.allow", "always"});
    CommandTable table = make_command_table({unused(), unused(), unused()});
    const Json args = {{"repoPath", repo.str()}};

    ProcessRunner untrusted;
    EXPECT_FALSE(table.invoke("fetch", args, untrusted).ok);
    EXPECT_FALSE(fs::exists(scratch / "marker"));

    ProcessRunner trusted([](const std::string&) { return std::vector<std::string>{"protocol.ext.allow=always"}; });
    (void)table.invoke("fetch", args, trusted);
    // The marker is the only usable sign here, because the fetch fails in the trusted case too.
    EXPECT_TRUE(fs::exists(scratch / "marker"));
}

} // namespace
