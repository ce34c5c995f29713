/*
 * Decides which texts may be handed to the desktop and starts the program that takes them. A text
 * that passed open_target or reveal_target can go to opener_argv, whose argument list start_opener
 * or spawn_detached then runs through one shared spawn helper. The child's exit is collected
 * either inside start_opener or by a detached thread, so it does not stay behind as a zombie. The
 * pipe carrying an opener's stderr has one reader at a time: start_opener first, then the
 * background thread, which also closes it.
 */
#include "core/desktop/desktop.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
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

// Walks PATH entry by entry; the last entry has no colon after it, which empties `rest` and ends
// the loop. Empty entries, as in "/bin::/usr/bin", are skipped, so the working folder is not
// searched for them.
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
        // Lower case serves the comparison only: "HTTPS:" passes, and the text is handed over with
        // its own spelling.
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

// "/a/b" and "/a/b/" both give "/a": the trailing slash leaves an empty last name, which is
// dropped before the parent is taken.
std::string parent_folder(std::string_view path) {
    std::filesystem::path p(path);
    if (!p.has_filename()) p = p.parent_path(); // "dir/" names the folder itself
    auto parent = p.parent_path();
    // A bare name lies in the working folder; "./" keeps it from reading as an option.
    return parent.empty() ? std::string(".") : parent.string();
}

namespace {

// Starts the program in a session of its own (not ended with ours), reading nothing; its stderr goes
// to `err_fd` when one is given.
std::expected<pid_t, std::string> spawn_own_session(const std::vector<std::string>& argv, int err_fd) {
    // The pointers borrow the strings in `argv`, which must outlive the spawn call and hold at
    // least the program name, since args[0] is used below. The closing null marks the end of the
    // list.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The duplicate on stderr does not inherit close-on-exec, so it survives into the program
    // while the pipe's own descriptors do not.
    if (err_fd >= 0) posix_spawn_file_actions_adddup2(&actions, err_fd, STDERR_FILENO);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);

    pid_t pid = 0;
    // posix_spawnp returns the error number itself, so the message is built from `rc` and not from
    // errno.
    int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return std::unexpected(std::string(std::strerror(rc)));
    return pid;
}

// Collects the exit in the background and reads the pipe to its end: an application the opener
// started may hold it and write to it long after the opener is gone.
void reap_in_background(pid_t pid, int drain_fd = -1) {
    std::thread([pid, drain_fd] {
        // A `pid` of 0 means the exit was already collected, a negative `drain_fd` that there is
        // no pipe; the thread runs until both jobs are done.
        bool reaped = pid <= 0, open = drain_fd >= 0;
        while (!reaped || open) {
            if (open) {
                pollfd p{drain_fd, POLLIN, 0};
                char sink[4096];
                // While the child is still to be reaped, the wait is cut to 100 ms so waitpid gets
                // its turn; afterwards it may last as long as the pipe stays open. The value 1
                // stands for "nothing read yet" and keeps the pipe open.
                const ssize_t n = ::poll(&p, 1, reaped ? -1 : 100) > 0 ? ::read(drain_fd, sink, sizeof sink) : 1;
                if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
                    ::close(drain_fd);
                    open = false;
                }
            }
            if (!reaped) {
                int status = 0;
                // With no pipe left to read, waitpid may block; otherwise it only looks, so
                // draining goes on.
                const pid_t r = ::waitpid(pid, &status, open ? WNOHANG : 0);
                reaped = r == pid || (r < 0 && errno != EINTR);
            }
        }
    }).detach();
}

std::string last_line(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
    const auto nl = text.rfind('\n');
    return std::string(nl == std::string_view::npos ? text : text.substr(nl + 1));
}

} // namespace

std::expected<void, std::string> spawn_detached(const std::vector<std::string>& argv) {
    auto pid = spawn_own_session(argv, -1);
    if (!pid) return std::unexpected(pid.error());
    reap_in_background(*pid);
    return {};
}

std::expected<void, std::string> start_opener(const std::vector<std::string>& argv, std::chrono::milliseconds verdict) {
    int fds[2];
    // Close-on-exec keeps both ends out of other programs started meanwhile; a stray write end
    // would hold back the end of file.
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(std::string(std::strerror(errno)));
    auto pid = spawn_own_session(argv, fds[1]);
    ::close(fds[1]);
    if (!pid) {
        ::close(fds[0]);
        return std::unexpected(pid.error());
    }
    std::string err;
    int status = 0;
    bool ended = false, pipe_open = true;
    const auto deadline = std::chrono::steady_clock::now() + verdict;
    // Reads stderr while waiting, so an opener that writes more than the pipe holds cannot stall.
    // Output past the size limit is still read but dropped.
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (pipe_open && ::poll(&p, 1, 20) > 0) {
            char buf[4096];
            const auto n = ::read(fds[0], buf, sizeof buf);
            if (n > 0 && err.size() < 65536) err.append(buf, static_cast<std::size_t>(n));
            // A pipe at its end polls as ready at once; from here on the loop sleeps 20 ms per
            // round instead of spinning.
            if (n == 0) pipe_open = false;
        } else if (!pipe_open) {
            ::poll(nullptr, 0, 20);
        }
        ended = ::waitpid(*pid, &status, WNOHANG) == *pid;
    }
    if (!ended) {
        reap_in_background(*pid, fds[0]);
        return {};
    }
    // What the opener wrote before it ended is in the pipe already.
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    // The read must not block here: an application started by the opener may still hold the write
    // end, and then no end of file comes.
    for (char buf[4096]; pipe_open;) {
        const auto n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        if (err.size() < 65536) err.append(buf, static_cast<std::size_t>(n));
    }
    // The child is already reaped, hence 0. The pipe stays open for an application still writing
    // to it, which would otherwise get SIGPIPE.
    reap_in_background(0, fds[0]);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    const std::string why = last_line(err);
    return std::unexpected(argv.front() + " failed" + (why.empty() ? std::string(".") : ": " + why));
}

} // namespace vm
