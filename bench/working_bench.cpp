// Reads that run on every refresh or keystroke, on a large generated repository: the median wall
// time of each command through the command table against the raw git run(s) it wraps.
//
//   working_bench [RUNS]     (default 11 runs per side; the repository is generated once and kept)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "bench/bench_support.hpp"
#include "core/registry/registry.hpp"
#include "core/files/search.hpp"

namespace fs = std::filesystem;
using namespace vm;
using vm::bench::median;
using vm::bench::must;
using vm::bench::put;
using vm::bench::ms;
using vm::bench::raw_git;

namespace {

// Shape of the generated repository; bump kVersion when it changes so a cached copy is rebuilt.
constexpr int kVersion = 1;
constexpr int kTop = 50, kMid = 20, kFiles = 100;  // 100,000 tracked files
constexpr int kIgnoredFiles = 6000;                // under node_modules/ and build/
constexpr int kModified = 2500, kStaged = 500, kDeleted = 300, kUntracked = 1500;

ProcessRunner git;

std::string tracked_path(int n) {
    const int top = n / (kMid * kFiles), mid = n / kFiles % kMid, file = n % kFiles;
    return "pkg" + std::to_string(top) + "/mod" + std::to_string(mid) + "/file" + std::to_string(file) + ".txt";
}

std::string body(int n, int edit) {
    std::string s;
    for (int line = 0; line < 8; ++line)
        s += "line " + std::to_string(line) + " of file " + std::to_string(n) + (n % 40 == line ? " vellum" : "") +
             (n % 9973 == 0 && line == 3 ? " rare-needle" : "") + "\n";
    if (edit) s += "edit " + std::to_string(edit) + "\n";
    return s;
}

// Every step is a function of the numbers above, so the repository is the same on every machine.
void generate(const fs::path& repo) {
    fs::remove_all(repo);
    fs::create_directories(repo);
    const std::string r = repo.string();
    must(git.run_git_checked(r, {"init", "-q", "-b", "main"}, RunMode::Writing));
    const int total = kTop * kMid * kFiles;
    for (int n = 0; n < total; ++n) put(repo / tracked_path(n), body(n, 0));
    put(repo / ".gitignore", "node_modules/\nbuild/\n*.log\n");
    must(git.run_git_checked(r, {"add", "-A"}, RunMode::Writing));
    must(git.run_git_checked(r, {"-c", "user.name=Bench", "-c", "user.email=bench@example.com", "commit", "-q", "-m", "base"},
                             RunMode::Writing));

    for (int i = 0; i < kIgnoredFiles; ++i)
        put(repo / (i % 2 ? "build" : "node_modules/lib" + std::to_string(i % 37)) / ("f" + std::to_string(i) + ".js"),
            "x\n");
    put(repo / "debug.log", "log\n");
    const int step = total / (kModified + kDeleted);
    Argv stage = {"add", "--"};
    for (int i = 0; i < kModified; ++i) {
        const std::string p = tracked_path(i * step);
        put(repo / p, body(i * step, 1));
        if (i < kStaged) stage.push_back(p);
    }
    must(git.run_git_checked(r, stage, RunMode::Writing));
    for (int i = kModified; i < kModified + kDeleted; ++i) fs::remove(repo / tracked_path(i * step));
    for (int i = 0; i < kUntracked; ++i)
        put(repo / ("new" + std::to_string(i % 30)) / ("n" + std::to_string(i) + ".txt"), body(i, 2));
    put(repo / ".git" / "vellumora-bench", std::to_string(kVersion));
}

fs::path prepare() { return bench::prepare_repo("working-repo", kVersion, generate); }

// CPU time of this process alone (not of its git children): what the command adds to git's work.
double own_cpu_ms() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    auto ms_of = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms_of(u.ru_utime) + ms_of(u.ru_stime);
}

double least(const std::vector<double>& v) { return std::ranges::min(v); }

// CPU time of the git runs this process has waited for.
double git_cpu_ms() {
    rusage u{};
    ::getrusage(RUSAGE_CHILDREN, &u);
    auto ms_of = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms_of(u.ru_utime) + ms_of(u.ru_stime);
}

// A search superseded by a newer one of the same window a fifth of the way into its run: its git
// must stop there, so it costs no CPU after the newer search began.
void superseded_search(const std::string& repo) {
    const GrepQuery rare{"rare-needle", false, false, false}; // reads every file: the hit cap never ends it
    double cpu0 = git_cpu_ms();
    const double whole = ms([&] { (void)grep_repo(git, repo, rare); });
    const double whole_cpu = git_cpu_ms() - cpu0;
    const auto head_start = std::chrono::milliseconds(static_cast<int>(whole / 5));
    cpu0 = git_cpu_ms();
    double older = 0;
    std::thread run([&] { older = ms([&] { (void)grep_repo_newest(git, repo, rare, "bench"); }); });
    std::this_thread::sleep_for(head_start);
    (void)grep_repo_newest(git, repo, GrepQuery{}, "bench"); // the newer search, empty: it runs no git
    run.join();
    std::printf("superseded grep_repo: whole run %.1f ms, git CPU %.1f ms; superseded after %lld ms: answered after %.1f ms, "
                "git CPU %.1f ms (load %s)\n",
                whole, whole_cpu, static_cast<long long>(head_start.count()), older, git_cpu_ms() - cpu0,
                bench::load_average().c_str());
}

struct Case {
    std::string label;
    std::string command;
    Json args;
    std::vector<Argv> wrapped;
};

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as soon as it is measured
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    const std::string repo = prepare().string();
    const CommandTable table = make_command_table({});

    const Argv ls = {"-c", "core.quotepath=false", "--no-optional-locks", "ls-files"};
    auto ls_with = [&](std::initializer_list<const char*> more) {
        Argv a = ls;
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    const Argv status = {"-c", "core.quotepath=false", "--no-optional-locks", "status", "--porcelain=v2", "--branch",
                         "--untracked-files=all", "-z"};
    auto grep = [&](const char* q) {
        return Case{std::string("grep_repo \"") + q + "\"", "grep_repo",
                    Json{{"repoPath", repo}, {"query", q}, {"caseSensitive", false}, {"regex", false}, {"wholeWord", false}},
                    {grep_args({q, false, false, false})}};
    };
    const std::vector<Case> cases = {
        {"get_status", "get_status", Json{{"repoPath", repo}}, {status}},
        {"list_tree", "list_tree", Json{{"repoPath", repo}},
         {ls_with({"-z"}), ls_with({"--others", "--exclude-standard", "-z"}),
          ls_with({"--others", "--ignored", "--exclude-standard", "--directory", "--no-empty-directory", "-z"}), status}},
        grep("rare-needle"),
        grep("vellum"),
    };

    // Medians decide; the minimums and this process's own CPU time show what remains when a busy
    // machine adds noise to the wall times.
    std::printf("%-24s %8s %11s %9s %6s %10s %8s %6s %9s\n", "command", "entries", "table (ms)", "git (ms)", "ratio",
                "table min", "git min", "ratio", "own cpu");
    for (const auto& c : cases) {
        if (!table.find(c.command)) {
            std::printf("%-24s not registered\n", c.label.c_str());
            continue;
        }
        Outcome first = table.invoke(c.command, c.args, git); // warms the caches of git and the system
        if (!first.ok) {
            std::fprintf(stderr, "%s failed: %s\n", c.label.c_str(), first.value.dump().c_str());
            return 1;
        }
        const std::size_t entries = c.command == "grep_repo" ? first.value["hits"].size()
                                    : c.command == "get_status"
                                        ? first.value["staged"].size() + first.value["unstaged"].size() +
                                              first.value["untracked"].size()
                                        : first.value.size();
        std::vector<double> through_table, raw, cpu;
        for (int i = 0; i < runs; ++i) { // interleaved, so drift hits both sides alike
            const double cpu0 = own_cpu_ms();
            through_table.push_back(ms([&] { (void)table.invoke(c.command, c.args, git); }));
            cpu.push_back(own_cpu_ms() - cpu0);
            raw.push_back(ms([&] {
                for (const auto& a : c.wrapped) raw_git(repo, a);
            }));
        }
        const double t = median(through_table), g = median(raw), tmin = least(through_table), gmin = least(raw);
        std::printf("%-24s %8zu %11.1f %9.1f %6.3f %10.1f %8.1f %6.3f %9.1f\n", c.label.c_str(), entries, t, g, t / g, tmin,
                    gmin, tmin / gmin, median(cpu));
    }
    superseded_search(repo);
    return 0;
}
