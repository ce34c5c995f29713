#pragma once
// Requests the page makes of the shell itself rather than of the command table, answered the same
// way in the window and in browser mode.
#include <functional>
#include <optional>
#include <string_view>

#include "core/bridge/command_table.hpp"
#include "shell/store.hpp"

namespace vm::shell {

// Delivers a named event with a JSON payload to every window (or browser tab).
using EventSink = std::function<void(std::string_view event, const Json& payload)>;

inline constexpr std::string_view kPreferencesItem = "preferences";
inline constexpr std::string_view kPreferencesEvent = "menu-preferences";

// The menu's one custom item; the platform's own items act by themselves.
void on_menu_item(std::string_view id, const EventSink& emit);

// "store_get" {key} -> {"value": v} or {} when absent; "store_set" {key, value} -> null;
// "menu" {id} -> null. Other operations are the transport's own: nullopt.
std::optional<Outcome> handle_shell_request(std::string_view op, const Json& body, Store& store,
                                            const EventSink& emit);

} // namespace vm::shell
