#pragma once
// The timed child runner underneath output_with_timeout and the login-shell probe.
#include <chrono>
#include <csignal>

#include "core/git/runner.hpp"

namespace vm {

struct ChildLimit {
    std::chrono::milliseconds time;
    int signal = SIGTERM;                               // sent to the child's process group at the limit
    std::chrono::milliseconds kill_after{2000};         // then SIGKILL if the child still lives
};

std::expected<RawOutput, SysError> run_child(const ChildCommand& cmd, ChildLimit limit);

// The shell the PATH probe starts: $SHELL, or /bin/zsh when it is unset or not valid text.
std::string login_shell();

} // namespace vm
