#include <cstdlib>
#include <mutex>
#include <thread>

#include "core/git/child.hpp"
#include "core/git/text.hpp"

namespace vm {

namespace {

constexpr std::string_view kStart = "<<QMK>>";
constexpr std::string_view kEnd = "<<END>>";

// Where package managers put git and gh, for a PATH inherited from a desktop session that lacks them.
std::string inherited_path_with_tool_folders() {
    const char* inherited = std::getenv("PATH");
    std::string path = inherited && *inherited ? inherited : "/usr/bin:/bin";
    std::vector<std::string> folders{"/usr/local/bin", "/usr/bin", "/bin", "/opt/homebrew/bin",
                                     "/home/linuxbrew/.linuxbrew/bin", "/snap/bin"};
    if (const char* home = std::getenv("HOME"); home && *home) folders.push_back(std::string(home) + "/.local/bin");
    for (const auto& folder : folders) {
        bool present = false;
        for (auto entry : split(path, ':')) present = present || entry == folder;
        if (!present) path += ":" + folder;
    }
    return path;
}

struct LoginPath {
    std::mutex mu;
    std::optional<std::string> answered;  // the probe's answer in this process
    std::optional<std::string> previous;  // an earlier process's answer
    std::once_flag started;
    std::thread probe;
};

LoginPath& login_path() {
    static LoginPath state;
    return state;
}

} // namespace

std::string login_shell() {
    const char* shell = std::getenv("SHELL");
    if (!shell || lossy_utf8(shell) != shell) return "/bin/zsh";
    return shell;
}

std::optional<std::string> resolve_user_path() {
    ChildCommand probe{login_shell(), {"-ilc", "printf '<<QMK>>%s<<END>>' \"$PATH\""}, {}, {{"TERM", "dumb"}}, std::nullopt};
    // Interactive shells ignore SIGTERM but honour SIGHUP, as when their terminal closes, and clean
    // up (lock files of their start-up scripts) on it: a late shell gets that and time to finish.
    auto raw = run_child(probe, ChildLimit{std::chrono::seconds(6), SIGHUP, std::chrono::seconds(5)});
    if (!raw) return std::nullopt;
    const std::string out = lossy_utf8(raw->out);
    auto start = out.find(kStart);
    if (start == std::string::npos) return std::nullopt;
    std::string_view rest = std::string_view(out).substr(start + kStart.size());
    auto end = rest.find(kEnd);
    if (end == std::string_view::npos) return std::nullopt;
    auto path = trim(rest.substr(0, end));
    if (path.empty()) return std::nullopt;
    return std::string(path);
}

std::optional<std::string> user_path() {
    auto& s = login_path();
    std::lock_guard lock(s.mu);
    if (s.answered) return s.answered;
    if (s.previous) return s.previous;
    return inherited_path_with_tool_folders();
}

void start_user_path_probe(std::optional<std::string> previous, std::function<void(const std::string&)> on_answer) {
    auto& s = login_path();
    std::call_once(s.started, [&] {
        {
            std::lock_guard lock(s.mu);
            if (previous && !previous->empty()) s.previous = std::move(previous);
        }
        s.probe = std::thread([&s, on_answer = std::move(on_answer)] {
            auto path = resolve_user_path();
            if (!path) return;
            {
                std::lock_guard lock(s.mu);
                s.answered = path;
            }
            if (on_answer) on_answer(*path);
        });
    });
}

void finish_user_path_probe() {
    auto& s = login_path();
    if (s.probe.joinable()) s.probe.join();
}

} // namespace vm
