// The history reads of every refresh, on a large generated history: the median wall time of each
// command through the command table against the raw git run(s) it wraps.
//
//   history_bench [RUNS]     (default 11 runs per side; the repository is generated once and kept)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.hpp"
#include "core/registry/registry.hpp"

namespace fs = std::filesystem;
using namespace vm;
using vm::bench::median;
using vm::bench::must;
using vm::bench::ms;
using vm::bench::raw_git;

namespace {

// Shape of the generated history; bump kVersion when it changes so a cached copy is rebuilt.
constexpr int kVersion = 3;
// Branches and tags point back from this mark by up to 499 * 97 = 48,403 commits, which leaves
// 1,597 as the lowest mark used. A value of 48,403 or less would ask fast-import for mark 0 or
// below.
constexpr int kCommits = 50000;     // on main, one in kMergeEvery a merge of a side commit
constexpr int kMergeEvery = 20;
constexpr int kBranches = 500, kTags = 200, kStashes = 50;
// Counted along main itself. The side commits merged at 49,980 and 50,000 also lie outside
// origin/main, so @{u}..HEAD holds 42 commits.
constexpr int kUnpushed = 40;       // main is this many commits ahead of origin/main
// Larger than kCommits, so i % kFiles is i itself and no file is changed twice after the first
// commit; the path search case relies on this.
constexpr int kFiles = 100000;  // all written by the first commit

ProcessRunner git;

// fast-import reads exactly the stated number of bytes, so the count leaves out the closing
// newline: "side 20" becomes "data 7", then the text.
std::string data(const std::string& text) { return "data " + std::to_string(text.size()) + "\n" + text + "\n"; }

// Spreads commits over 37 identities, one minute apart: n = 40 gives author 3 at 1600002400. The
// sum is done in int, and the largest n passed, kCommits, stays within its range.
std::string who(int n) {
    return "Author " + std::to_string(n % 37) + " <a" + std::to_string(n % 37) + "@example.com> " +
           std::to_string(1600000000 + n * 60) + " +0000\n";
}

// Folders of 20 files: a commit rewrites a few small trees, not one of 100,000 entries.
std::string file_path(int f) {
    // 100 * 50 = 5,000 folders share the 100,000 files. File 12345 lands in src/m45/d23, since 123
    // % 50 is 23.
    return "src/m" + std::to_string(f % 100) + "/d" + std::to_string(f / 100 % 50) + "/f" + std::to_string(f) + ".txt";
}

// One fast-import stream: marks 1..kCommits are main's commits, side commits take marks above.
std::string import_stream() {
    std::string s;
    s.reserve(64u << 20);
    // Incremented before use, so side commits get marks 50,001 to 52,500 and never reuse one of
    // main's.
    int side_mark = kCommits;
    for (int i = 1; i <= kCommits; ++i) {
        int merge_with = 0;
        // The side commit starts five commits back, at 15 for i = 20; the lower bound on i keeps
        // that mark above zero if kMergeEvery is made small. It is written before the merge
        // because a mark must exist when it is named.
        if (i % kMergeEvery == 0 && i > 10) {
            merge_with = ++side_mark;
            s += "commit refs/heads/side-work\nmark :" + std::to_string(merge_with) + "\nauthor " + who(i) +
                 "committer " + who(i) + data("Side work " + std::to_string(i) + "\n\nOn a side line.") +
                 "from :" + std::to_string(i - 5) + "\nM 100644 inline side/s" + std::to_string(i % 50) + ".txt\n" +
                 data("side " + std::to_string(i));
        }
        s += "commit refs/heads/main\nmark :" + std::to_string(i) + "\nauthor " + who(i) + "committer " + who(i);
        s += data(merge_with ? "Merge side work " + std::to_string(i) : "Change " + std::to_string(i) + "\n\nBody of change.");
        if (i > 1) s += "from :" + std::to_string(i - 1) + "\n";
        // This only adds a parent. fast-import does not merge trees, so the side/ files never
        // appear on main.
        if (merge_with) s += "merge :" + std::to_string(merge_with) + "\n";
        s += "M 100644 inline " + file_path(i % kFiles) + "\n" + data("content " + std::to_string(i));
        // The first commit also writes the remaining files. File 1 is left out because the line
        // above has just given it its content.
        if (i == 1)
            for (int f = 0; f < kFiles; ++f)
                if (f != 1) s += "M 100644 inline " + file_path(f) + "\n" + data("file " + std::to_string(f));
    }
    for (int b = 0; b < kBranches; ++b)
        s += "reset refs/heads/" + std::string(b % 2 ? "feature/" : "fix/") + "b" + std::to_string(b) + "\nfrom :" +
             std::to_string(kCommits - b * 97) + "\n\n";
    // Even numbers become annotated tags and odd ones lightweight, so listing meets both kinds.
    // The tagger date equals the date of the tagged commit.
    for (int t = 0; t < kTags; ++t) {
        const std::string at = std::to_string(kCommits - t * 211);
        if (t % 2)
            s += "reset refs/tags/light-" + std::to_string(t) + "\nfrom :" + at + "\n\n";
        else
            s += "tag v" + std::to_string(t) + "\nfrom :" + at + "\ntagger " + who(kCommits - t * 211) +
                 data("Release " + std::to_string(t));
    }
    s += "reset refs/remotes/origin/main\nfrom :" + std::to_string(kCommits - kUnpushed) + "\n\n";
    return s;
}

void run_in(const std::string& repo, const Argv& args) { must(git.run_git(repo, args, RunMode::Writing)); }

// Starts from an empty folder and writes the stamp last. A failed git step exits before that, so
// the next start generates the repository again instead of using half of it.
void generate(const fs::path& repo) {
    fs::remove_all(repo);
    fs::create_directories(repo);
    const std::string r = repo.string();
    run_in(r, {"init", "-q", "-b", "main"});
    ChildCommand import{"git", {"fast-import", "--quiet"}, r, {}, import_stream()};
    auto imported = output_with_timeout(import, 1200);
    if (!imported || imported->code != 0) {
        std::fprintf(stderr, "fast-import failed\n");
        std::exit(1);
    }
    // The branch settings make origin/main the upstream that @{u} resolves to; nothing fetches, so
    // the URL need not exist. The identity must be set before the stashes, which are commits
    // themselves.
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"remote.origin.url", "../nowhere"},
             {"remote.origin.fetch", "+refs/heads/*:refs/remotes/origin/*"},
             {"branch.main.remote", "origin"},
             {"branch.main.merge", "refs/heads/main"},
             {"user.name", "Bench"},
             {"user.email", "bench@example.com"}})
        run_in(r, {"config", key, value});
    // fast-import writes objects and refs but neither index nor worktree. Without this checkout
    // the stashes would record every file as deleted.
    run_in(r, {"reset", "-q", "--hard", "main"});
    for (int i = 0; i < kStashes; ++i) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // git looks. Each push restores the file, and the next round needs a new change because
        // git makes no stash from a clean tree.
        std::ofstream(repo / file_path(0)) << "stashed " << i << "\n";
        run_in(r, {"stash", "push", "-q", "-m", "Stash " + std::to_string(i)});
    }
    std::ofstream(repo / ".git" / "vellumora-bench") << kVersion;
}

fs::path prepare() { return bench::prepare_repo("history-repo", kVersion, generate); }

struct Case {
    std::string command;
    Json args;
    // Run one after another inside a single timed sample, so their times add up.
    std::vector<Argv> wrapped;
    std::string label; // the command's name when empty
};

} // namespace

int main(int argc, char** argv) {
    // Text that is not a number reads as 0 and becomes 1, since median needs at least one sample.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    const std::string repo = prepare().string();
    const CommandTable table = make_command_table({});
    const Json at_repo{{"repoPath", repo}};
    // A file main wrote at the first commit and changed once, at commit 12345: two commits in 50,000.
    const std::string touched_once = file_path(12345);
    // Commit bodies contain newlines, so \x1f separates fields and \x1e ends a record. A hex
    // escape swallows any hex digits after it; here a % or the closing quote stops each one.
    const std::string log_format = "--pretty=format:%H\x1f%h\x1f%P\x1f%an\x1f%ae\x1f%at\x1f%D\x1f%s\x1f%b\x1e";

    // The message search matches 110 commits, a side commit and its merge for 55 values of i,
    // which is below the limit of 500, so git has to walk the whole history.
    const std::vector<Case> cases = {
        {"get_log", Json{{"repoPath", repo}, {"limit", 1000u}, {"allBranches", true}},
         {{"--no-optional-locks", "log", "--all", "--date-order", "--max-count=1000", "--decorate=full", log_format, "--"}}},
        {"get_log", Json{{"repoPath", repo}, {"limit", 1000u}, {"allBranches", true}, {"skip", 40000u}},
         {{"--no-optional-locks", "log", "--all", "--date-order", "--max-count=1000", "--skip=40000", "--decorate=full",
           log_format, "--"}},
         "get_log skip=40000"},
        {"search_commits", Json{{"repoPath", repo}, {"query", "side work 49"}, {"field", "message"}, {"allBranches", true}},
         {{"--no-optional-locks", "log", "--all", "--date-order", "--max-count=500", "--regexp-ignore-case",
           "--fixed-strings", "--grep=side work 49", "--decorate=full", log_format, "--"}},
         "search message"},
        {"search_commits", Json{{"repoPath", repo}, {"query", touched_once}, {"field", "path"}, {"allBranches", true}},
         {{"--no-optional-locks", "--literal-pathspecs", "log", "--all", "--date-order", "--max-count=500",
           "--decorate=full", log_format, "--", touched_once}},
         "search path"},
        {"list_branches", at_repo,
         {{"for-each-ref",
           "--format=%(refname)%09%(refname:short)%09%(objectname:short)%09%(upstream:short)%09%(upstream:track)%09%("
           "committerdate:unix)",
           "refs/heads", "refs/remotes"}}},
        {"list_tags", at_repo,
         {{"for-each-ref", "--sort=-creatordate", "--format=%(refname:short)%09%(objectname:short)%09%(subject)",
           "refs/tags"}}},
        {"list_stashes", at_repo, {{"--no-optional-locks", "stash", "list", "-z", "--format=%gd\x1f%H\x1f%s"}}},
        {"ahead_behind", at_repo, {{"--no-optional-locks", "rev-list", "--left-right", "--count", "@{u}...HEAD"}}},
        {"unpushed_commits", at_repo, {{"--no-optional-locks", "rev-list", "@{u}..HEAD"}}},
        {"operation_state", at_repo, {{"rev-parse", "--absolute-git-dir"}}},
    };

    std::printf("%-20s %8s %12s %10s %7s  %s\n", "command", "entries", "table (ms)", "git (ms)", "ratio", "load (1 5 15 min)");
    for (const auto& c : cases) {
        if (!table.find(c.command)) {
            std::printf("%-20s not registered\n", c.command.c_str());
            continue;
        }
        Outcome first = table.invoke(c.command, c.args, git); // warms the caches of git and the system
        if (!first.ok) {
            std::fprintf(stderr, "%s failed: %s\n", c.command.c_str(), first.value.dump().c_str());
            return 1;
        }
        // A result that is not an array, such as a single object, counts as one entry.
        const std::size_t entries = first.value.is_array() ? first.value.size() : 1;
        std::vector<double> through_table, raw;
        for (int i = 0; i < runs; ++i) { // interleaved, so drift hits both sides alike
            through_table.push_back(ms([&] { (void)table.invoke(c.command, c.args, git); }));
            raw.push_back(ms([&] {
                for (const auto& a : c.wrapped) raw_git(repo, a);
            }));
        }
        // With an even number of runs this is the upper of the two middle samples. A ratio of
        // 1.200 means the table took a fifth longer than raw git.
        const double t = median(through_table), g = median(raw);
        const std::string& name = c.label.empty() ? c.command : c.label;
        std::printf("%-20s %8zu %12.1f %10.1f %7.3f  %s\n", name.c_str(), entries, t, g, t / g, bench::load_average().c_str());
    }
    return 0;
}
