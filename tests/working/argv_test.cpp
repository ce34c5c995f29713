// One row per git invocation of the working-copy commands: exact argument vectors and run modes.
#include <gtest/gtest.h>

#include <functional>

#include "core/working/commit.hpp"
#include "core/working/diff.hpp"
#include "core/working/stage.hpp"
#include "core/working/status.hpp"
#include "tests/support/fake_runner.hpp"

namespace vm {
namespace {

using test::FakeRunner;
constexpr auto RO = RunMode::ReadOnly;
constexpr auto W = RunMode::Writing;
// Passed to each command and compared with what the runner recorded. No repository is needed
// there, since the fake runner starts no git.
const std::string kRepo = "/repo";
const std::string kTmp = "<temporary file>"; // stands for the command's own temporary file

// One git run a row expects. The folder is not part of it, because the test compares every run
// with kRepo.
struct Expected {
    Argv args;
    RunMode mode;
};

// One command under test with the runs it must make. Names become part of the test names, so they
// must be unique and use only letters, digits and underscores.
struct Row {
    std::string name;
    // May be empty. Each run then succeeds with no output, which is enough for commands whose
    // later steps do not depend on the answer.
    std::function<void(FakeRunner&)> setup; // canned replies
    std::function<void(Runner&)> run;
    // In the order the command makes them; a run too many fails the row just as a missing one
    // does.
    std::vector<Expected> calls;
};

// GoogleTest finds this by argument type and prints the row's name in failure messages instead of
// the raw bytes of the struct.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// Called after the command has returned, so a path that still exists means the command left its
// file behind. The name alone would not show that.
bool is_own_temp_file(const std::string& arg) {
    return arg.find("/vellumora-") != std::string::npos && !std::filesystem::exists(arg); // removed already
}

class Argvs : public ::testing::TestWithParam<Row> {};

// Runs one row's command against a fresh fake runner, then compares the recorded runs with the
// expected ones argument by argument. What the command returns plays no part, so a row may end in
// an error on the empty replies and still pass.
TEST_P(Argvs, ExactInvocation) {
    const Row& row = GetParam();
    FakeRunner fake;
    if (row.setup) row.setup(fake);
    row.run(fake);
    // Stops the test on a mismatch, since the loop below indexes both lists with the same i. The
    // argument counts are checked the same way before the inner loop.
    ASSERT_EQ(fake.calls.size(), row.calls.size());
    for (std::size_t i = 0; i < row.calls.size(); ++i) {
        const auto& got = fake.calls[i];
        const auto& want = row.calls[i];
        EXPECT_EQ(got.repo, kRepo);
        EXPECT_EQ(got.mode, want.mode) << "run " << i;
        ASSERT_EQ(got.args.size(), want.args.size()) << "run " << i;
        for (std::size_t k = 0; k < want.args.size(); ++k) {
            // The real name differs from run to run, so only its pattern and its removal are
            // checked; every other argument must match exactly.
            if (want.args[k] == kTmp) EXPECT_TRUE(is_own_temp_file(got.args[k])) << got.args[k];
            else EXPECT_EQ(got.args[k], want.args[k]) << "run " << i << " arg " << k;
        }
    }
}

// A run whose patch is parsed: its format is fixed whatever the user's settings say.
Argv patch_run(const std::string& command, const Argv& rest) {
    // The order matters to git: -c and --literal-pathspecs belong to git itself and must stand
    // before the command, while the format options belong to the command and follow it. Fixed
    // context and prefixes give the parser the same shape of patch under any configuration.
    Argv args{"-c", "diff.suppressBlankEmpty=false",
              "--literal-pathspecs", command, "--no-color", "--no-ext-diff", "--no-textconv", "--submodule=short",
              "-U3", "--inter-hunk-context=0", "--src-prefix=a/", "--dst-prefix=b/"};
    // The caller's part goes last, so its "--" and paths end the line. With "diff" and {"--", "a
    // b.txt"} the arguments end in --dst-prefix=b/, --, a b.txt.
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
}

// Makes a setup step that queues one empty reply with the given exit code. It answers only the
// first run; later ones get the runner's default success. The discard_all rows use it to answer
// rev-parse, which decides the next command.
auto ok_code(int code) {
    return [code](FakeRunner& f) { f.reply("", "", code); };
}

// Rows that differ in one input show what that input decides. In discard_all, exit code 0 from
// rev-parse leads to reset --hard HEAD, while 1 means there is no commit to reset to, so read-tree
// empties the index instead; clean follows in both. A blank message when amending turns into
// --no-edit. An old path adds -M only if it differs from the new one. Names such as
// "--output=old.txt" stand after "--", where git takes them as paths. Where rev-parse
// --show-toplevel is the last run listed, no further git run follows.
INSTANTIATE_TEST_SUITE_P(
    Working, Argvs,
    ::testing::Values(
        Row{"get_status", {}, [](Runner& g) { (void)get_status(g, kRepo); },
            {{{"status", "--porcelain=v2", "--branch",
               "--untracked-files=all", "-z"}, RO}}},
        Row{"get_diff_worktree", {}, [](Runner& g) { (void)get_diff(g, kRepo, "a b.txt", false); },
            {{patch_run("diff", {"--", "a b.txt"}), RO}}},
        Row{"get_diff_staged", {}, [](Runner& g) { (void)get_diff(g, kRepo, "a.txt", true); },
            {{patch_run("diff", {"--cached", "--", "a.txt"}), RO}}},
        Row{"show_blob", {}, [](Runner& g) { (void)show_blob(g, kRepo, "HEAD:a.txt"); },
            {{{"show", "HEAD:a.txt"}, RO}}},
        Row{"get_file_versions_staged", {}, [](Runner& g) { (void)get_file_versions(g, kRepo, "a.txt", "staged"); },
            {{{"show", "HEAD:a.txt"}, RO}, {{"show", ":0:a.txt"}, RO}}},
        Row{"get_file_versions_unstaged", {},
            [](Runner& g) { (void)get_file_versions(g, kRepo, "a.txt", "unstaged"); },
            {{{"show", ":0:a.txt"}, RO}, {{"rev-parse", "--show-toplevel"}, RO}}},
        Row{"commit_file_diff", {}, [](Runner& g) { (void)commit_file_diff(g, kRepo, "abc123", "a.txt"); },
            {{patch_run("show", {"--format=", "--end-of-options", "abc123", "--", "a.txt"}), RO}}},
        Row{"commit_file_diff_rename", {},
            [](Runner& g) { (void)commit_file_diff(g, kRepo, "abc123", "-new.txt", "--output=old.txt"); },
            {{patch_run("show", {"-M", "--format=", "--end-of-options", "abc123", "--", "-new.txt", "--output=old.txt"}),
              RO}}},
        Row{"commit_file_diff_same_path", {}, [](Runner& g) { (void)commit_file_diff(g, kRepo, "abc123", "a.txt", "a.txt"); },
            {{patch_run("show", {"--format=", "--end-of-options", "abc123", "--", "a.txt"}), RO}}},
        Row{"compare_refs", {}, [](Runner& g) { (void)compare_refs(g, kRepo, "main", "feature"); },
            {{{"diff", "--name-status", "-z", "main...feature"}, RO},
             {patch_run("diff", {"main...feature"}), RO}}},
        Row{"stage_path", {}, [](Runner& g) { (void)stage_path(g, kRepo, "a.txt", false); },
            {{{"--literal-pathspecs", "add", "--", "a.txt"}, W}}},
        Row{"stage_path_force", {}, [](Runner& g) { (void)stage_path(g, kRepo, "a.txt", true); },
            {{{"--literal-pathspecs", "add", "-f", "--", "a.txt"}, W}}},
        Row{"unstage_path", {}, [](Runner& g) { (void)unstage_path(g, kRepo, "a.txt"); },
            {{{"--literal-pathspecs", "restore", "--staged", "--", "a.txt"}, W}}},
        Row{"discard_path_tracked", {}, [](Runner& g) { (void)discard_path(g, kRepo, "a.txt", false); },
            {{{"--literal-pathspecs", "restore", "--", "a.txt"}, W}}},
        Row{"discard_path_untracked", {}, [](Runner& g) { (void)discard_path(g, kRepo, "a.txt", true); },
            {{{"rev-parse", "--show-toplevel"}, RO}}},
        Row{"discard_all_with_commits", ok_code(0), [](Runner& g) { (void)discard_all(g, kRepo); },
            {{{"rev-parse", "--verify", "--quiet", "HEAD"}, RO}, {{"reset", "--hard", "HEAD"}, W}, {{"clean", "-fd"}, W}}},
        Row{"discard_all_without_commits", ok_code(1), [](Runner& g) { (void)discard_all(g, kRepo); },
            {{{"rev-parse", "--verify", "--quiet", "HEAD"}, RO}, {{"read-tree", "--empty"}, W}, {{"clean", "-fd"}, W}}},
        Row{"apply_patch_stage", {}, [](Runner& g) { (void)apply_patch(g, kRepo, "x", true, false); },
            {{{"apply", "--recount", "--whitespace=nowarn", "--no-ignore-whitespace", "--cached", "--", kTmp}, W}}},
        Row{"apply_patch_unstage", {}, [](Runner& g) { (void)apply_patch(g, kRepo, "x", true, true); },
            {{{"apply", "--recount", "--whitespace=nowarn", "--no-ignore-whitespace", "--cached", "--reverse", "--",
               kTmp}, W}}},
        Row{"apply_patch_discard", {}, [](Runner& g) { (void)apply_patch(g, kRepo, "x", false, true); },
            {{{"apply", "--recount", "--whitespace=nowarn", "--no-ignore-whitespace", "--reverse", "--", kTmp}, W}}},
        Row{"commit", {}, [](Runner& g) { (void)commit(g, kRepo, "msg", false); }, {{{"commit", "-F", kTmp}, W}}},
        Row{"commit_amend", {}, [](Runner& g) { (void)commit(g, kRepo, "msg", true); },
            {{{"commit", "-F", kTmp, "--amend"}, W}}},
        Row{"commit_amend_keep_message", {}, [](Runner& g) { (void)commit(g, kRepo, " \n", true); },
            {{{"commit", "--amend", "--no-edit"}, W}}},
        Row{"head_is_pushed", {}, [](Runner& g) { (void)head_is_pushed(g, kRepo); },
            {{{"merge-base", "--is-ancestor", "HEAD", "@{u}"}, RO}}}),
    [](const auto& info) { return info.param.name; });

// Input rejected before any git run.
struct Refusal {
    std::string name;
    // Returns a Status so that commands with different result types fit one table; those that
    // yield a value go through status_of.
    std::function<Status(Runner&)> run;
    // The whole text as the user gets it, including the prefix that errors of the Parse kind
    // carry.
    std::string message;
};

// Serves the same purpose as the one for Row: failures show the case by name.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class Refusals : public ::testing::TestWithParam<Refusal> {};

// Checks the error's kind and text, and that no run was recorded. An error raised only after git
// had run would have the right text and still fail the last check.
TEST_P(Refusals, FailWithoutRunningGit) {
    FakeRunner fake;
    auto r = GetParam().run(fake);
    // Must end the test when the command succeeds, because the lines below read an error that
    // would not exist.
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, ErrorKind::Parse);
    EXPECT_EQ(r.error().message(), GetParam().message);
    EXPECT_TRUE(fake.calls.empty());
}

// Drops the value and keeps the error, so a Result of any type can be returned as a Status.
template <class T>
Status status_of(const Result<T>& r) {
    if (!r) return fail(r.error());
    return {};
}

// Blank means only white space, not just zero length: " \n\t" as a patch and "   " as a path are
// both refused. The path "a/../../x" starts inside the repository, but a/.. cancels out and leaves
// ../x, which is outside it. A revision has no "--" in front of it in a diff call, so git would
// read "--output=/tmp/x" as an option and write its output to that file; hence the refusal by
// first character, for base and target alike.
INSTANTIATE_TEST_SUITE_P(
    Working, Refusals,
    ::testing::Values(
        Refusal{"blank_patch", [](Runner& g) { return apply_patch(g, kRepo, " \n\t", true, false); },
                "Could not parse git output: nothing to apply"},
        Refusal{"blank_message", [](Runner& g) { return status_of(commit(g, kRepo, "  \n ", false)); },
                "Could not parse git output: Commit message is empty."},
        Refusal{"empty_path", [](Runner& g) { return stage_path(g, kRepo, "   ", false); },
                "Could not parse git output: empty repository path"},
        Refusal{"absolute_path", [](Runner& g) { return unstage_path(g, kRepo, "/etc/hosts"); },
                "Could not parse git output: absolute paths are not allowed here"},
        Refusal{"escaping_path", [](Runner& g) { return discard_path(g, kRepo, "a/../../x", true); },
                "Could not parse git output: paths must stay inside the repository"},
        Refusal{"escaping_diff_path", [](Runner& g) { return status_of(get_diff(g, kRepo, "../x", false)); },
                "Could not parse git output: paths must stay inside the repository"},
        Refusal{"escaping_versions_path",
                [](Runner& g) { return status_of(get_file_versions(g, kRepo, "../x", "staged")); },
                "Could not parse git output: paths must stay inside the repository"},
        Refusal{"unknown_mode", [](Runner& g) { return status_of(get_file_versions(g, kRepo, "a", "both")); },
                "Could not parse git output: unknown diff mode: both"},
        Refusal{"option_like_base",
                [](Runner& g) { return status_of(compare_refs(g, kRepo, "--output=/tmp/x", "main")); },
                "Could not parse git output: refusing a revision that starts with \"-\": --output=/tmp/x"},
        Refusal{"option_like_target", [](Runner& g) { return status_of(compare_refs(g, kRepo, "main", "-R")); },
                "Could not parse git output: refusing a revision that starts with \"-\": -R"}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace vm
