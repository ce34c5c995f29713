// vellumora            the desktop application (GTK 4 + WebKitGTK)
// vellumora --serve [--port N]
//                      browser mode: the same interface over HTTP on 127.0.0.1; prints the address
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
#include "shell/gtk/window_shell.hpp"
#include "shell/http/browser_server.hpp"
#include "shell/store.hpp"

namespace {

using namespace vm;
using namespace vm::shell;

constexpr const char* kUsage = "usage: vellumora [--serve [--port N]]\n";

struct Options {
    bool serve = false;
    int port = 0;
};

bool parse_options(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--serve") {
            o.serve = true;
        } else if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            long port = std::strtol(argv[++i], &end, 10);
            if (*argv[i] == '\0' || *end != '\0' || port < 0 || port > 65535) return false;
            o.port = static_cast<int>(port);
        } else {
            return false;
        }
    }
    return !(o.port != 0 && !o.serve);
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
    ProcessRunner runner;
    // The page opens repository windows as browser tabs itself.
    CommandTable table = make_command_table(desktop_main_commands([](const Args&) -> std::expected<void, std::string> {
        return std::unexpected("Repository windows open as browser tabs in browser mode.");
    }));
    Dispatcher dispatcher(table, runner);
    BrowserServer server(dispatcher, store, post_to_main);
    if (auto bound = server.bind(port); !bound) {
        std::fprintf(stderr, "vellumora: %s\n", bound.error().c_str());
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
    return 0;
}

int run_window(char* program) {
    Store store(data_dir() / kStoreFileName);
    WindowShell shell(store);
    char* args[] = {program, nullptr};
    return shell.run(1, args);
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse_options(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // The login shell's PATH takes seconds to probe on some machines; find it while the page loads
    // instead of in the first command.
    std::thread warm_path([] { vm::user_path(); });
    const int rc = options.serve ? serve(options.port) : run_window(argv[0]);
    warm_path.join();
    return rc;
}
