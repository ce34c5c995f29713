#pragma once
// Whether a process still runs, for tests that check a cancelled run left nothing behind.
#include <sys/types.h>

#include <fstream>
#include <string>

namespace vm::test {

// A process that ended but that nobody reaped yet (an orphan may wait for a busy init) counts as gone.
inline bool running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

} // namespace vm::test
