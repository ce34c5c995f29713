/*
 * Writes one timestamped line per call to standard error, or nothing if the environment variable
 * was unset at the first call.
 */
#include "shell/timeline.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace vm::shell {

void timeline(std::string_view what, std::string_view detail) {
    static const bool enabled = std::getenv("VELLUMORA_TIMELINE") != nullptr;
    if (!enabled) return;
    using namespace std::chrono;
    const double ms = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() / 1000.0;
    // A string_view need not end in a null byte, so lengths go in as precisions.
    std::fprintf(stderr, "vellumora-timeline %.3f %.*s%s%.*s\n", ms, static_cast<int>(what.size()), what.data(),
                 detail.empty() ? "" : " ", static_cast<int>(detail.size()), detail.data());
}

} // namespace vm::shell
