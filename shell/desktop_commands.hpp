#pragma once
// open_path and reveal_path: the checks, then a hand-off to the desktop that never waits for it.
// They use GIO's asynchronous D-Bus calls, so the calling thread must run the default GLib main loop.
#include <expected>
#include <string>
#include <string_view>

#include "core/registry/registry.hpp"

namespace vm::shell {

// Fails with GIO's text when no application is set to open the file or address.
std::expected<void, std::string> open_path(std::string_view path);
// Asks the file manager to show the item selected (org.freedesktop.FileManager1.ShowItems); without
// one, opens the parent folder.
std::expected<void, std::string> reveal_path(std::string_view path);

// The two as main-thread handlers of the command table, given the window shell's open_repo_window.
MainCommands desktop_main_commands(MainHandler open_repo_window);

} // namespace vm::shell
