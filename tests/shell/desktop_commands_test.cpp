#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "shell/desktop_commands.hpp"

using namespace vm::shell;
namespace fs = std::filesystem;

namespace {

// A desktop that knows no application at all: the opener would fail, so the command must.

} // namespace
