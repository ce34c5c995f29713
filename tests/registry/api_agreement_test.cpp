/*
 * Compares the commands that api.ts invokes with the ones the command table registers, by name and
 * by set of argument keys. The TypeScript is read as text with two regular expressions, and both
 * sides are brought to the same map so that they can be checked in both directions.
 */
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "core/registry/registry.hpp"

using namespace vm;
namespace fs = std::filesystem;

namespace {

using Keys = std::set<std::string>;

// The interface's api.ts, wherever below ui/src it lives: the one file that calls invoke per command.
std::string read_api() {
    for (const auto& e : fs::recursive_directory_iterator(fs::path(VM_SOURCE_DIR) / "ui/src")) {
        if (e.path().filename() != "api.ts") continue;
        std::ifstream in(e.path());
        std::stringstream s;
        s << in.rdbuf();
        if (s.str().find("invoke<") != std::string::npos) return s.str();
    }
    return {};
}

// Each `invoke<T>('name', { key, key: value })` or `invokeUnparsed<T>(...)` (the object optionally wrapped in args(...)).
std::map<std::string, Keys> api_commands(const std::string& source) {
    // Group 1 is the command and group 2 the inside of the object, which ends at the first closing
    // brace, so argument objects have to stay flat.
    static const std::regex call(R"(invoke(?:Unparsed)?(?:<[^(]*?>)?\(\s*'(\w+)'\s*(?:,\s*(?:args\()?\{([^}]*)\})?)");
    // Takes the name before a colon or comma: " path, staged: s " gives path and staged, not s.
    static const std::regex key(R"((\w+)\s*(?::[^,]*)?(?:,|$))");
    std::map<std::string, Keys> out;
    for (std::sregex_iterator it(source.begin(), source.end(), call), end; it != end; ++it) {
        // Makes the entry even for a call without arguments. Several calls of one command add up
        // to one set.
        Keys& keys = out[(*it)[1]];
        const std::string object = (*it)[2];
        for (std::sregex_iterator k(object.begin(), object.end(), key); k != end; ++k) keys.insert((*k)[1]);
    }
    return out;
}

} // namespace

TEST(RegistryTest, InterfaceApiNamesExactlyTheTablesCommandsAndArgumentKeys) {
    const std::string source = read_api();
    ASSERT_FALSE(source.empty()) << "no api.ts below ui/src";
    const auto api = api_commands(source);
    // Only names and parameters are read here, so the host handlers can stay empty.
    const auto table = make_command_table({});
    std::map<std::string, Keys> registered;
    for (const auto& c : table.commands())
        for (Keys& keys = registered[c.name]; const auto& p : c.params) keys.insert(p.key);
    for (const auto& [name, keys] : registered) {
        auto it = api.find(name);
        if (it == api.end()) ADD_FAILURE() << "api.ts does not call " << name;
        else EXPECT_EQ(it->second, keys) << name;
    }
    for (const auto& [name, keys] : api) EXPECT_TRUE(registered.contains(name)) << "api.ts calls unknown " << name;
}
