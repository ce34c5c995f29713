#pragma once
// The shared key-value store file ("vellumora.json"): whole keys, saved a short delay after the last
// change (and at least once a second while changes keep coming), written atomically. A file that does not parse is moved aside, never overwritten.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/git/runner.hpp"
#include "core/json.hpp"

namespace vm::shell {

inline constexpr std::string_view kStoreFileName = "vellumora.json";

// VELLUMORA_DATA_DIR when set, else the XDG data folder named after the application id.
std::filesystem::path data_dir();

class Store {
public:
    explicit Store(std::filesystem::path file, std::chrono::milliseconds save_delay = std::chrono::milliseconds(200));
    ~Store(); // saves what is pending
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    std::optional<Json> get(const std::string& key) const;
    void set(const std::string& key, Json value);
    // Writes pending changes now; false (and logged) when the file cannot be written.
    bool flush();

    const std::filesystem::path& file() const { return file_; }

private:
    void load();
    bool write_locked();
    void saver_loop();

    std::filesystem::path file_;
    std::chrono::milliseconds delay_;
    mutable std::mutex mu_;
    std::condition_variable cv_;
    Json data_ = Json::object();
    bool dirty_ = false;
    std::uint64_t changes_ = 0;
    bool stopping_ = false;
    static constexpr std::chrono::seconds kLongestWait{1};
    std::chrono::steady_clock::time_point first_change_; // the oldest change not yet saved
    std::chrono::steady_clock::time_point due_;
    std::thread saver_;
};

// The interface keeps each repository's trust decision under this key: {"<repo path>": {"trusted":
// bool, "settings": ["key=value", ...]}}, the program settings the user was shown.
inline constexpr std::string_view kTrustKey = "repoTrust";
// The settings a repository may run: those shown when the user trusted it, none otherwise.
AllowedSettings allowed_settings(const Store& store);

} // namespace vm::shell
