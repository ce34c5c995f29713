#include "core/bridge/command_table.hpp"

namespace vm {

void register_hosting_commands(CommandTable&) {}

} // namespace vm
