/*
 * Holds the command table to a written-out list, so that adding, dropping or changing a command
 * has to be done in both places. The test looks up each expected command in the table, then each
 * table entry in the list, and gathers the differences before reporting them. Parameters are
 * compared as text, which covers their keys, kinds and order in one step and gives the failure
 * message its wording. No command is run.
 */
#include <sstream>

#include <gtest/gtest.h>

#include "core/registry/registry.hpp"

using namespace vm;

namespace {

// Short names for the kinds keep each command of the list below readable on a line of its own.
constexpr auto T = ParamKind::Text;
constexpr auto B = ParamKind::Boolean;
constexpr auto C = ParamKind::Count;
constexpr auto N = ParamKind::Number;
constexpr auto O = ParamKind::OptionalText;
constexpr auto OC = ParamKind::OptionalCount;

// One row of the list. The flag is checked against whether the registered command has a main
// handler; it says nothing about the thread the command runs on.
struct Expected {
    std::string name;
    std::vector<Param> params;
    bool main = false; // a host command, failing with plain text
};

// Puts repoPath in front of the given parameters, since the order counts in the comparison. For
// example, repo({{"path", T}}) stands for repoPath followed by path, and repo() for repoPath
// alone.
std::vector<Param> repo(std::vector<Param> rest = {}) {
    rest.insert(rest.begin(), {"repoPath", T});
    return rest;
}

// Every command the interface may call, with its parameters in declared order.
const std::vector<Expected> kCommands = {
    {"add_repo", {{"path", T}}},
    {"clone_repo", {{"url", T}, {"destParent", T}, {"operationId", O}}},
    {"init_repo", {{"path", T}}},
    {"repo_program_settings", repo()},
    {"open_repo_window", {{"repoId", T}, {"displayName", T}}, true},
    {"reveal_path", {{"path", T}}, true},
    {"open_path", {{"path", T}}, true},
    {"get_status", repo()},
    {"get_diff", repo({{"path", T}, {"staged", B}, {"origPath", O}})},
    {"get_file_versions", repo({{"path", T}, {"mode", T}, {"origPath", O}})},
    {"compare_refs", repo({{"base", T}, {"target", T}})},
    {"list_tree", repo()},
    {"list_tree_if_changed", repo({{"knownHash", O}})},
    {"get_file_content", repo({{"path", T}})},
    {"write_file", repo({{"path", T}, {"content", T}})},
    {"create_file", repo({{"path", T}})},
    {"create_dir", repo({{"path", T}})},
    {"rename_path", repo({{"from", T}, {"to", T}})},
    {"delete_path", repo({{"path", T}})},
    {"duplicate_path", repo({{"path", T}})},
    {"restore_path", repo({{"path", T}})},
    {"grep_repo", repo({{"query", T}, {"caseSensitive", B}, {"regex", B}, {"wholeWord", B}, {"searchId", O}, {"searchRun", OC}})},
    {"apply_patch", repo({{"patch", T}, {"cached", B}, {"reverse", B}})},
    {"stage_path", repo({{"path", T}, {"force", B}})},
    {"unstage_path", repo({{"path", T}})},
    {"discard_path", repo({{"path", T}, {"untracked", B}})},
    {"discard_all", repo()},
    {"commit", repo({{"message", T}, {"amend", B}})},
    {"head_is_pushed", repo()},
    {"list_branches", repo()},
    {"switch_branch", repo({{"name", T}})},
    {"create_branch", repo({{"name", T}})},
    {"ahead_behind", repo()},
    {"fetch", repo({{"operationId", O}})},
    {"pull", repo({{"mode", T}, {"autostash", B}, {"operationId", O}})},
    {"operation_state", repo()},
    {"continue_operation", repo({{"kind", T}})},
    {"abort_operation", repo({{"kind", T}})},
    {"skip_operation", repo({{"kind", T}})},
    {"push", repo({{"setUpstream", B}, {"remote", O}, {"branch", O}, {"operationId", O}})},
    {"push_branch", repo({{"remote", T}, {"branch", T}, {"operationId", O}})},
    {"update_branch", repo({{"remote", T}, {"branch", T}, {"operationId", O}})},
    {"set_upstream", repo({{"branch", T}, {"upstream", T}})},
    {"get_log", repo({{"limit", C}, {"allBranches", B}, {"skip", OC}})},
    {"search_commits", repo({{"query", T}, {"field", T}, {"allBranches", B}})},
    {"file_log", repo({{"path", T}, {"limit", C}})},
    {"unpushed_commits", repo()},
    {"commit_files", repo({{"hash", T}})},
    {"commit_file_diff", repo({{"hash", T}, {"path", T}, {"origPath", O}})},
    {"list_stashes", repo()},
    {"stash_push", repo({{"message", O}})},
    {"stash_apply", repo({{"id", T}})},
    {"stash_pop", repo({{"id", T}})},
    {"stash_drop", repo({{"id", T}})},
    {"list_tags", repo()},
    {"create_tag", repo({{"name", T}, {"at", O}})},
    {"checkout_tag", repo({{"name", T}})},
    {"delete_tag", repo({{"name", T}})},
    {"checkout_commit", repo({{"hash", T}})},
    {"create_branch_at", repo({{"name", T}, {"start", T}})},
    {"cherry_pick", repo({{"hash", T}})},
    {"revert_commit", repo({{"hash", T}})},
    {"reset_to", repo({{"hash", T}, {"mode", T}})},
    {"merge_branch", repo({{"name", T}})},
    {"rebase_onto", repo({{"onto", T}})},
    {"switch_force", repo({{"name", T}})},
    {"drop_commit", repo({{"hash", T}})},
    {"rename_branch", repo({{"old", T}, {"new", T}})},
    {"delete_branch", repo({{"name", T}, {"force", B}})},
    {"pr_list", repo()},
    {"pr_view", repo({{"number", N}})},
    {"pr_files", repo({{"number", N}})},
    {"pr_create", repo({{"title", T}, {"body", T}, {"base", T}})},
    {"pr_review", repo({{"number", N}, {"action", T}, {"body", T}})},
    {"pr_comment", repo({{"number", N}, {"body", T}})},
    {"pr_merge", repo({{"number", N}, {"method", T}})},
    {"pr_add_reviewer", repo({{"number", N}, {"reviewer", T}})},
    {"pr_remove_reviewer", repo({{"number", N}, {"reviewer", T}})},
    {"repo_provider", repo()},
    {"gh_accounts", {}},
    {"gh_switch", {{"user", T}}},
    {"cancel_operation", {{"operationId", T}}},
};

// Gives one "key:kind " piece per parameter, such as "path:text staged:boolean ". An empty list
// gives an empty string, so commands without parameters compare equal too.
std::string describe(const std::vector<Param>& params) {
    // Indexed by the numeric value of the kind, so the words have to follow the order in which
    // ParamKind declares its values, and a new kind needs its word here.
    static const char* kinds[] = {"text", "boolean", "count", "number", "optional text", "optional count"};
    std::ostringstream s;
    for (const auto& p : params) s << p.key << ":" << kinds[static_cast<int>(p.kind)] << " ";
    return s.str();
}

// A handler that does nothing and succeeds. It only has to be non-empty, because the test asks
// whether a command has a main handler and does not call it.
MainHandler unused() {
    return [](const Args&) -> std::expected<void, std::string> { return {}; };
}

} // namespace

TEST(RegistryTest, TableHoldsExactlyTheCommandsWithTheirParameters) {
    // Three handlers are passed in, matching the three rows marked true: open_repo_window,
    // reveal_path and open_path.
    const auto table = make_command_table({unused(), unused(), unused()});
    // Differences are collected and not asserted one at a time, so a single run names every
    // command that is out of step.
    std::vector<std::string> missing, wrong;
    for (const auto& e : kCommands) {
        const Command* c = table.find(e.name);
        if (!c) {
            missing.push_back(e.name);
            // There is no entry to compare with, so the parameter check below must be skipped.
            continue;
        }
        // Comparing the descriptions makes a swapped order count as a difference, even with the
        // same keys and kinds.
        if (describe(c->params) != describe(e.params) || static_cast<bool>(c->main) != e.main)
            wrong.push_back(e.name + " has " + describe(c->params) + "instead of " + describe(e.params));
    }
    std::vector<std::string> extra;
    for (const auto& c : table.commands()) {
        // The search goes the other way here: a command in the table that the list does not know
        // is as much a failure as a missing one.
        bool known = false;
        for (const auto& e : kCommands) known = known || e.name == c.name;
        if (!known) extra.push_back(c.name);
    }
    // Puts each name on an indented line of its own, after the heading of the failure message.
    auto list = [](const std::vector<std::string>& v) {
        std::string s;
        for (const auto& x : v) s += "\n  " + x;
        return s;
    };
    EXPECT_TRUE(missing.empty()) << missing.size() << " commands not registered:" << list(missing);
    // Opening waits for the desktop opener's verdict, which must not hold up the window's thread.
    EXPECT_EQ(table.find("open_path")->thread, CommandThread::Pool);
    // Together with the line above this shows that a main handler does not settle the thread: both
    // commands have one, yet only this one runs on the main thread.
    EXPECT_EQ(table.find("reveal_path")->thread, CommandThread::Main);
    EXPECT_TRUE(wrong.empty()) << "parameters differ:" << list(wrong);
    EXPECT_TRUE(extra.empty()) << "unexpected commands:" << list(extra);
    // A command registered twice can pass the checks by name above; the count is what gives it
    // away.
    EXPECT_EQ(table.commands().size(), kCommands.size());
}
