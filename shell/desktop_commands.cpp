/*
 * Opens paths with the desktop's applications and shows items in its file manager. Each entry
 * point first resolves and checks its target, then starts work that finishes without it. Revealing
 * runs as a chain of callbacks: get the session bus, call ShowItems, read the reply; a failure at
 * any of these steps falls back to opening the parent folder. A heap string with the path travels
 * down the chain, and the last callback frees it.
 */
#include "shell/desktop_commands.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gio/gio.h>

#include "core/desktop/desktop.hpp"

namespace vm::shell {

namespace {

// Used once reveal_path has already returned success, so a failure can only be logged.
void open_parent_folder(const std::string& path) {
    if (auto started = spawn_detached(opener_argv(parent_folder(path))); !started)
        std::fprintf(stderr, "vellumora: cannot open the folder of %s: %s\n", path.c_str(), started.error().c_str());
}

// GLib would start dbus-launch synchronously to find a session bus that is not announced.
bool session_bus_announced() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    // The error_code overload makes a failed lookup count as no bus instead of throwing.
    return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
}

void on_show_items_reply(GObject* source, GAsyncResult* result, gpointer data) {
    auto* path = static_cast<std::string*>(data);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply) {
        g_variant_unref(reply);
    } else {
        // A null reply comes with error set, so it can be freed without a check.
        g_error_free(error);
        open_parent_folder(*path);
    }
    delete path;
}

// Owns the path string: it frees it on the fallback, or else hands it on to on_show_items_reply.
void on_session_bus(GObject*, GAsyncResult* result, gpointer data) {
    auto* path = static_cast<std::string*>(data);
    GDBusConnection* bus = g_bus_get_finish(result, nullptr);
    gchar* absolute = bus ? g_canonicalize_filename(path->c_str(), nullptr) : nullptr;
    gchar* uri = absolute ? g_filename_to_uri(absolute, nullptr, nullptr) : nullptr;
    if (!uri) {
        open_parent_folder(*path);
        delete path;
    } else {
        // The variant copies the strings, so uri can be freed below while the call is still under
        // way. The call gives up after 5000 ms.
        const gchar* uris[] = {uri, nullptr};
        g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                               "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""),
                               nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, on_show_items_reply, path);
    }
    g_free(uri);
    g_free(absolute);
    if (bus) g_object_unref(bus);
}

} // namespace

std::expected<void, std::string> open_path(std::string_view path) {
    auto target = open_target(path);
    if (!target) return std::unexpected(target.error());
    return start_opener(opener_argv(*target));
}

std::expected<void, std::string> reveal_path(std::string_view path) {
    auto target = reveal_target(path);
    if (!target) return std::unexpected(target.error());
    if (!session_bus_announced()) {
        auto started = spawn_detached(opener_argv(parent_folder(*target)));
        if (!started) return std::unexpected(started.error());
        return {};
    }
    // Success here means only that the request has begun; later failures end in the folder
    // fallback.
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_session_bus, new std::string(*target));
    return {};
}

MainCommands desktop_main_commands(MainHandler open_repo_window) {
    // The order is positional: the window handler, then reveal, then open.
    return {std::move(open_repo_window), [](const Args& a) { return reveal_path(a.text("path")); },
            [](const Args& a) { return open_path(a.text("path")); }};
}

} // namespace vm::shell
