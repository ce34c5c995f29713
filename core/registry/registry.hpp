#pragma once
// Every command of the core in one table. Each area registers its own commands; this is the only
// place that names them all.
#include "core/bridge/command_table.hpp"

namespace vm {

// The main-thread commands are the front's own: the window shell's, or the CLI's.
struct MainCommands {
    MainHandler open_repo_window;
    MainHandler reveal_path;
    MainHandler open_path;
};

// Every command, registered in table order.
CommandTable make_command_table(MainCommands main);

// Registration of each command group (one per area of the core).
void register_repo_commands(CommandTable& t);     // add_repo, clone_repo, init_repo, repo_program_settings
void register_working_commands(CommandTable& t);  // status, diff, stage, commit
void register_files_commands(CommandTable& t);    // file operations, tree, content, search
void register_history_commands(CommandTable& t);  // log, refs, stashes, operations, remote sync
void register_hosting_commands(CommandTable& t);  // gh: provider, accounts, pull requests

} // namespace vm
