#pragma once
// The GTK 4 + WebKitGTK 6.0 window shell: windows by label, the built-in assets on the
// application's own origin, the bridge, events, the menu bar, close and quit guards, the folder
// picker. Every GTK and WebKit call happens on the main thread.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "core/json.hpp"
#include "shell/store.hpp"

namespace vm::shell {

inline constexpr std::string_view kAppScheme = "vellumora";
inline constexpr std::string_view kAppOrigin = "vellumora://app/";

class WindowShell {
public:
    // Observation points for the smoke test and the benchmarks; production leaves them empty.
    struct Hooks {
        std::function<void(WindowShell&)> started;
        std::function<void(const std::string& label)> window_mapped;
        std::function<void(const std::string& label, WebKitWebView* view)> page_loaded;
    };

    // Software: GTK's cairo renderer and WebKit without accelerated compositing. Measured on
    // software GL (bench/shell_bench.sh) it starts sooner and takes far less memory; a GSK_RENDERER
    // set by the user still wins. Toolkit: both toolkits' own defaults.
    enum class Rendering { Software, Toolkit };

    explicit WindowShell(Store& store, Hooks hooks = {}, Rendering rendering = Rendering::Software);
    ~WindowShell();
    WindowShell(const WindowShell&) = delete;
    WindowShell& operator=(const WindowShell&) = delete;

    // Opens the main window and runs until the last window closes; returns the exit status.
    int run(int argc, char** argv);

    // Focuses the window "repo-<id>", or opens it.
    void open_repo_window(const std::string& repo_id, const std::string& display_name);
    void emit(std::string_view event, const Json& payload);
    // The quit path: asks every window for unsaved files, confirms once, then closes them all.
    void request_quit();

    GtkApplication* application() const;
    WebKitWebView* view(const std::string& label) const;
    size_t window_count() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace vm::shell
