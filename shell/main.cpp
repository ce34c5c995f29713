// vellumora            the desktop application (GTK 4 + WebKitGTK)
// vellumora --serve [--port N]
//                      browser mode: the same interface over HTTP on 127.0.0.1; prints the address
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <glib-unix.h>

#include "core/bridge/dispatcher.hpp"
#include "core/git/runner.hpp"
#include "shell/app_info.hpp"
#include "shell/desktop_commands.hpp"
#include "shell/early_reads.hpp"
#include "shell/gtk/window_shell.hpp"
#include "shell/http/browser_server.hpp"
#include "shell/store.hpp"
#include "shell/timeline.hpp"

namespace {

using namespace vm;
using namespace vm::shell;

constexpr const char* kUsage = "usage: vellumora [--serve [--port N]]\n";

struct Options {
    bool serve = false;
    int port = 0;
};

// A port is plain decimal digits: no sign, no spaces.
bool parse_port(std::string_view text, int& port) {
    if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    port = std::stoi(std::string(text));
    return port <= 65535;
}

bool parse_options(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--serve") {
            o.serve = true;
        } else if (arg == "--port" && i + 1 < argc) {
            if (!parse_port(argv[++i], o.port)) return false;
        } else {
            return false;
        }
    }
    return !(o.port != 0 && !o.serve);
}

// The login shell's PATH takes seconds to probe on some machines: commands use the one found by
// the previous run meanwhile, kept in the store.
void start_login_path_probe(Store& store) {
    constexpr const char* kKey = "loginPath";
    auto previous = store.get(kKey);
    start_user_path_probe(previous && previous->is_string() ? std::optional(previous->get<std::string>()) : std::nullopt,
                          [&store](const std::string& path) { store.set(kKey, path); });
}

// Quitting: no child may keep the process alive, and the probe must be done with the store.
void end_runs() {
    end_child_processes();
    finish_user_path_probe();
}

gboolean run_task(gpointer data) {
    std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(data));
    (*task)();
    return G_SOURCE_REMOVE;
}

void post_to_main(std::function<void()> task) {
    g_main_context_invoke(nullptr, run_task, new std::function<void()>(std::move(task)));
}

int serve(int port) {
    Store store(data_dir() / kStoreFileName);
    start_login_path_probe(store);
    ProcessRunner runner(allowed_settings(store));
    // The page opens repository windows as browser tabs itself.
    CommandTable table = make_command_table(desktop_main_commands([](const Args&) -> std::expected<void, std::string> {
        return std::unexpected("Repository windows open as browser tabs in browser mode.");
    }));
    Dispatcher dispatcher(table, runner);
    start_first_refresh(dispatcher, store);
    BrowserServer server(dispatcher, store, post_to_main);
    if (auto bound = server.bind(port); !bound) {
        std::fprintf(stderr, "vellumora: %s\n", bound.error().c_str());
        end_runs();
        return 1;
    }
    std::printf("%s\n", server.address().c_str());
    std::fflush(stdout);

    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    std::thread serving([&] {
        server.serve();
        post_to_main([loop] { g_main_loop_quit(loop); });
    });
    auto stop = +[](gpointer s) -> gboolean {
        // Requests waiting on hung children are answered first, so the server can wind down.
        end_child_processes();
        static_cast<BrowserServer*>(s)->stop();
        return G_SOURCE_CONTINUE;
    };
    guint term = g_unix_signal_add(SIGTERM, stop, &server);
    guint intr = g_unix_signal_add(SIGINT, stop, &server);
    g_main_loop_run(loop);
    serving.join();
    g_source_remove(term);
    g_source_remove(intr);
    g_main_loop_unref(loop);
    end_runs();
    return 0;
}

int run_window(char* program) {
    Store store(data_dir() / kStoreFileName);
    start_login_path_probe(store);
    WindowShell shell(store);
    char* args[] = {program, nullptr};
    const int rc = shell.run(1, args);
    end_runs();
    return rc;
}

} // namespace

int main(int argc, char** argv) {
    timeline("main");
    Options options;
    if (!parse_options(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    return options.serve ? serve(options.port) : run_window(argv[0]);
}
