#pragma once
// Moments of a launch, for the launch benchmark: with VELLUMORA_TIMELINE set, each is written to
// standard error as "vellumora-timeline <epoch ms> <what>"; otherwise nothing is done.
#include <string_view>

namespace vm::shell {

void timeline(std::string_view what, std::string_view detail = {});

} // namespace vm::shell
