#include "core/bridge/command_table.hpp"

namespace vm {

void register_working_commands(CommandTable&) {}

} // namespace vm
