/*
 * Chooses the repository the main window will show and starts its first reads ahead of the page.
 * The choice comes from the store; the reads go to the dispatcher, which keeps each for a limited
 * time.
 */
#include "shell/early_reads.hpp"

#include <chrono>

namespace vm::shell {

namespace {

// Long enough for a slow page load; a read started ahead stays no longer than this unasked.
constexpr std::chrono::seconds kKeepFor{10};

// As the page's refresh asks for its log.
constexpr int kLogLimit = 1000;

// A missing key and a value that is not text both give an empty string.
std::string text_member(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

std::optional<std::string> main_window_repo(const Store& store) {
    const auto repos = store.get("repos");
    if (!repos || !repos->is_array()) return std::nullopt;
    const auto ui = store.get("ui");
    const std::string last = ui && ui->is_object() ? text_member(*ui, "last_active_repo_id") : std::string();
    // Points into repos, which stays alive to the end of the function.
    const Json* first = nullptr;
    for (const auto& r : *repos) {
        if (!r.is_object() || text_member(r, "id").empty()) continue;
        if (!first) first = &r;
        // With entries "a" and "b" and last "b", this returns b's path; if "b" has been removed,
        // the loop ends and a's is used.
        if (!last.empty() && text_member(r, "id") == last) return text_member(r, "path");
    }
    if (!first) return std::nullopt;
    return text_member(*first, "path");
}

void start_first_refresh(Dispatcher& dispatcher, const Store& store) {
    const auto repo = main_window_repo(store);
    if (!repo || repo->empty()) return;
    const auto settings = store.get("settings");
    // Compared as JSON, so a stored value of another type counts as false.
    const bool all_branches = settings && settings->is_object() && settings->value("graph_all_branches", Json(false)) == Json(true);
    // The tree first: it takes longest.
    dispatcher.start_early("list_tree_if_changed", {{"repoPath", *repo}, {"knownHash", nullptr}}, kKeepFor);
    // The limit and branch flag must equal what the page sends, or its request does not match this
    // read.
    dispatcher.start_early("get_log", {{"repoPath", *repo}, {"limit", kLogLimit}, {"allBranches", all_branches}}, kKeepFor);
    for (const char* name : {"get_status", "list_branches", "ahead_behind", "list_stashes", "list_tags",
                             "unpushed_commits", "operation_state"})
        dispatcher.start_early(name, {{"repoPath", *repo}}, kKeepFor);
}

} // namespace vm::shell
