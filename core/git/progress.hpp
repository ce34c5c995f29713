#pragma once
// git's own progress ("Receiving objects:  45% (450/1000), 1.20 MiB | 600.00 KiB/s") read as it
// arrives, for the long network runs the user watches and may cancel.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/git/runner.hpp"
#include "core/json.hpp"

namespace vm {

// The event that carries an operation's progress to the window that started it.
inline constexpr std::string_view kProgressEvent = "progress";

struct Progress {
    std::string phase;                   // "Receiving objects", without git's "remote: " prefix
    std::optional<unsigned> percent;     // absent while git counts without knowing the total
    std::uint64_t current = 0;
    std::optional<std::uint64_t> total;
    std::optional<std::string> speed;    // "600.00 KiB/s", when git prints it
    bool remote = false;                 // written by the other side

    Json to_json(const std::string& operation_id) const;
    bool operator==(const Progress&) const = default;
};

// One update as git writes it between carriage returns or newlines, or nullopt for other text.
std::optional<Progress> parse_progress(std::string_view update);

// Standard error without git's progress updates and the summary lines it prints only with them:
// what the same run would have written without "--progress".
std::string without_progress(std::string_view err);

using ProgressSink = std::function<void(const Progress&)>;

// Reads standard error as it arrives and hands each completed update that differs from the last.
class ProgressReader {
public:
    explicit ProgressReader(ProgressSink sink) : sink_(std::move(sink)) {}
    void feed(std::string_view chunk);

private:
    ProgressSink sink_;
    std::string partial_;
    std::optional<Progress> last_;
};

// While a scope lives, the network runs of its thread ask git for progress and report it here.
class ProgressScope {
public:
    explicit ProgressScope(ProgressSink sink);
    ~ProgressScope();
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    ProgressSink sink_;
    const ProgressSink* previous_;
};

// The sink of the current thread's runs, or null.
const ProgressSink* current_progress();

// `args` (a subcommand first) with "--progress" after the subcommand when progress is watched.
Argv with_progress(Argv args);

} // namespace vm
