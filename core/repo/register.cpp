#include "core/bridge/command_table.hpp"

namespace vm {

void register_repo_commands(CommandTable&) {}

} // namespace vm
