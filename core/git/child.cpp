#include "core/git/child.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>

#include "core/git/cancel.hpp"
#include "core/git/text.hpp"

extern char** environ;

namespace vm {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A descriptor closed when it goes out of scope.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            close();
            fd_ = std::exchange(o.fd_, -1);
        }
        return *this;
    }
    ~Fd() { close(); }
    int get() const { return fd_; }
    bool open() const { return fd_ >= 0; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

SysError sys_error(int err) {
    return {err == ENOENT ? SysError::Kind::NotFound : SysError::Kind::Other, std::strerror(err)};
}

struct Pipe {
    Fd read, write;
};

std::optional<Pipe> make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    return Pipe{Fd(fds[0]), Fd(fds[1])};
}

void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// The inherited environment with the command's variables set on top.
std::vector<std::string> child_environment(const ChildCommand& cmd) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        auto name = entry.substr(0, entry.find('='));
        bool overridden = false;
        for (const auto& [k, v] : cmd.env) overridden = overridden || k == name;
        if (!overridden) env.emplace_back(entry);
    }
    for (const auto& [k, v] : cmd.env) env.push_back(k + "=" + v);
    return env;
}

std::string path_of(const std::vector<std::string>& env) {
    for (const auto& e : env)
        if (e.starts_with("PATH=")) return e.substr(5);
    return "/bin:/usr/bin"; // execvp's default
}

bool is_executable_file(const std::string& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

// The program found through the PATH the child receives; relative PATH entries count from the
// child's working directory, as they would for the child itself.
std::optional<std::string> find_program(const std::string& program, const std::string& path, const std::string& cwd) {
    if (program.find('/') != std::string::npos) return program;
    for (auto dir : split(path, ':')) {
        std::string candidate = (dir.empty() ? std::string(".") : std::string(dir)) + "/" + program;
        std::string probe = candidate.starts_with('/') || cwd.empty() ? candidate : cwd + "/" + candidate;
        if (is_executable_file(probe)) return candidate;
    }
    return std::nullopt;
}

int reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

int decode_status(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Writes what the pipe takes now; a reader that went away ends the input without killing us.
bool write_some(int fd, std::string_view& data) {
    sigset_t pipe_set, old;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_set, &old);
    ssize_t n = ::write(fd, data.data(), data.size());
    int err = errno;
    if (n < 0 && err == EPIPE) {
        timespec zero{};
        sigtimedwait(&pipe_set, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (n > 0) data.remove_prefix(static_cast<std::size_t>(n));
    return n >= 0 || err == EAGAIN || err == EINTR;
}

// Appends one read of what the descriptor has now, so a watcher of the output sees it piece by piece
// as it arrives even when the child writes faster than we read; closes it at its end or on an error.
void read_some(Fd& fd, std::string& sink) {
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n > 0) {
            sink.append(buf, static_cast<std::size_t>(n));
            return;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        fd.close();
        return;
    }
}

// Readable once the application quits: every run watches it.
int quit_fd() {
    static const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd;
}
std::atomic<bool> quitting{false};

// Why a run must end before its time: the application quits, or a newer request cancelled it.
std::optional<SysError> ended_early(const Cancellation* cancel) {
    if (quitting) return SysError{SysError::Kind::Other, "the application is quitting"};
    if (cancel && cancel->cancelled()) return SysError{SysError::Kind::Cancelled, "Cancelled"};
    return std::nullopt;
}

class SpawnConfig {
public:
    SpawnConfig() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnConfig() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    SpawnConfig(const SpawnConfig&) = delete;
    SpawnConfig& operator=(const SpawnConfig&) = delete;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
};

} // namespace

void end_child_processes() {
    quitting = true;
    const uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(quit_fd(), &one, sizeof one);
}

std::expected<RawOutput, SysError> run_child(const ChildCommand& cmd, ChildLimit limit) {
    const Cancellation* cancel = current_cancellation();
    if (auto why = ended_early(cancel)) return std::unexpected(*why);
    // A NUL would cut the folder or an argument short: the child would act on another name.
    const auto holds_nul = [](const std::string& s) { return s.find('\0') != std::string::npos; };
    if (holds_nul(cmd.cwd) || std::ranges::any_of(cmd.args, holds_nul))
        return std::unexpected(SysError{SysError::Kind::Other, "refusing a path or argument that contains a NUL character"});
    const auto env = child_environment(cmd);
    const auto program = find_program(cmd.program, path_of(env), cmd.cwd);
    if (!program) return std::unexpected(sys_error(ENOENT));

    auto out = make_pipe(), err = make_pipe();
    std::optional<Pipe> in;
    if (cmd.stdin_data) in = make_pipe();
    if (!out || !err || (cmd.stdin_data && !in)) return std::unexpected(sys_error(errno));

    SpawnConfig sc;
    if (in)
        posix_spawn_file_actions_adddup2(&sc.actions, in->read.get(), 0);
    else
        posix_spawn_file_actions_addopen(&sc.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&sc.actions, out->write.get(), 1);
    posix_spawn_file_actions_adddup2(&sc.actions, err->write.get(), 2);
    if (!cmd.cwd.empty()) posix_spawn_file_actions_addchdir_np(&sc.actions, cmd.cwd.c_str());
    // Nothing else of ours reaches the child, whether or not it was opened close-on-exec (the
    // accepted sockets of browser mode, descriptors of libraries).
    posix_spawn_file_actions_addclosefrom_np(&sc.actions, 3);
    // A session of its own: its own process group to signal as a whole, and no controlling
    // terminal on which anything could prompt or be stopped.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&sc.attr, &none);
    posix_spawnattr_setsigdefault(&sc.attr, &all);
    posix_spawnattr_setflags(&sc.attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> argv_store{cmd.program};
    argv_store.insert(argv_store.end(), cmd.args.begin(), cmd.args.end());
    std::vector<char*> argv, envp;
    for (auto& a : argv_store) argv.push_back(a.data());
    argv.push_back(nullptr);
    auto env_store = env;
    for (auto& e : env_store) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    if (int rc = posix_spawn(&pid, program->c_str(), &sc.actions, &sc.attr, argv.data(), envp.data()); rc != 0)
        return std::unexpected(sys_error(rc));

    out->write.close();
    err->write.close();
    Fd in_w;
    if (in) {
        in->read.close();
        in_w = std::move(in->write);
        set_nonblocking(in_w.get());
    }
    Fd out_r = std::move(out->read), err_r = std::move(err->read);
    set_nonblocking(out_r.get());
    set_nonblocking(err_r.get());
    // Exit notification through a descriptor when the kernel offers it; otherwise short polling ticks.
    Fd exit_fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));

    RawOutput raw;
    std::string_view pending_in = cmd.stdin_data ? std::string_view(*cmd.stdin_data) : std::string_view();
    if (in_w.open() && pending_in.empty()) in_w.close();

    const auto deadline = Clock::now() + limit.time;
    std::optional<Clock::time_point> kill_at;     // set at the limit
    std::optional<Clock::time_point> drain_until; // set when the child exits
    bool exited = false, timed_out = false, ended = false;

    for (;;) {
        const auto now = Clock::now();
        const bool pipes_open = out_r.open() || err_r.open();
        if (!timed_out && (now >= deadline || ended)) {
            timed_out = true;
            ::kill(-pid, limit.signal);
            kill_at = now + limit.kill_after;
        }
        if (timed_out && (exited || now >= *kill_at)) break;
        if (exited && (!pipes_open || now >= *drain_until)) break;

        auto until = timed_out ? *kill_at : exited ? *drain_until : deadline;
        auto wait = std::chrono::ceil<milliseconds>(until - now);
        if (!exited && !exit_fd.open()) wait = std::min(wait, milliseconds(20));

        pollfd fds[6];
        nfds_t n = 0;
        auto watch = [&](const Fd& fd, short events) {
            if (fd.open()) fds[n++] = {fd.get(), events, 0};
        };
        watch(out_r, POLLIN);
        watch(err_r, POLLIN);
        watch(in_w, POLLOUT);
        if (!exited) watch(exit_fd, POLLIN);
        if (!ended) fds[n++] = {quit_fd(), POLLIN, 0};
        if (!ended && cancel) fds[n++] = {cancel->fd(), POLLIN, 0};
        if (::poll(fds, n, static_cast<int>(std::max<milliseconds::rep>(wait.count(), 0))) < 0 && errno != EINTR) {
            const int e = errno;
            ::kill(-pid, SIGKILL);
            reap(pid);
            return std::unexpected(sys_error(e));
        }

        if (out_r.open()) read_some(out_r, raw.out);
        if (out_r.open() && cmd.enough && cmd.enough(raw.out)) {
            // The rest would be read for nothing: the group goes at once, what it wrote stays.
            raw.stopped = true;
            out_r.close();
            ::kill(-pid, SIGKILL);
        }
        if (err_r.open()) {
            const auto seen = raw.err.size();
            read_some(err_r, raw.err);
            if (cmd.on_err && raw.err.size() > seen) cmd.on_err(std::string_view(raw.err).substr(seen));
        }
        if (in_w.open() && (!write_some(in_w.get(), pending_in) || pending_in.empty())) in_w.close();
        ended = ended || ended_early(cancel).has_value();
        if (!exited) {
            siginfo_t info{};
            if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) {
                exited = true;
                // What the child wrote is in the pipes now; a descendant that keeps them open does
                // not hold the run beyond a short drain.
                drain_until = Clock::now() + milliseconds(500);
            }
        }
    }

    // The unreaped child keeps its process group id reserved, so these signals reach only its group.
    if (timed_out) ::kill(-pid, SIGKILL);
    const int status = reap(pid);
    if (ended) return std::unexpected(*ended_early(cancel));
    if (timed_out) return std::unexpected(SysError{SysError::Kind::TimedOut, "timed out"});
    raw.code = decode_status(status);
    return raw;
}

} // namespace vm
