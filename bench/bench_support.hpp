#pragma once
// Shared pieces of the benchmark programs: cached generated repositories, the raw git baseline and
// timing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/git/runner.hpp"

namespace vm::bench {

// The repository under <build>/bench-data/<name>, generated again only when its stamp is not `version`.
inline std::filesystem::path prepare_repo(const char* name, int version,
                                          const std::function<void(const std::filesystem::path&)>& generate) {
    const auto repo = std::filesystem::path(VM_BUILD_DIR) / "bench-data" / name;
    std::ifstream stamp(repo / ".git" / "vellumora-bench");
    int found = 0;
    if (!(stamp >> found) || found != version) {
        std::fprintf(stderr, "generating %s ...\n", repo.c_str());
        generate(repo);
    }
    return repo;
}

// The same child a git run of the runner starts, output kept as raw bytes.
inline void raw_git(const std::string& repo, const Argv& args) {
    ChildCommand c{"git", args, repo, {}, std::nullopt};
    c.env = {{"GIT_TERMINAL_PROMPT", "0"}, {"LC_ALL", "C"}, {"GIT_EDITOR", "true"}, {"GIT_SEQUENCE_EDITOR", "true"},
             {"GIT_OPTIONAL_LOCKS", "0"}};
    if (const auto& path = user_path()) c.env.emplace_back("PATH", *path);
    if (!output_with_timeout(c, 120)) std::exit(1);
}

// Generating a repository cannot go on after a failed git run.
inline void must(const Result<GitOutput>& r) {
    if (!r || r->code != 0) {
        std::fprintf(stderr, "git failed: %s\n", r ? r->err.c_str() : r.error().message().c_str());
        std::exit(1);
    }
}

inline void put(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

inline double ms(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The 1, 5 and 15 minute load averages, printed beside figures taken on a shared machine.
inline std::string load_average() {
    std::ifstream f("/proc/loadavg");
    std::string one, five, fifteen;
    f >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

inline double median(std::vector<double> v) {
    std::ranges::sort(v);
    return v[v.size() / 2];
}

} // namespace vm::bench
