// vellumora-cli: runs any command of the table from the shell, for scripting and diagnostics.
#include <filesystem>
#include <iostream>

#include "core/registry/registry.hpp"

using namespace vm;

namespace {

constexpr unsigned kOpenerLimit = 30;

const char* kind_name(ParamKind k) {
    switch (k) {
    case ParamKind::Text: return "text";
    case ParamKind::Boolean: return "boolean";
    case ParamKind::Count: return "count";
    case ParamKind::Number: return "number";
    case ParamKind::OptionalText: return "optional text";
    case ParamKind::OptionalCount: return "optional count";
    }
    return "text";
}

// Output may carry file contents that are not UTF-8; they are replaced rather than refused.
std::string dump(const Json& v) { return v.dump(2, ' ', false, Json::error_handler_t::replace); }

// Hands a target to the desktop's opener and waits for the opener itself to return.
std::expected<void, std::string> desktop_open(const std::string& target) {
    // xdg-open has no "--": a target that begins with "-" would read as one of its options.
    if (target.empty() || target.starts_with('-')) return std::unexpected("refusing to open \"" + target + "\"");
    auto r = output_with_timeout({"xdg-open", {target}, {}, {}, std::nullopt}, kOpenerLimit);
    if (!r) return std::unexpected("could not run xdg-open: " + r.error().text);
    if (r->code != 0) return std::unexpected("xdg-open failed: " + std::string(reason(r->out, r->err)));
    return {};
}

MainCommands cli_main_commands() {
    return {
        [](const Args&) -> std::expected<void, std::string> {
            return std::unexpected(std::string("windows are not available from the command line"));
        },
        [](const Args& a) { // the folder that holds the item
            auto parent = std::filesystem::path(a.text("path")).parent_path().string();
            return desktop_open(parent.empty() ? "." : parent);
        },
        [](const Args& a) { return desktop_open(a.text("path")); },
    };
}

int usage() {
    std::cerr << "usage: vellumora-cli <command> [json-arguments]\n"
                 "       vellumora-cli --list\n"
                 "example: vellumora-cli get_status '{\"repoPath\": \"/path/to/repo\"}'\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) return usage();
    const std::string name = argv[1];
    if (name == "--help" || name == "-h") return usage();
    const CommandTable table = make_command_table(cli_main_commands());
    if (name == "--list") {
        for (const auto& c : table.commands()) {
            std::cout << c.name;
            for (const auto& p : c.params) std::cout << ' ' << p.key << ':' << kind_name(p.kind);
            std::cout << '\n';
        }
        return 0;
    }
    Json args = Json::object();
    if (argc == 3) {
        try {
            args = Json::parse(argv[2]);
        } catch (const Json::exception& e) { // also a number beyond any double, such as 1e309
            std::cerr << "vellumora-cli: the arguments are not JSON: " << e.what() << '\n';
            return 2;
        }
    }
    ProcessRunner git;
    const Outcome outcome = table.invoke(name, args, git);
    (outcome.ok ? std::cout : std::cerr) << dump(outcome.value) << '\n';
    return outcome.ok ? 0 : 1;
}
