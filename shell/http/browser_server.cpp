#include "shell/http/browser_server.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <httplib.h>
#include <list>
#include <mutex>
#include <sys/random.h>

#include "shell/assets.hpp"
#include "shell/csp.hpp"

namespace vm::shell {

namespace {

constexpr const char* kCookie = "vellumora_session";
constexpr auto kKeepAlive = std::chrono::seconds(15);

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

std::string cookie_value(const std::string& header, const std::string& name) {
    size_t pos = 0;
    while (pos < header.size()) {
        size_t end = header.find(';', pos);
        if (end == std::string::npos) end = header.size();
        std::string part = header.substr(pos, end - pos);
        size_t start = part.find_first_not_of(' ');
        if (start != std::string::npos && part.compare(start, name.size() + 1, name + "=") == 0)
            return part.substr(start + name.size() + 1);
        pos = end + 1;
    }
    return {};
}

void refuse(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text, "text/plain; charset=utf-8");
}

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
    httplib::Server server;
    std::string secret = random_secret();
    int port = 0;
    std::mutex streams_mu;
    std::list<std::shared_ptr<EventStream>> streams;
    bool stopping = false; // guarded by streams_mu

    Impl(Dispatcher& d, Store& s, MainPoster p) : dispatcher(d), store(s), post_to_main(std::move(p)) {
        // Each open event stream holds a thread for as long as its tab is open.
        server.new_task_queue = [] { return new httplib::ThreadPool(32); };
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

    // Host and Origin stop DNS rebinding and other sites; the secret stops other local users.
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
        if (same_secret(cookie_value(req.get_header_value("Cookie"), kCookie), secret) ||
            same_secret(req.get_header_value("X-Vellumora-Token"), secret))
            return true;
        if (same_secret(req.get_param_value("token"), secret)) {
            if (req.method == "GET" && !req.path.starts_with("/api/")) {
                // Trade the secret in the address for a cookie, and drop it from the address.
                res.set_header("Set-Cookie", std::string(kCookie) + "=" + secret +
                                                 "; Path=/; HttpOnly; SameSite=Strict");
                res.set_redirect(without_token(req), 303);
                return false;
            }
            return true;
        }
        refuse(res, 401, "Refused: missing or wrong secret");
        return false;
    }

    static std::string without_token(const httplib::Request& req) {
        std::string query;
        for (const auto& [key, value] : req.params) {
            if (key == "token") continue;
            query += (query.empty() ? "?" : "&") + httplib::detail::encode_query_param(key) + "=" +
                     httplib::detail::encode_query_param(value);
        }
        return req.path + query;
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
            dispatcher.dispatch(name, std::move(args), [promise](Outcome o) { promise->set_value(std::move(o)); });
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
        std::string frame = "data: " + Json{{"event", event}, {"payload", payload}}.dump() + "\n\n";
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
    bool ok = port == 0 ? (impl_->port = impl_->server.bind_to_any_port("127.0.0.1")) > 0
                        : impl_->server.bind_to_port("127.0.0.1", impl_->port = port);
    if (!ok) return std::unexpected("cannot listen on 127.0.0.1:" + std::to_string(port));
    return {};
}

std::string BrowserServer::address() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port) + "/?token=" + impl_->secret;
}

void BrowserServer::serve() { impl_->server.listen_after_bind(); }

void BrowserServer::stop() {
    impl_->close_streams();
    impl_->server.stop();
}

void BrowserServer::emit(std::string_view event, const Json& payload) { impl_->emit(event, payload); }

} // namespace vm::shell
