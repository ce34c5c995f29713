#include "core/desktop/desktop.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vm {

namespace {

bool is_scheme_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool unsafe_argument(std::string_view text) {
    return text.starts_with('-') || text.find('\0') != std::string_view::npos;
}

bool in_path(const char* program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string_view rest(path);
    while (!rest.empty()) {
        auto colon = rest.find(':');
        std::string dir(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        if (dir.empty()) continue;
        if (::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

} // namespace

std::optional<std::string> target_scheme(std::string_view text) {
    auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::string_view head = text.substr(0, colon);
    for (char c : head)
        if (!is_scheme_char(c)) return std::nullopt;
    return std::string(head);
}

std::expected<std::string, std::string> open_target(std::string_view text) {
    if (auto scheme = target_scheme(text)) {
        auto s = lower(*scheme);
        if (s != "http" && s != "https") return std::unexpected(std::string(kNotOpenable));
    }
    if (unsafe_argument(text)) return std::unexpected(std::string(kNotOpenable));
    return std::string(text);
}

std::expected<std::string, std::string> reveal_target(std::string_view text) {
    if (target_scheme(text) || unsafe_argument(text)) return std::unexpected(std::string(kNotLocalPath));
    return std::string(text);
}

std::vector<std::string> opener_argv(const std::string& target, bool have_gio) {
    if (have_gio) return {"gio", "open", "--", target};
    return {"xdg-open", target};
}

std::vector<std::string> opener_argv(const std::string& target) {
    return opener_argv(target, in_path("gio"));
}

std::string parent_folder(std::string_view path) {
    std::filesystem::path p(path);
    if (!p.has_filename()) p = p.parent_path(); // "dir/" names the folder itself
    auto parent = p.parent_path();
    // A bare name lies in the working folder; "./" keeps it from reading as an option.
    return parent.empty() ? std::string(".") : parent.string();
}

std::expected<void, std::string> spawn_detached(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID); // its own session: not ended with ours

    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return std::unexpected(std::string(std::strerror(rc)));

    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return {};
}

} // namespace vm
