#include "core/bridge/command_table.hpp"

namespace vm {

void register_history_commands(CommandTable&) {}

} // namespace vm
