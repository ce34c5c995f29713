// Browser mode, driven over HTTP against the real program.
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "core/git/runner.hpp"
#include "core/json.hpp"

using vm::Json;
namespace fs = std::filesystem;

extern char** environ;

namespace {

// One run of `vellumora --serve` with its own store folder.
class Server {
public:
    // path_prefix: folders searched before PATH (fake desktop programs).
    explicit Server(const fs::path& data_dir, const std::string& path_prefix = {}) {
        // The server prints its address as the first line of standard output. Reading that line
        // through this pipe is also how the constructor waits until the server is up.
        int out[2];
        EXPECT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // The server gets these three variables and nothing else from the test's environment. The
        // prefix is joined straight to PATH, so it has to end in a colon. HOME points into the
        // test folder, which keeps the user's own git config out.
        std::vector<std::string> env{"VELLUMORA_DATA_DIR=" + data_dir.string(), "PATH=" + path_prefix + std::getenv("PATH"),
                                     "HOME=" + data_dir.string()};
        // posix_spawn wants an array of pointers that ends in a null. They point into the strings
        // of env, so env must not change from here on.
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(VM_SHELL_BINARY), const_cast<char*>("--serve"), nullptr};
        EXPECT_EQ(posix_spawn(&pid_, VM_SHELL_BINARY, &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // The parent's own write end is closed by now. Were it still open, a server that ended
        // without printing a newline would leave this read waiting forever.
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n') address += c;
        ::close(out[0]);
        auto colon = address.find(':', 7);
        port = std::stoi(address.substr(colon + 1));
        secret = address.substr(address.find("token=") + 6);
    }
    // Does nothing more when the test has already called stop.
    ~Server() { stop(); }

    // SIGTERM: the server stops and the store is saved.
    int stop() {
        // After the first stop pid_ is -1, and the saved status is returned again. Without this
        // check kill would be called with -1, which signals every process the user may signal.
        if (pid_ <= 0) return status_;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, &status_, 0);
        pid_ = -1;
        // This is the raw wait status: 0 means that the server exited by itself with code 0, not
        // that the signal killed it.
        return status_;
    }

    // Each call makes a new client, so threads of a test do not share a connection. A read that
    // gets no data gives up after 20 seconds.
    httplib::Client client() const {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(20, 0);
        return c;
    }
    httplib::Headers auth() const { return {{"X-Vellumora-Token", secret}}; }

    // The result is empty only if no HTTP answer came back. A refusal such as 401 or 422 is still
    // an answer, so tests check the result first and then its status.
    httplib::Result post(const std::string& path, const Json& body) const {
        return client().Post(path.c_str(), auth(), body.dump(), "application/json");
    }

    std::string address;
    std::string secret;
    int port = 0;

private:
    pid_t pid_ = -1;
    int status_ = 0;
};

class BrowserMode : public ::testing::Test {
protected:
    // The process id and the test's name keep runs at the same time out of each other's folders.
    fs::path dir = fs::temp_directory_path() / ("vm-browser-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    std::string read(const fs::path& p) {
        std::ifstream in(p);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // A `git` first on the PATH that runs `body` and then the real git; its folder, ready for the PATH.
    std::string git_wrapper(const std::string& body) {
        // Looks up the real git with the test's own PATH, which does not have the wrapper on it.
        // The full path in the exec line keeps the wrapper from starting itself again.
        auto real = vm::output_with_timeout({"sh", {"-c", "command -v git"}, {}, {}, std::nullopt}, 10);
        fs::create_directories(dir / "bin");
        // The stream is a temporary and closes at the end of this statement, so the script is
        // complete on disk before somebody runs it.
        std::ofstream(dir / "bin" / "git") << "#!/bin/sh\n" << body << "\nexec " << real->out.substr(0, real->out.find('\n'))
                                           << " \"$@\"\n";
        fs::permissions(dir / "bin" / "git", fs::perms::owner_all);
        return (dir / "bin").string() + ":";
    }

    // Created through the test's own PATH, so a git wrapper made for the server plays no part
    // here.
    fs::path repo(const std::string& name) {
        EXPECT_EQ(std::system(("git init -q " + (dir / name).string()).c_str()), 0);
        return dir / name;
    }
};

using Clock = std::chrono::steady_clock;

// A bare socket for clients that must send broken or partial requests, which an HTTP library would
// not do. Returns -1 when the connection fails; otherwise the caller has to close the descriptor.
int connect_to(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A process has ended when its stat file is missing or when its state, the letter after the name
// in parentheses, is Z: a zombie that only waits to be collected by its parent.
bool process_gone(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string text{std::istreambuf_iterator<char>(stat), {}};
    return text.empty() || text.find(") Z ") != std::string::npos;
}

TEST_F(BrowserMode, TwoInstancesSideBySideEachKeepTheirSecretOutOfEveryRequest) {
    // The second data folder lies inside the first, so TearDown removes both.
    Server a(dir), b(dir / "other");
    for (const Server* s : {&a, &b}) {
        // The fragment never reaches a server, a Referer or a log.
        EXPECT_TRUE(s->address.starts_with("http://127.0.0.1:" + std::to_string(s->port) + "/#token=")) << s->address;
        EXPECT_EQ(s->secret.size(), 64u);
        auto page = s->client().Get("/");
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 200) << "the page itself needs no secret";
        EXPECT_FALSE(page->has_header("Set-Cookie")) << "a cookie would reach every port of 127.0.0.1";
        // A command that does not exist gives 422, which shows that the request passed the secret
        // check and reached the command lookup without running anything. The tests below use it
        // the same way.
        auto call = s->post("/api/invoke/no_such_command", Json::object());
        ASSERT_TRUE(call);
        EXPECT_EQ(call->status, 422);
        EXPECT_FALSE(call->has_header("Set-Cookie"));
    }
    EXPECT_NE(a.secret, b.secret);
    EXPECT_NE(a.port, b.port);
    // The secret of one server is worth nothing to the other, although both listen on the same
    // address.
    auto crossed = b.client().Post("/api/invoke/no_such_command", a.auth(), "{}", "application/json");
    ASSERT_TRUE(crossed);
    EXPECT_EQ(crossed->status, 401);
}

TEST_F(BrowserMode, RefusesRequestsWithoutTheSecretOrFromElsewhere) {
    Server s(dir);
    std::string host = "127.0.0.1:" + std::to_string(s.port);
    struct Case {
        const char* what;
        httplib::Headers headers;
        int status;
    };
    // 401 stands for a missing or wrong secret, 403 for a wrong Host or Origin. The 403 rows all
    // carry the right secret, so that nothing but the header named can be the cause. The last row
    // shows that the server's own origin gets through.
    const Case cases[] = {
        {"no secret", {}, 401},
        {"wrong secret", {{"X-Vellumora-Token", std::string(64, 'a')}}, 401},
        {"secret as a cookie", {{"Cookie", "vellumora_session=" + s.secret}}, 401},
        {"foreign host", {{"X-Vellumora-Token", s.secret}, {"Host", "evil.example:" + std::to_string(s.port)}}, 403},
        {"other port", {{"X-Vellumora-Token", s.secret}, {"Host", "127.0.0.1:1"}}, 403},
        {"foreign origin", {{"X-Vellumora-Token", s.secret}, {"Origin", "http://evil.example"}}, 403},
        {"origin on another port", {{"X-Vellumora-Token", s.secret}, {"Origin", "http://" + std::string("127.0.0.1:1")}}, 403},
        {"null origin", {{"X-Vellumora-Token", s.secret}, {"Origin", "null"}}, 403},
        {"own origin", {{"X-Vellumora-Token", s.secret}, {"Origin", "http://" + host}}, 422},
    };
    for (const auto& c : cases) {
        auto res = s.client().Post("/api/invoke/no_such_command", c.headers, "{}", "application/json");
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what;
        // The page carries nothing secret: only Host and Origin decide.
        auto page = s.client().Get("/index.html", c.headers);
        ASSERT_TRUE(page) << c.what;
        EXPECT_EQ(page->status, c.status == 403 ? 403 : 200) << c.what;
    }
    // No token header is sent here, only the secret in the query, and that must not count.
    auto in_query = s.client().Post(("/api/invoke/no_such_command?token=" + s.secret).c_str(), "{}", "application/json");
    ASSERT_TRUE(in_query);
    EXPECT_EQ(in_query->status, 401) << "a secret in an address reaches logs";
}

TEST_F(BrowserMode, ServesThePageWithItsPolicy) {
    Server s(dir);
    auto page = s.client().Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("<html"), std::string::npos);
    auto csp = page->get_header_value("Content-Security-Policy");
    // Looks for these two directives only, so the policy can gain others without breaking the
    // test.
    EXPECT_NE(csp.find("script-src 'self'"), std::string::npos);
    EXPECT_NE(csp.find("default-src 'self'"), std::string::npos);
}

TEST_F(BrowserMode, AnswersUncompressedWhateverEncodingTheClientOffers) {
    Server s(dir);
    // The header is tried in lower case and also twice in one request, since a server that handles
    // only one spelling or the first entry would miss those.
    const httplib::Headers offers[] = {
        {{"Accept-Encoding", "br, gzip"}},
        {{"accept-encoding", "gzip;q=1.0, br;q=0.9"}},
        {{"Accept-Encoding", "br"}, {"Accept-Encoding", "gzip"}},
    };
    for (const auto& offer : offers) {
        auto client = s.client();
        // Keeps the client from unpacking a compressed body, which would hide what the server
        // really sent.
        client.set_decompress(false);
        auto page = client.Get("/", offer);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 200);
        EXPECT_FALSE(page->has_header("Content-Encoding")) << page->get_header_value("Content-Encoding");
        EXPECT_NE(page->body.find("<html"), std::string::npos);
        httplib::Headers call_headers = s.auth();
        // Headers may hold a name more than once, so both Accept-Encoding entries are added beside
        // the token.
        call_headers.insert(offer.begin(), offer.end());
        auto call = client.Post("/api/invoke/no_such_command", call_headers, "{}", "application/json");
        ASSERT_TRUE(call);
        EXPECT_EQ(call->status, 422) << "the secret still reaches the server";
        EXPECT_FALSE(call->has_header("Content-Encoding"));
        // Parsing without exceptions marks bad input as discarded; a compressed body would end up
        // there.
        EXPECT_FALSE(Json::parse(call->body, nullptr, false).is_discarded()) << call->body;
    }
}

// 200 carries the command's value and 422 the value it was rejected with, while 400 means that the
// body was not JSON and no command was looked up.
TEST_F(BrowserMode, CommandsResolveOrRejectWithTheExactValues) {
    Server s(dir);
    auto repo = dir / "repo";
    ASSERT_EQ(std::system(("git init -q " + repo.string()).c_str()), 0);

    auto status = s.post("/api/invoke/get_status", {{"repoPath", repo.string()}});
    ASSERT_TRUE(status);
    EXPECT_EQ(status->status, 200) << status->body;
    EXPECT_TRUE(Json::parse(status->body).is_object()) << status->body;

    auto unknown = s.post("/api/invoke/get_statuz", Json::object());
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 422);
    // This rejection is a plain JSON string, while an error from git, as further down, is an
    // object with kind and message.
    EXPECT_EQ(Json::parse(unknown->body), "Command get_statuz not found");

    auto not_a_repo = s.post("/api/invoke/get_status", {{"repoPath", dir.string()}});
    ASSERT_TRUE(not_a_repo);
    EXPECT_EQ(not_a_repo->status, 422);
    auto error = Json::parse(not_a_repo->body);
    EXPECT_TRUE(error.contains("kind") && error.contains("message")) << not_a_repo->body;

    auto refused = s.post("/api/invoke/open_path", {{"path", "--help"}});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 422);
    EXPECT_EQ(Json::parse(refused->body), "Only local paths and http(s) URLs can be opened from Vellumora.");

    // Sent with the right secret, so that the broken body is what gets refused.
    auto malformed = s.client().Post("/api/invoke/get_status", s.auth(), "{not json", "application/json");
    ASSERT_TRUE(malformed);
    EXPECT_EQ(malformed->status, 400);
}

TEST_F(BrowserMode, TheDesktopOpenerGetsTheTargetAfterTheEndOfItsOptions) {
    // A fake gio that records its arguments, one per line.
    fs::create_directories(dir / "bin");
    auto log = dir / "opener.log";
    std::ofstream(dir / "bin" / "gio") << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << log.string() << "'\n";
    fs::permissions(dir / "bin" / "gio", fs::perms::owner_all);
    // The fake gio comes first on the server's PATH and so takes the place of a real one.
    Server s(dir, (dir / "bin").string() + ":");
    struct Case {
        const char* command;
        const char* path;
        const char* opened; // the opener's arguments, or nullptr when refused
    };
    // For a target that is accepted, the log must read open, "--" and the target, each on a line
    // of its own. Targets that start with a dash and file: addresses are refused before the opener
    // starts.
    const Case cases[] = {
        {"open_path", "https://example.com/pull/1", "open\n--\nhttps://example.com/pull/1\n"},
        {"open_path", "/tmp/a:b.txt", "open\n--\n/tmp/a:b.txt\n"},
        // Without a file manager on the session bus, the parent folder is opened.
        {"reveal_path", "/tmp/repo/file.txt", "open\n--\n/tmp/repo\n"},
        {"open_path", "-x", nullptr},
        {"reveal_path", "--version", nullptr},
        {"open_path", "file:///etc/passwd", nullptr},
    };
    for (const auto& c : cases) {
        fs::remove(log);
        auto res = s.post(std::string("/api/invoke/") + c.command, {{"path", c.path}});
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.opened ? 200 : 422) << c.path << " " << res->body;
        // The opener may write its log after the answer has arrived. A refused case waits 300 ms,
        // giving an opener started by mistake time to show up; an accepted one polls below for up
        // to 100 times 50 ms, which is 5 seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(c.opened ? 0 : 300));
        for (int i = 0; i < 100 && c.opened && read(log) != c.opened; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // A log file that does not exist reads as empty text, which is what a refused case
        // expects.
        EXPECT_EQ(read(log), c.opened ? c.opened : "") << c.path;
    }
}

TEST_F(BrowserMode, ThePreferencesItemReachesEveryOpenEventStream) {
    Server s(dir);
    // Atomic because both listener threads count while the test's own thread reads.
    std::atomic<int> delivered = 0;
    std::atomic<int> connected = 0;
    auto listen = [&] {
        std::string seen;
        bool counted = false;
        s.client().Get("/api/events", s.auth(), [&](const char* data, size_t n) {
            // The stream arrives in pieces cut at arbitrary places, so they are collected and the
            // whole text is searched. Otherwise a marker split over two pieces would be missed.
            seen.append(data, n);
            if (!counted && seen.find(": connected\n\n") != std::string::npos) {
                counted = true;
                ++connected;
            }
            if (seen.find(R"("event":"menu-preferences","payload":null)") == std::string::npos) return true;
            ++delivered;
            // Returning false makes the client end the request, which lets the listener thread
            // finish.
            return false;
        });
    };
    std::thread a(listen), b(listen);
    // Waits up to 200 times 20 ms, or 4 seconds. The menu item must not be sent before both
    // streams are open, or a late listener would wait for an event that has already gone out.
    for (int i = 0; i < 200 && connected < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(connected, 2);
    auto res = s.post("/api/shell/menu", {{"id", "preferences"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    a.join();
    b.join();
    EXPECT_EQ(delivered, 2);
}

TEST_F(BrowserMode, TheStoreKeepsWholeKeysAcrossARestart) {
    {
        Server s(dir);
        auto set = s.post("/api/shell/store_set", {{"key", "settings"}, {"value", {{"theme", "dark"}}}});
        ASSERT_TRUE(set);
        EXPECT_EQ(set->status, 200);
        // Stopped before the second server starts, because stopping is what makes sure that the
        // store is saved.
        EXPECT_EQ(s.stop(), 0);
    }
    Server again(dir);
    auto got = again.post("/api/shell/store_get", {{"key", "settings"}});
    ASSERT_TRUE(got);
    EXPECT_EQ(Json::parse(got->body), Json({{"value", {{"theme", "dark"}}}}));
    auto absent = again.post("/api/shell/store_get", {{"key", "ui"}});
    // A key that was not stored gives an object without "value", so it can be told apart from a
    // stored null.
    EXPECT_EQ(Json::parse(absent->body), Json::object());
}

TEST_F(BrowserMode, ACorruptStoreIsKeptAsideAndTheInterfaceStartsFromDefaults) {
    // JSON cut off in the middle, as after a write that did not finish.
    std::ofstream(dir / "vellumora.json") << "{\"repos\": [tru";
    Server s(dir);
    auto got = s.post("/api/shell/store_get", {{"key", "repos"}});
    ASSERT_TRUE(got);
    EXPECT_EQ(Json::parse(got->body), Json::object());
    EXPECT_EQ(read(dir / "vellumora.json.corrupt-1"), "{\"repos\": [tru");
    s.post("/api/shell/store_set", {{"key", "repos"}, {"value", Json::array()}});
    // The server has to end first, so that the new store is on disk when it is read below.
    s.stop();
    EXPECT_EQ(Json::parse(read(dir / "vellumora.json")), Json({{"repos", Json::array()}}));
    // Saving the new store must leave the copy of the broken one exactly as it was.
    EXPECT_EQ(read(dir / "vellumora.json.corrupt-1"), "{\"repos\": [tru");
}

TEST_F(BrowserMode, ASecondServerOnATakenPortIsRefusedAndPortsAreStrictlyDecimal) {
    Server first(dir);
    const std::string taken = std::to_string(first.port);
    struct Case {
        std::string port;
        int code;
        std::string error;
    };
    // Exit code 1 means that the port is taken, 2 that the argument is not a port. Common number
    // parsers accept a leading plus or blank, so those rows check that the whole text must be
    // digits. 65536 is one above the highest port.
    const Case cases[] = {
        {taken, 1, "vellumora: port " + taken + " is in use\n"},
        {"+" + taken, 2, "usage: "},
        {" " + taken, 2, "usage: "},
        {taken + " ", 2, "usage: "},
        {"-1", 2, "usage: "},
        {"65536", 2, "usage: "},
    };
    for (const auto& c : cases) {
        // A server that did start would keep running until the 20 seconds are over, and then there
        // is no result; that is why an empty result is reported as a second server.
        auto r = vm::output_with_timeout(
            {VM_SHELL_BINARY, {"--serve", "--port", c.port}, {}, {{"VELLUMORA_DATA_DIR", (dir / "second").string()}}, std::nullopt}, 20);
        ASSERT_TRUE(r) << "'" << c.port << "' started a second server";
        EXPECT_EQ(r->code, c.code) << "'" << c.port << "'";
        EXPECT_TRUE(r->err.starts_with(c.error)) << "'" << c.port << "': " << r->err;
    }
    // The failed attempts must not have disturbed the server that holds the port.
    auto still = first.post("/api/invoke/no_such_command", Json::object());
    ASSERT_TRUE(still);
    EXPECT_EQ(still->status, 422);
}

TEST_F(BrowserMode, SlowClientsAndOpenEventStreamsDoNotHoldBackACall) {
    Server s(dir);
    std::atomic<bool> done = false;
    // Forty clients that send their request head a byte at a time and never finish it; a client the
    // server drops comes back.
    std::thread slow([&] {
        // A slot of -1 has no connection and is connected in the next round.
        std::vector<int> fds(40, -1);
        while (!done) {
            for (int& fd : fds) {
                // 24 is the length of this text: 14 characters for the request line, 2 for the
                // line end and 8 for "X-Slow: ". The blank line that would end the head is not
                // sent.
                if (fd < 0 && (fd = connect_to(s.port)) >= 0) ::send(fd, "GET / HTTP/1.1\r\nX-Slow: ", 24, MSG_NOSIGNAL);
                // When a byte can no longer be sent, the socket is closed and its slot becomes
                // free again. MSG_NOSIGNAL is needed because writing to a closed connection would
                // otherwise end the test program with SIGPIPE.
                if (fd >= 0 && ::send(fd, "a", 1, MSG_NOSIGNAL) != 1) ::close(std::exchange(fd, -1));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        for (int fd : fds) ::close(fd);
    });
    std::atomic<int> streaming = 0;
    std::vector<std::thread> streams;
    for (int i = 0; i < 40; ++i)
        streams.emplace_back([&] {
            bool counted = false;
            s.client().Get("/api/events", s.auth(), [&](const char*, size_t) {
                // Counts a stream once, with its first data, which shows that the server has
                // really begun to answer it.
                if (!std::exchange(counted, true)) ++streaming;
                return !done;
            });
        });
    // Allows 600 times 50 ms, or 30 seconds, for all forty streams to open while the slow clients
    // are at work.
    for (int i = 0; i < 600 && streaming < 40; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(streaming, 40);

    // One call to the store and one to the command table, both timed while the slow clients and
    // the streams are still connected.
    for (const char* call : {"/api/shell/store_get", "/api/invoke/no_such_command"}) {
        const auto started = Clock::now();
        auto res = s.post(call, {{"key", "ui"}});
        ASSERT_TRUE(res) << call;
        EXPECT_LT(Clock::now() - started, std::chrono::seconds(1)) << call;
    }
    // The flag comes first, so that the slow clients stop reconnecting. Stopping the server then
    // ends the streams that sit waiting for data and would not look at the flag, and after that
    // the joins can return.
    done = true;
    s.stop();
    slow.join();
    for (auto& t : streams) t.join();
}

TEST_F(BrowserMode, GitSeesNoDescriptorOfTheServer) {
    auto listing = dir / "descriptors";
    // $$ is the shell that the server started as git, so this lists the descriptors the real git
    // would inherit.
    Server s(dir, git_wrapper("ls -l /proc/$$/fd >> " + listing.string()));
    auto res = s.post("/api/invoke/get_status", {{"repoPath", repo("repo").string()}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
    auto seen = read(listing);
    // Standard input has to be /dev/null, so that git cannot wait for input or read the server's
    // own.
    EXPECT_NE(seen.find("0 -> /dev/null"), std::string::npos) << seen;
    // An inherited socket would stay open in git, and with it a client's connection or the port,
    // even after the server has closed its side.
    EXPECT_EQ(seen.find("socket:"), std::string::npos) << seen;
}

TEST_F(BrowserMode, HungGitRunsHoldBackNoOtherRepositoryAndEndWithTheServer) {
    // In a repository named "hung", git ignores SIGTERM and waits on a child of its own.
    auto grandchildren = dir / "grandchildren";
    // In "hung" the shell ignores SIGTERM, starts a sleep, notes its process id and waits. The
    // sleep inherits the ignored signal, so asking politely ends neither of them. In another
    // folder the case does not match and the real git runs at once.
    Server s(dir, git_wrapper("case \"$PWD\" in */hung) trap '' TERM; sleep 600 & echo $! >> " +
                              grandchildren.string() + "; wait; wait;; esac"));
    const auto hung = repo("hung"), fine = repo("fine");
    std::vector<std::thread> stuck;
    // Thirty requests for different paths, so that they count as separate reads of the same
    // repository.
    for (int i = 0; i < 30; ++i)
        stuck.emplace_back([&, i] {
            auto c = s.client();
            // Longer than the usual 20 seconds, so that the clients do not give up before the
            // server is stopped.
            c.set_read_timeout(120, 0);
            c.Post("/api/invoke/get_diff", s.auth(), Json{{"repoPath", hung}, {"path", std::to_string(i)}, {"staged", false}}.dump(),
                   "application/json");
        });
    // Waits up to 20 seconds for the first noted process id. Without it the timings below would be
    // taken with nothing stuck.
    for (int i = 0; i < 400 && read(grandchildren).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(read(grandchildren).empty()) << "no run got stuck";

    const auto asked = Clock::now();
    // The read of the other repository must come through while the runs in "hung" are still
    // waiting.
    auto branches = s.post("/api/invoke/list_branches", {{"repoPath", fine}});
    EXPECT_TRUE(branches && branches->status == 200) << (branches ? branches->body : "no answer");
    EXPECT_LT(Clock::now() - asked, std::chrono::seconds(5)) << "a read of another repository waited";

    const auto quit = Clock::now();
    // Status 0 means that the server shut down in order, even with runs that do not react to
    // SIGTERM.
    EXPECT_EQ(s.stop(), 0);
    EXPECT_LT(Clock::now() - quit, std::chrono::seconds(6)) << "quitting waited for the hung runs";
    // The requests end when the server goes away, so they can be joined only after the stop.
    for (auto& t : stuck) t.join();
    std::ifstream pids(grandchildren);
    // The ids are those of the sleep processes, the children of the fake git. Ending the git
    // process alone would leave them running for ten minutes.
    for (std::string pid; std::getline(pids, pid);) EXPECT_TRUE(process_gone(pid)) << pid;
}

} // namespace
