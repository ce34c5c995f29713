#include <cstdlib>
#include <mutex>

#include "core/git/child.hpp"
#include "core/git/text.hpp"

namespace vm {

namespace {

constexpr std::string_view kStart = "<<QMK>>";
constexpr std::string_view kEnd = "<<END>>";

} // namespace

std::string login_shell() {
    const char* shell = std::getenv("SHELL");
    if (!shell || lossy_utf8(shell) != shell) return "/bin/zsh";
    return shell;
}

std::optional<std::string> resolve_user_path() {
    ChildCommand probe{login_shell(), {"-ilc", "printf '<<QMK>>%s<<END>>' \"$PATH\""}, {}, {{"TERM", "dumb"}}, std::nullopt};
    // Interactive shells ignore SIGTERM: a shell past its limit is killed outright.
    auto raw = run_child(probe, ChildLimit{std::chrono::seconds(6), SIGKILL});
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

const std::optional<std::string>& user_path() {
    static std::once_flag once;
    static std::optional<std::string> path;
    std::call_once(once, [] { path = resolve_user_path(); });
    return path;
}

} // namespace vm
