// vellumora-cli: runs any command of the table from the shell, for scripting and diagnostics.
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <iterator>
#include <optional>

#include "core/desktop/desktop.hpp"
#include "core/git/cancel.hpp"
#include "core/git/progress.hpp"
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

// Pretty JSON for a person at a terminal, one line for scripts. Output may carry file contents that
// are not UTF-8; they are replaced rather than refused.
void print(std::ostream& out, int fd, const Json& v) {
    const int indent = ::isatty(fd) ? 2 : -1;
    out << v.dump(indent, ' ', false, Json::error_handler_t::replace) << '\n';
}

// Hands a checked target to the desktop's opener and waits for the opener itself to return.
std::expected<void, std::string> run_opener(const std::string& target) {
    const auto argv = opener_argv(target);
    auto r = output_with_timeout({argv.front(), {argv.begin() + 1, argv.end()}, {}, {}, std::nullopt}, kOpenerLimit);
    if (!r) return std::unexpected("could not run " + argv.front() + ": " + r.error().text);
    if (r->code != 0) return std::unexpected(argv.front() + " failed: " + reason(r->out, r->err));
    return {};
}

MainCommands cli_main_commands() {
    return {
        [](const Args&) -> std::expected<void, std::string> {
            return std::unexpected(std::string("windows are not available from the command line"));
        },
        [](const Args& a) -> std::expected<void, std::string> { // the folder that holds the item
            auto target = reveal_target(a.text("path"));
            if (!target) return std::unexpected(target.error());
            return run_opener(parent_folder(*target));
        },
        [](const Args& a) -> std::expected<void, std::string> {
            auto target = open_target(a.text("path"));
            if (!target) return std::unexpected(target.error());
            return run_opener(*target);
        },
    };
}

// git's progress on one terminal line, rewritten in place; a new phase starts a new line.
ProgressSink terminal_progress() {
    return [phase = std::string()](const Progress& p) mutable {
        if (!phase.empty() && phase != p.phase) std::cerr << '\n';
        phase = p.phase;
        std::cerr << '\r' << (p.remote ? "remote: " : "") << p.phase << ": ";
        if (p.percent) std::cerr << *p.percent << "% (" << p.current << '/' << p.total.value_or(0) << ')';
        else std::cerr << p.current;
        if (p.speed) std::cerr << ", " << *p.speed;
        std::cerr << "\x1b[K" << std::flush;
    };
}

// Runs start in sessions of their own, out of the terminal's reach: Ctrl+C cancels them instead.
Cancellation* interrupted = nullptr;
void on_interrupt(int) {
    if (interrupted) interrupted->cancel();
}

int usage() {
    std::cerr << "usage: vellumora-cli <command> [json-arguments | -]\n"
                 "       vellumora-cli --list\n"
                 "  -  reads the JSON arguments from standard input (for large patches and file contents)\n"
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
        std::string text = argv[2];
        // "-": the arguments come on standard input, beyond the size limit of one argument.
        if (text == "-") text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        try {
            args = Json::parse(text);
        } catch (const Json::exception& e) { // also a number beyond any double, such as 1e309
            std::cerr << "vellumora-cli: the arguments are not JSON: " << e.what() << '\n';
            return 2;
        }
    }
    ProcessRunner git;
    Cancellation cancel;
    interrupted = &cancel;
    std::signal(SIGINT, on_interrupt);
    const bool show_progress = ::isatty(STDERR_FILENO);
    Outcome outcome;
    {
        CancelScope scope(cancel);
        std::optional<ProgressScope> progress;
        if (show_progress) progress.emplace(terminal_progress());
        outcome = table.invoke(name, args, git);
    }
    if (show_progress) std::cerr << "\r\x1b[K" << std::flush;
    if (!outcome.ok && cancel.cancelled()) outcome.value = GitError::cancelled().to_json();
    if (outcome.ok) print(std::cout, STDOUT_FILENO, outcome.value);
    else print(std::cerr, STDERR_FILENO, outcome.value);
    return outcome.ok ? 0 : 1;
}
