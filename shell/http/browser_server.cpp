#include "shell/http/browser_server.hpp"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <future>
#include <httplib.h>
#include <list>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "shell/assets.hpp"
#include "shell/csp.hpp"

namespace vm::shell {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kTokenHeader = "X-Vellumora-Token";
constexpr auto kKeepAlive = std::chrono::seconds(15);   // comment frames on an idle event stream
constexpr auto kHeadLimit = std::chrono::seconds(5);    // to receive a whole request head, idle time included
constexpr auto kIoLimit = std::chrono::seconds(5);      // per read or write once a request is under way
constexpr size_t kHeadMaxBytes = 64 * 1024;
constexpr int kBacklog = 1024;
constexpr size_t kMaxConnections = 256;                 // each served on a thread of its own
constexpr size_t kMaxStreams = 64;
constexpr size_t kRequestsPerConnection = 100;

std::string random_secret() {
    unsigned char bytes[32];
    size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0) got += static_cast<size_t>(n);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    for (unsigned char b : bytes) {
        s += kHex[b >> 4];
        s += kHex[b & 15];
    }
    return s;
}

bool same_secret(const std::string& given, const std::string& secret) {
    if (given.size() != secret.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < given.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ secret[i]);
    return diff == 0;
}

void refuse(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text, "text/plain; charset=utf-8");
}

void set_cloexec(int fd) { ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC); }

int wait_for(int fd, short events, Clock::time_point deadline) {
    auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, static_cast<int>(std::max<long long>(left, 0)));
    return n < 0 && errno == EINTR ? 0 : n;
}

// One accepted connection. The request head is read here, under one deadline for all of it, before
// the HTTP library parses it from the buffer; the body and the answer then use per-call limits.
class Connection final : public httplib::Stream {
public:
    explicit Connection(int fd) : fd_(fd) {}

    // False when the peer closed, sent too much, or did not finish a head before the deadline, or
    // when `stopping` turns true while waiting.
    bool read_head(Clock::time_point deadline, const std::function<bool()>& stopping) {
        if (pos_ > 0) {
            buffer_.erase(0, pos_);
            pos_ = 0;
        }
        while (buffer_.find("\r\n\r\n") == std::string::npos) {
            if (buffer_.size() > kHeadMaxBytes || stopping() || Clock::now() >= deadline) return false;
            if (wait_for(fd_, POLLIN, std::min(deadline, Clock::now() + milliseconds(250))) <= 0) continue;
            char chunk[4096];
            ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return false;
            if (n > 0) buffer_.append(chunk, static_cast<size_t>(n));
        }
        drop_encoding_offer();
        return true;
    }

    bool is_readable() const override { return pos_ < buffer_.size() || wait_for(fd_, POLLIN, Clock::now() + kIoLimit) > 0; }
    bool is_writable() const override { return wait_for(fd_, POLLOUT, Clock::now() + kIoLimit) > 0; }

    ssize_t read(char* ptr, size_t size) override {
        if (pos_ < buffer_.size()) {
            size_t n = std::min(size, buffer_.size() - pos_);
            std::copy_n(buffer_.data() + pos_, n, ptr);
            pos_ += n;
            return static_cast<ssize_t>(n);
        }
        if (wait_for(fd_, POLLIN, Clock::now() + kIoLimit) <= 0) return -1;
        return ::recv(fd_, ptr, size, 0);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (wait_for(fd_, POLLOUT, Clock::now() + kIoLimit) <= 0) return -1;
        return ::send(fd_, ptr, size, MSG_NOSIGNAL);
    }

private:
    // Answers go out uncompressed: on 127.0.0.1 compressing costs far more CPU than it saves, and the
    // library compresses whenever the client offers an encoding. So the offer leaves the head here,
    // before the library parses it.
    void drop_encoding_offer() {
        size_t head_end = buffer_.find("\r\n\r\n");
        for (size_t line = buffer_.find("\r\n") + 2; line <= head_end;) {
            const size_t next = buffer_.find("\r\n", line) + 2;
            if (header_name(std::string_view(buffer_).substr(line, next - line)) != "accept-encoding") {
                line = next;
                continue;
            }
            buffer_.erase(line, next - line);
            head_end -= next - line;
        }
    }

    // A header line's name, lower-cased, without the blanks a lenient parser would trim.
    static std::string header_name(std::string_view line) {
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) return {};
        std::string name;
        for (char c : line.substr(0, colon))
            if (c != ' ' && c != '\t') name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return name;
    }

public:
    void get_remote_ip_and_port(std::string& ip, int& port) const override { address(::getpeername, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address(::getsockname, ip, port); }
    socket_t socket() const override { return fd_; }

private:
    template <class Query>
    void address(Query query, std::string& ip, int& port) const {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        if (query(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0 || a.sin_family != AF_INET) return;
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
        ip = text;
        port = ntohs(a.sin_port);
    }

    int fd_;
    std::string buffer_;
    size_t pos_ = 0;
};

// A thread for each connection, up to a limit, so that slow clients and open event streams never
// hold back the requests of others; connections beyond the limit wait their turn.
class ConnectionThreads final : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override {
        std::lock_guard lock(mu_);
        if (running_ < kMaxConnections) start(std::move(fn));
        else waiting_.push_back(std::move(fn));
    }

    void shutdown() override {
        std::unique_lock lock(mu_);
        idle_.wait(lock, [this] { return running_ == 0; });
    }

private:
    void start(std::function<void()> fn) { // mu_ held
        ++running_;
        std::thread([this, fn = std::move(fn)]() mutable {
            for (;;) {
                fn();
                std::lock_guard lock(mu_);
                if (waiting_.empty()) {
                    --running_;
                    idle_.notify_all(); // last access to this object: shutdown() may return now
                    return;
                }
                fn = std::move(waiting_.front());
                waiting_.pop_front();
            }
        }).detach();
    }

    std::mutex mu_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> waiting_;
    size_t running_ = 0;
};

// cpp-httplib with our own connection handling: close-on-exec sockets, a bounded head time, a
// thread per connection, and a listen backlog that takes a burst of connections.
class LoopbackServer final : public httplib::Server {
public:
    LoopbackServer() {
        new_task_queue = [] { return new ConnectionThreads; };
        // No SO_REUSEPORT: a second server on a taken port must fail, not share its connections.
        set_socket_options([](socket_t sock) {
            set_cloexec(sock);
            int yes = 1;
            ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
    }

    void widen_backlog() { ::listen(svr_sock_, kBacklog); }

private:
    bool stopping() const { return svr_sock_ == INVALID_SOCKET; }

    bool process_and_close_socket(socket_t sock) override {
        set_cloexec(sock);
        Connection connection(sock);
        for (size_t served = 1; served <= kRequestsPerConnection; ++served) {
            if (!connection.read_head(Clock::now() + kHeadLimit, [this] { return stopping(); })) break;
            bool closed = false;
            const bool last = served == kRequestsPerConnection || stopping();
            if (!process_request(connection, last, closed, nullptr) || closed || last) break;
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return true;
    }
};

// One open server-sent event stream.
struct EventStream {
    std::mutex mu;
    std::condition_variable cv;
    std::deque<std::string> queue;
    bool closed = false;
};

} // namespace

struct BrowserServer::Impl {
    Dispatcher& dispatcher;
    Store& store;
    MainPoster post_to_main;
    LoopbackServer server;
    std::string secret = random_secret();
    int port = 0;
    std::mutex streams_mu;
    std::list<std::shared_ptr<EventStream>> streams;
    bool stopping = false; // guarded by streams_mu

    Impl(Dispatcher& d, Store& s, MainPoster p) : dispatcher(d), store(s), post_to_main(std::move(p)) {
        server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            return admit(req, res) ? httplib::Server::HandlerResponse::Unhandled
                                   : httplib::Server::HandlerResponse::Handled;
        });
        server.Post(R"(/api/invoke/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            invoke(req.matches[1], req, res);
        });
        server.Post(R"(/api/shell/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            shell_request(req.matches[1], req, res);
        });
        server.Get("/api/events", [this](const httplib::Request&, httplib::Response& res) { open_stream(res); });
        server.Get(R"(/.*)", [](const httplib::Request& req, httplib::Response& res) { serve_asset(req, res); });
    }

    bool host_allowed(const std::string& host) const {
        auto p = std::to_string(port);
        return host == "127.0.0.1:" + p || host == "localhost:" + p;
    }

    // Host and Origin stop DNS rebinding and other sites; the secret, which only the page's own
    // script holds and sends as a header, stops other local users and processes. The interface's
    // files carry nothing secret and load without it.
    bool admit(const httplib::Request& req, httplib::Response& res) {
        if (!host_allowed(req.get_header_value("Host"))) {
            refuse(res, 403, "Refused: foreign Host");
            return false;
        }
        if (req.has_header("Origin")) {
            auto origin = req.get_header_value("Origin");
            if (!origin.starts_with("http://") || !host_allowed(origin.substr(7))) {
                refuse(res, 403, "Refused: foreign Origin");
                return false;
            }
        }
        if (!req.path.starts_with("/api/") || same_secret(req.get_header_value(kTokenHeader), secret)) return true;
        refuse(res, 401, "Refused: missing or wrong secret");
        return false;
    }

    static std::optional<Json> body_json(const httplib::Request& req, httplib::Response& res) {
        if (req.body.empty()) return Json::object();
        Json parsed = Json::parse(req.body, nullptr, false);
        if (parsed.is_discarded()) {
            refuse(res, 400, "Malformed JSON in request body");
            return std::nullopt;
        }
        return parsed;
    }

    static void answer(httplib::Response& res, const Outcome& outcome) {
        res.status = outcome.ok ? 200 : 422;
        res.set_content(wire_text(outcome.value), "application/json");
    }

    // The dispatcher is only ever called on the main thread, as in the window shell.
    void invoke(const std::string& name, const httplib::Request& req, httplib::Response& res) {
        auto args = body_json(req, res);
        if (!args) return;
        auto promise = std::make_shared<std::promise<Outcome>>();
        auto done = promise->get_future();
        post_to_main([this, name, args = std::move(*args), promise]() mutable {
            // Event streams are not told apart by tab: each tab follows only the operation and search ids it made.
            dispatcher.dispatch(name, std::move(args), [promise](Outcome o) { promise->set_value(std::move(o)); },
                                [this](std::string_view event, const Json& payload) { emit(event, payload); });
        });
        answer(res, done.get());
    }

    void shell_request(const std::string& op, const httplib::Request& req, httplib::Response& res) {
        auto body = body_json(req, res);
        if (!body) return;
        auto outcome = handle_shell_request(op, *body, store, [this](std::string_view e, const Json& p) { emit(e, p); });
        if (!outcome) return refuse(res, 404, "Unknown shell request " + op);
        answer(res, *outcome);
    }

    static void serve_asset(const httplib::Request& req, httplib::Response& res) {
        const Asset* asset = find_asset(req.path);
        if (!asset) return refuse(res, 404, "Not found");
        res.set_header("Content-Security-Policy", content_security_policy());
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Cache-Control", "no-cache");
        res.set_content(std::string(asset->content), std::string(mime_type(asset->path)).c_str());
    }

    void open_stream(httplib::Response& res) {
        auto stream = std::make_shared<EventStream>();
        stream->queue.push_back("retry: 2000\n: connected\n\n");
        {
            std::lock_guard lock(streams_mu);
            // Each open stream holds a connection thread: their number is bounded.
            if (streams.size() >= kMaxStreams) return refuse(res, 503, "Too many open event streams");
            // A stream opened while the server stops ends at once.
            stream->closed = stopping;
            streams.push_back(stream);
        }
        res.set_header("Cache-Control", "no-cache");
        res.set_chunked_content_provider(
            "text/event-stream",
            [stream](size_t, httplib::DataSink& sink) {
                std::unique_lock lock(stream->mu);
                stream->cv.wait_for(lock, kKeepAlive, [&] { return stream->closed || !stream->queue.empty(); });
                if (stream->closed) {
                    sink.done();
                    return true;
                }
                std::string out;
                for (; !stream->queue.empty(); stream->queue.pop_front()) out += stream->queue.front();
                lock.unlock();
                if (out.empty()) out = ": keep-alive\n\n";
                return sink.write(out.data(), out.size());
            },
            [this, stream](bool) {
                std::lock_guard lock(streams_mu);
                streams.remove(stream);
            });
    }

    void emit(std::string_view event, const Json& payload) {
        std::string frame = "data: " + wire_text(Json{{"event", event}, {"payload", payload}}) + "\n\n";
        std::lock_guard lock(streams_mu);
        for (auto& s : streams) {
            {
                std::lock_guard slock(s->mu);
                s->queue.push_back(frame);
            }
            s->cv.notify_all();
        }
    }

    void close_streams() {
        std::lock_guard lock(streams_mu);
        stopping = true;
        for (auto& s : streams) {
            {
                std::lock_guard slock(s->mu);
                s->closed = true;
            }
            s->cv.notify_all();
        }
    }
};

BrowserServer::BrowserServer(Dispatcher& dispatcher, Store& store, MainPoster post_to_main)
    : impl_(std::make_unique<Impl>(dispatcher, store, std::move(post_to_main))) {}

BrowserServer::~BrowserServer() = default;

std::expected<void, std::string> BrowserServer::bind(int port) {
    auto& server = impl_->server;
    bool ok = port == 0 ? (impl_->port = server.bind_to_any_port("127.0.0.1")) > 0
                        : server.bind_to_port("127.0.0.1", impl_->port = port);
    if (!ok && errno == EADDRINUSE) return std::unexpected("port " + std::to_string(port) + " is in use");
    if (!ok) return std::unexpected("cannot listen on 127.0.0.1:" + std::to_string(port));
    server.widen_backlog();
    return {};
}

// The secret travels in the fragment, which the browser never sends to a server or in a Referer.
std::string BrowserServer::address() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port) + "/#token=" + impl_->secret;
}

void BrowserServer::serve() { impl_->server.listen_after_bind(); }

void BrowserServer::stop() {
    impl_->close_streams();
    impl_->server.stop();
}

void BrowserServer::emit(std::string_view event, const Json& payload) { impl_->emit(event, payload); }

} // namespace vm::shell
