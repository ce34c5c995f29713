#include "core/registry/registry.hpp"
#include "core/git/cancel.hpp"

namespace vm {

CommandTable make_command_table(MainCommands main) {
    CommandTable t;
    register_repo_commands(t);
    t.add_main("open_repo_window", {{"repoId", ParamKind::Text}, {"displayName", ParamKind::Text}},
               std::move(main.open_repo_window));
    t.add_main("reveal_path", {{"path", ParamKind::Text}}, std::move(main.reveal_path));
    // Waits up to a couple of seconds for the opener's verdict: not on the window's thread.
    t.add_main("open_path", {{"path", ParamKind::Text}}, std::move(main.open_path), CommandThread::Pool);
    register_working_commands(t);
    register_files_commands(t);
    register_history_commands(t);
    register_hosting_commands(t);
    t.add("cancel_operation", {{"operationId", ParamKind::Text}}, [](Runner&, const Args& a) -> Result<Json> {
        user_operations().cancel(a.text("operationId"));
        return Json(nullptr);
    });
    return t;
}

} // namespace vm
