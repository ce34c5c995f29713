#include "core/bridge/command_table.hpp"

namespace vm {

void register_files_commands(CommandTable&) {}

} // namespace vm
