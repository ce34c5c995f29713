// One cold start of the window shell, measured: launch to window mapped, to page loaded and to its
// first refresh applied (snapshot, tree, both; and when the splash began to fade), the bridge round trip of trivial requests, and the memory (PSS) of the whole process tree with one
// and with two windows. Prints one JSON line.   shell_bench LAUNCH_EPOCH_NS [ROUND_TRIPS]
// With SHELL_BENCH_SCRIPT naming a file, the main window runs that async function body once its
// page has loaded, and the line printed is what it returns: measurements taken in the real page.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "shell/gtk/window_shell.hpp"
#include "shell/store.hpp"

using namespace vm::shell;
using vm::Json;

namespace {

long long launch_ns = 0;
Json report = Json::object();

double ms_since_launch() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return (ts.tv_sec * 1000000000LL + ts.tv_nsec - launch_ns) / 1e6;
}

// PSS in MiB of this process and all its descendants (the web and network processes, bwrap), in
// all and by program name.
struct TreePss {
    double total = 0;
    Json by_program = Json::object();
};

TreePss tree_pss() {
    std::map<int, int> parent;
    std::map<int, std::string> name;
    if (DIR* d = opendir("/proc")) {
        while (dirent* e = readdir(d)) {
            int pid = std::atoi(e->d_name);
            if (pid <= 0) continue;
            std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
            std::string line;
            std::getline(stat, line);
            auto close = line.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(line.substr(close + 2));
            char state;
            int ppid;
            rest >> state >> ppid;
            parent[pid] = ppid;
            auto open = line.find('(');
            if (open != std::string::npos) name[pid] = line.substr(open + 1, close - open - 1);
        }
        closedir(d);
    }
    auto in_tree = [&](int pid) {
        for (int p = pid; p > 1; p = parent.count(p) ? parent[p] : 0)
            if (p == getpid()) return true;
        return false;
    };
    TreePss pss;
    for (const auto& [pid, ppid] : parent) {
        if (!in_tree(pid)) continue;
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        std::string key;
        long long value;
        std::string unit;
        while (rollup >> key) {
            if (key == "Pss:") {
                rollup >> value >> unit;
                pss.total += value / 1024.0;
                auto& of = pss.by_program[name[pid]];
                of = (of.is_number() ? of.get<double>() : 0.0) + value / 1024.0;
                break;
            }
            rollup.ignore(1 << 20, '\n');
        }
    }
    return pss;
}

using Then = std::function<void(const Json&)>;

void in_page(WebKitWebView* view, const std::string& body, Then then) {
    webkit_web_view_call_async_javascript_function(
        view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Then> next(static_cast<Then*>(data));
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            Json answer;
            if (value) {
                gchar* text = jsc_value_to_json(value, 0);
                answer = text ? Json::parse(text, nullptr, false) : Json();
                g_free(text);
                g_object_unref(value);
            }
            (*next)(answer);
        },
        new Then(std::move(then)));
}

void after(unsigned ms, std::function<void()> fn) {
    g_timeout_add_once(ms, [](gpointer data) {
        std::unique_ptr<std::function<void()>> f(static_cast<std::function<void()>*>(data));
        (*f)();
    }, new std::function<void()>(std::move(fn)));
}

// Mean ms per request over N sequential requests of each kind, timed inside the page (WebKit's
// clock is coarse, so single requests are not timed).
std::string round_trip_script(int n) {
    return "const N = " + std::to_string(n) + R"JS(;
const h = window.webkit.messageHandlers;
const time = async (send) => {
  const t = performance.now();
  for (let i = 0; i < N; i++) { try { await send(); } catch {} }
  return (performance.now() - t) / N;
};
return {
  main_thread_reject: await time(() => h.vellumora.postMessage({ cmd: 'no_such_command', args: {} })),
  worker_reject: await time(() => h.vellumora.postMessage({ cmd: 'get_log', args: { repoPath: '/', limit: -1, allBranches: false } })),
  store_get: await time(() => h.vellumoraShell.postMessage({ op: 'store_get', key: 'settings' })),
};
)JS";
}

// The page's marks (epoch ms) of its first refresh: snapshot applied, tree applied, both, and the
// splash's fade; polled until both parts are applied, for at most a minute. With them every other
// mark of the launch, the navigation's moments and the script's fetch, for the timeline.
const char* const kMarksScript = R"JS(
const at = (name) => { const e = performance.getEntriesByName('vellumora:' + name)[0]; return e ? performance.timeOrigin + e.startTime : null; };
const page = {};
for (const e of performance.getEntriesByType('mark'))
  if (e.name.startsWith('vellumora:')) page[e.name.slice(10)] ??= performance.timeOrigin + e.startTime;
const nav = performance.getEntriesByType('navigation')[0];
if (nav) for (const k of ['responseEnd', 'domInteractive', 'domContentLoadedEventEnd', 'loadEventEnd']) if (nav[k]) page['nav-' + k] = performance.timeOrigin + nav[k];
const paint = performance.getEntriesByName('first-contentful-paint')[0];
if (paint) page['first-contentful-paint'] = performance.timeOrigin + paint.startTime;
for (const r of performance.getEntriesByType('resource'))
  if (r.name.endsWith('.js')) { page['script-fetch-start'] = performance.timeOrigin + r.startTime; page['script-fetched'] = performance.timeOrigin + r.responseEnd; }
page['time-origin'] = performance.timeOrigin;
return { snapshot: at('snapshot-applied'), tree: at('tree-applied'), all: at('refresh-applied'), fade: at('splash-fade'), page };
)JS";

void wait_for_refresh(WebKitWebView* view, std::function<void()> then, int tries = 0) {
    in_page(view, kMarksScript, [view, then, tries](const Json& marks) {
        const bool done = marks.is_object() && marks["all"].is_number() && marks["page"].contains("tree-painted");
        if (!done && tries < 2400) return after(25, [view, then, tries] { wait_for_refresh(view, then, tries + 1); });
        for (const char* key : {"snapshot", "tree", "all"})
            if (marks.is_object() && marks[key].is_number())
                report[std::string(key) + "_applied_ms"] = marks[key].get<double>() - launch_ns / 1e6;
        if (marks.is_object() && marks["fade"].is_number()) report["splash_fade_ms"] = marks["fade"].get<double>() - launch_ns / 1e6;
        if (marks.is_object() && marks["page"].is_object())
            for (const auto& [name, at] : marks["page"].items())
                if (at.is_number()) report["page_marks"][name] = at.get<double>() - launch_ns / 1e6;
        then();
    });
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: shell_bench LAUNCH_EPOCH_NS [ROUND_TRIPS]\n", stderr);
        return 2;
    }
    launch_ns = std::atoll(argv[1]);
    report["launch_epoch_ms"] = launch_ns / 1e6;
    int trips = argc > 2 ? std::atoi(argv[2]) : 200;
    Store store(data_dir() / kStoreFileName);
    WindowShell* shell_ptr = nullptr;
    bool second_loaded = false;
    const char* script = std::getenv("SHELL_BENCH_SCRIPT");
    WindowShell::Hooks hooks;
    hooks.window_mapped = [](const std::string& label) {
        if (label == "main" && !report.contains("mapped_ms")) report["mapped_ms"] = ms_since_launch();
    };
    hooks.page_loaded = [&](const std::string& label, WebKitWebView* view) {
        if (label != "main") {
            second_loaded = true;
            return;
        }
        if (report.contains("loaded_ms")) return;
        report["loaded_ms"] = ms_since_launch();
        if (script) {
            std::ifstream file(script);
            const std::string body((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            return in_page(view, body, [](const Json& r) {
                std::printf("%s\n", r.dump().c_str());
                std::fflush(stdout);
                std::exit(r.is_null() ? 1 : 0);
            });
        }
        // Round trips are timed once the interface has settled, so its own refresh does not compete.
        wait_for_refresh(view, [&, view] { after(3000, [&, view] {
            const TreePss pss = tree_pss();
            report["pss_1_window_mib"] = pss.total;
            report["pss_1_window_by_program_mib"] = pss.by_program;
            in_page(view, round_trip_script(trips), [&](const Json& r) {
                report["round_trip_ms"] = r;
                shell_ptr->open_repo_window("abc123", "bench");
                static std::function<void(int)> wait;
                wait = [&](int tries) {
                    if (!second_loaded && tries < 400) return after(25, [tries] { wait(tries + 1); });
                    after(3000, [&] {
                        report["pss_2_windows_mib"] = tree_pss().total;
                        std::printf("%s\n", report.dump().c_str());
                        std::fflush(stdout);
                        std::exit(0);
                    });
                };
                wait(0);
            });
        }); });
    };
    // SHELL_BENCH_RENDERING=toolkit measures the toolkits' own defaults instead of the shell's choice.
    const char* choice = std::getenv("SHELL_BENCH_RENDERING");
    WindowShell shell(store, hooks,
                      choice && std::string(choice) == "toolkit" ? WindowShell::Rendering::Toolkit
                                                                 : WindowShell::Rendering::Software);
    shell_ptr = &shell;
    char* args[] = {argv[0], nullptr};
    return shell.run(1, args);
}
