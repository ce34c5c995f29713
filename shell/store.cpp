#include "shell/store.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "core/git/tempfile.hpp"
#include "shell/app_info.hpp"

namespace vm::shell {

namespace fs = std::filesystem;

namespace {

void warn(const std::string& text) { std::fprintf(stderr, "vellumora: %s\n", text.c_str()); }

// "vellumora.json.corrupt-1", "-2", ...: the first name not taken, so no earlier copy is lost.
fs::path aside_name(const fs::path& file) {
    for (int n = 1;; ++n) {
        fs::path candidate = file;
        candidate += ".corrupt-" + std::to_string(n);
        std::error_code ec;
        if (!fs::exists(candidate, ec) && !ec) return candidate;
    }
}

bool write_all(int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

fs::path data_dir() {
    if (const char* dir = std::getenv("VELLUMORA_DATA_DIR"); dir && *dir) return dir;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        return fs::path(xdg) / kAppId;
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : ".") / ".local" / "share" / kAppId;
}

Store::Store(fs::path file, std::chrono::milliseconds save_delay) : file_(std::move(file)), delay_(save_delay) {
    load();
    saver_ = std::thread([this] { saver_loop(); });
}

Store::~Store() {
    {
        std::lock_guard lock(mu_);
        stopping_ = true;
    }
    cv_.notify_all();
    saver_.join();
}

void Store::load() {
    std::ifstream in(file_, std::ios::binary);
    if (!in) return; // no file yet: defaults
    std::stringstream text;
    text << in.rdbuf();
    Json parsed = Json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_object()) {
        data_ = std::move(parsed);
        return;
    }
    fs::path aside = aside_name(file_);
    std::error_code ec;
    fs::rename(file_, aside, ec);
    if (ec) {
        // Could not move it: keep it untouched by never saving over it in this run.
        warn("store file " + file_.string() + " does not parse and cannot be moved aside: " + ec.message());
        file_.clear();
        return;
    }
    warn("store file " + file_.string() + " does not parse; kept as " + aside.string());
}

std::optional<Json> Store::get(const std::string& key) const {
    std::lock_guard lock(mu_);
    auto it = data_.find(key);
    if (it == data_.end()) return std::nullopt;
    return *it;
}

void Store::set(const std::string& key, Json value) {
    {
        std::lock_guard lock(mu_);
        data_[key] = std::move(value);
        // Coalesce a burst of changes, but write at least once per longest wait while they go on.
        const auto now = std::chrono::steady_clock::now();
        if (!dirty_) first_change_ = now;
        dirty_ = true;
        ++changes_;
        due_ = std::min(now + delay_, first_change_ + kLongestWait);
    }
    cv_.notify_all();
}

bool Store::flush() {
    std::lock_guard lock(mu_);
    return write_locked();
}

bool Store::write_locked() {
    if (!dirty_) return true;
    if (file_.empty()) return false;
    std::error_code ec;
    fs::create_directories(file_.parent_path(), ec);
    // A new file of an unpredictable name, never a link planted in the folder.
    auto tmp = create_new_file(file_.parent_path(), file_.filename().string() + ".tmp-", "", 0600);
    bool ok = tmp && write_all(tmp->fd, data_.dump(2) + "\n") && ::fsync(tmp->fd) == 0;
    if (tmp) ok = (::close(tmp->fd) == 0) && ok;
    if (ok) ok = std::rename(tmp->path.c_str(), file_.c_str()) == 0;
    if (!ok) {
        if (tmp) ::unlink(tmp->path.c_str());
        // The values stay in memory and dirty: the next change or the exit tries again.
        warn("cannot save the store file " + file_.string());
        return false;
    }
    dirty_ = false;
    return true;
}

AllowedSettings allowed_settings(const Store& store) {
    return [&store](const std::string& repo) {
        std::vector<std::string> allowed;
        const auto trust = store.get(std::string(kTrustKey));
        if (!trust || !trust->is_object()) return allowed;
        const auto it = trust->find(repo);
        if (it == trust->end() || !it->is_object() || !it->contains("trusted") || it->at("trusted") != true) return allowed;
        const auto settings = it->find("settings");
        if (settings == it->end() || !settings->is_array()) return allowed;
        for (const auto& s : *settings)
            if (s.is_string()) allowed.push_back(s.get<std::string>());
        return allowed;
    };
}

void Store::saver_loop() {
    std::unique_lock lock(mu_);
    while (true) {
        if (stopping_) {
            write_locked();
            return;
        }
        if (!dirty_) {
            cv_.wait(lock);
            continue;
        }
        // Wait until the save is due; a failed write waits for the next change.
        if (cv_.wait_until(lock, due_) == std::cv_status::timeout && std::chrono::steady_clock::now() >= due_) {
            const auto changes = changes_;
            if (!write_locked()) cv_.wait(lock, [&] { return stopping_ || changes_ != changes; });
        }
    }
}

} // namespace vm::shell
