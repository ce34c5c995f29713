#pragma once
// How the history commands run git and turn what it prints into what the user sees.
#include <string>
#include <string_view>

#include "core/git/runner.hpp"

namespace vm {

// What a terminal would show: per line, only the text after the last carriage return, without
// escape sequences or other control characters (tabs kept). git writes progress such as
// "Rebasing (1/1)\r\x1b[K" even when nobody watches.
std::string terminal_text(std::string_view s);

// A run whose output reaches the user, both streams reduced to terminal_text; the exit status is
// left to the caller.
Result<GitOutput> run_shown_unchecked(Runner& git, const std::string& repo, const Argv& args, RunMode mode);

// A run whose output or refusal reaches the user: both streams reduced to terminal_text, and a
// non-zero exit classified from those.
Result<GitOutput> run_shown(Runner& git, const std::string& repo, const Argv& args, RunMode mode);

// A changing run whose output is not needed; its refusal classified as run_shown does.
Status run_writing(Runner& git, const std::string& repo, const Argv& args);

// The first line of trimmed standard output, or of trimmed standard error when the former is blank.
std::string first_output_line(const GitOutput& o);

// Trimmed standard output, or trimmed standard error when the former is empty.
std::string reply_text(const GitOutput& o);

// For the git commands that cannot be told where their options end: a caller's value that begins
// with "-" is refused before git runs. `what` names the value ("revision", "tag").
Status refuse_option_like(std::string_view what, std::string_view value);

} // namespace vm
