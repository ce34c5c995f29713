#pragma once
// Browser mode: the interface and the command table over HTTP on 127.0.0.1 only. Every API request
// presents the run's secret in the header X-Vellumora-Token (the page takes it from the fragment of
// the printed address); a foreign Host or Origin is refused.
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "core/bridge/dispatcher.hpp"
#include "shell/shell_requests.hpp"
#include "shell/store.hpp"

namespace vm::shell {

class BrowserServer {
public:
    // Runs a task on the thread that owns the main-thread commands.
    using MainPoster = std::function<void(std::function<void()>)>;

    BrowserServer(Dispatcher& dispatcher, Store& store, MainPoster post_to_main);
    ~BrowserServer();

    // Binds 127.0.0.1:port (0 picks a free one); a port in use is refused, never shared.
    std::expected<void, std::string> bind(int port);
    // The address to open: "http://127.0.0.1:<port>/#token=<secret>".
    std::string address() const;
    void serve();   // blocks until stop()
    void stop();

    // To every open event stream.
    void emit(std::string_view event, const Json& payload);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace vm::shell
