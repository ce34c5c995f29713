// One stage action as the window runs it, on a small repository (a few hundred files and commits):
// the action, then the status and file tree read at once through the dispatcher (all a stage can
// change), then the diff the viewer reads again. The whole refresh's reads are timed too, for scale. Goal: the whole action under 150 ms. The baseline is the least any client runs for it:
// the raw git action and one `git status`.
//
//   stage_bench [RUNS]     (default 15 runs per case; the repository is generated once and kept)
#include <condition_variable>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.hpp"
#include "core/bridge/dispatcher.hpp"
#include "core/registry/registry.hpp"

namespace fs = std::filesystem;
using namespace vm;
using vm::bench::median;
using vm::bench::must;
using vm::bench::put;
using vm::bench::ms;
using vm::bench::raw_git;

namespace {

constexpr int kVersion = 2;
constexpr int kDirs = 20, kFilesPerDir = 20, kCommits = 300, kLines = 60;
const std::string kFile = "dir3/file7.txt";

ProcessRunner git;

std::string body(int file, int edit) {
    std::string s;
    for (int line = 0; line < kLines; ++line)
        s += "line " + std::to_string(line) + " of file " + std::to_string(file) +
             (line == edit % kLines ? " edited " + std::to_string(edit) : "") + "\n";
    return s;
}

std::string file_path(int n) { return "dir" + std::to_string(n / kFilesPerDir) + "/file" + std::to_string(n % kFilesPerDir) + ".txt"; }

void generate(const fs::path& repo) {
    fs::remove_all(repo);
    fs::create_directories(repo);
    const std::string r = repo.string();
    const Argv who = {"-c", "user.name=Bench", "-c", "user.email=bench@example.com"};
    auto commit = [&](const std::string& message) {
        Argv a = who;
        a.insert(a.end(), {"commit", "-q", "-a", "-m", message});
        must(git.run_git_checked(r, a, RunMode::Writing));
    };
    must(git.run_git_checked(r, {"init", "-q", "-b", "main"}, RunMode::Writing));
    const int files = kDirs * kFilesPerDir;
    for (int n = 0; n < files; ++n) put(repo / file_path(n), body(n, 0));
    must(git.run_git_checked(r, {"add", "-A"}, RunMode::Writing));
    commit("base");
    for (int c = 1; c < kCommits; ++c) {
        for (int k = 0; k < 2; ++k) put(repo / file_path((c * 7 + k * 13) % files), body((c * 7 + k * 13) % files, c));
        commit("change " + std::to_string(c));
        if (c % 50 == 0) must(git.run_git_checked(r, {"tag", "v" + std::to_string(c / 50)}, RunMode::Writing));
    }
    must(git.run_git_checked(r, {"branch", "feature", "HEAD~5"}, RunMode::Writing));
    // The worktree the user stages from: a few changed files, two of them with two changed lines.
    for (int n = 0; n < 6; ++n) put(repo / file_path(n * 31), body(n * 31, 1000 + n));
    std::string two;
    for (int line = 0; line < kLines; ++line)
        two += std::string(line == 10 || line == 40 ? "LINE " : "line ") + std::to_string(line) + " of file " +
               std::to_string(3 * kFilesPerDir + 7) + "\n";
    put(repo / kFile, two);
    put(repo / "notes.txt", "untracked\n");
    put(repo / ".git" / "vellumora-bench", std::to_string(kVersion));
}

// Runs the requests at once through the dispatcher and waits for every answer.
void run_all(Dispatcher& d, const std::vector<std::pair<std::string, Json>>& requests) {
    std::mutex m;
    std::condition_variable done;
    std::size_t left = requests.size();
    for (const auto& [name, args] : requests)
        d.dispatch(name, args, [&](Outcome o) {
            if (!o.ok) std::fprintf(stderr, "%s failed: %s\n", name.c_str(), o.value.dump().c_str());
            std::lock_guard lock(m);
            if (--left == 0) done.notify_one();
        });
    std::unique_lock lock(m);
    done.wait(lock, [&] { return left == 0; });
}

struct Case {
    std::string label;
    // The action of run i (even runs do, odd runs undo, so every run changes the index).
    std::function<std::pair<std::string, Json>(int)> action;
    std::function<Argv(int)> raw_action;
};

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int runs = argc > 1 ? std::max(2, std::atoi(argv[1])) : 15;
    const std::string repo = bench::prepare_repo("stage-repo", kVersion, generate).string();
    const CommandTable table = make_command_table({});
    Dispatcher dispatcher(table, git);
    const Json at{{"repoPath", repo}};

    const std::vector<std::pair<std::string, Json>> working_tree = {{"get_status", at}, {"list_tree", at}};
    const std::vector<std::pair<std::string, Json>> refresh = {
        {"get_status", at},       {"list_branches", at}, {"ahead_behind", at},     {"list_tree", at},
        {"get_log", Json{{"repoPath", repo}, {"limit", 1000}, {"allBranches", false}}},
        {"list_stashes", at},     {"list_tags", at},     {"unpushed_commits", at}, {"operation_state", at},
    };
    auto diff = [&](bool staged) {
        return std::pair<std::string, Json>{"get_diff", Json{{"repoPath", repo}, {"path", kFile}, {"staged", staged}}};
    };
    // The two changed lines of the file, staged as the diff view stages picked lines.
    raw_git(repo, {"reset", "-q", "--", kFile});
    auto patch = git.run_git_checked(repo, {"diff", "--no-color", "--", kFile}, RunMode::ReadOnly);
    must(patch);
    const std::string patch_file = (fs::path(repo) / ".git" / "bench.patch").string();
    put(patch_file, patch->out);
    const Argv status = {"-c", "core.quotepath=false", "--no-optional-locks", "status", "--porcelain=v2", "--branch",
                         "--untracked-files=all", "-z"};

    const std::vector<Case> cases = {
        {"stage one file",
         [&](int i) {
             if (i % 2) return std::pair<std::string, Json>{"unstage_path", Json{{"repoPath", repo}, {"path", kFile}}};
             return std::pair<std::string, Json>{"stage_path", Json{{"repoPath", repo}, {"path", kFile}, {"force", false}}};
         },
         [&](int i) { return i % 2 ? Argv{"reset", "-q", "--", kFile} : Argv{"add", "--", kFile}; }},
        {"stage two lines",
         [&](int i) {
             return std::pair<std::string, Json>{
                 "apply_patch", Json{{"repoPath", repo}, {"patch", patch->out}, {"cached", true}, {"reverse", i % 2 == 1}}};
         },
         [&](int i) {
             Argv a = {"apply", "--cached"};
             if (i % 2) a.push_back("--reverse");
             a.push_back(patch_file);
             return a;
         }},
    };

    std::printf("load average %s; %d runs per case, medians in ms\n", bench::load_average().c_str(), runs);
    std::printf("%-16s %8s %8s %8s %8s %9s %6s %6s  %s\n", "action", "command", "reads", "diff", "total", "git (ms)",
                "ratio", "goal", "load");
    for (const auto& c : cases) {
        raw_git(repo, {"reset", "-q", "--", kFile}); // each case starts from the file unstaged
        std::vector<double> act, reads, rediff, total, raw;
        for (int i = 0; i < runs + 2; ++i) { // two warm-up runs leave the index as it was
            const bool staged = i % 2 == 0;  // the file's section after this run's action
            double a = 0, r = 0, d = 0;
            const double t = ms([&] {
                a = ms([&] { run_all(dispatcher, {c.action(i)}); });
                r = ms([&] { run_all(dispatcher, working_tree); });
                d = ms([&] { run_all(dispatcher, {diff(staged)}); });
            });
            // Undo, then redo the same action with raw git, so both sides change the same index.
            run_all(dispatcher, {c.action(i + 1)});
            const double g = ms([&] {
                raw_git(repo, c.raw_action(i));
                raw_git(repo, status);
            });
            raw_git(repo, c.raw_action(i + 1));
            run_all(dispatcher, {c.action(i)}); // leaves the index as this run's action did
            if (i < 2) continue;
            act.push_back(a), reads.push_back(r), rediff.push_back(d), total.push_back(t), raw.push_back(g);
        }
        const double t = median(total), g = median(raw);
        std::printf("%-16s %8.1f %8.1f %8.1f %8.1f %9.1f %6.2f %6s  %s\n", c.label.c_str(), median(act), median(reads),
                    median(rediff), t, g, t / g, t < 150 ? "met" : "MISSED", bench::load_average().c_str());
    }
    // Where a whole refresh's time goes: each read alone, then all nine at once.
    std::printf("\n%-18s %8s  %s\n", "refresh read", "ms", "load");
    auto timed = [&](const std::string& label, const std::vector<std::pair<std::string, Json>>& requests) {
        std::vector<double> t;
        for (int i = 0; i < runs; ++i) t.push_back(ms([&] { run_all(dispatcher, requests); }));
        std::printf("%-18s %8.1f  %s\n", label.c_str(), median(t), bench::load_average().c_str());
    };
    for (const auto& request : refresh) timed(request.first, {request});
    timed("all nine at once", refresh);
    return 0;
}
