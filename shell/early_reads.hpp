#pragma once
// The first refresh of the main window, begun by the core while the page is still loading: the
// page's own identical reads then find them done or under way.
#include <optional>
#include <string>

#include "core/bridge/dispatcher.hpp"
#include "shell/store.hpp"

namespace vm::shell {

// The repository the main window opens with: the last active one, else the first one added.
std::optional<std::string> main_window_repo(const Store& store);

// Starts the reads of the page's first refresh of that repository, with the arguments the page sends.
void start_first_refresh(Dispatcher& dispatcher, const Store& store);

} // namespace vm::shell
