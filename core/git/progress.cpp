/*
 * Reads git's progress output and passes it to a sink chosen per thread. ProgressReader cuts
 * incoming chunks into updates, parse_progress turns each into a Progress, and without_progress
 * uses the same parser to take progress out of error text. A ProgressScope installs the sink for
 * its thread, and with_progress adds the flag only while one is live. Scopes nest and must end in
 * reverse order.
 */
#include "core/git/progress.hpp"

#include <regex>

#include "core/git/text.hpp"

namespace vm {

namespace {

thread_local const ProgressSink* current = nullptr;

// "Phase: 45% (450/1000)" with what follows, or "Phase: 1234" with what follows.
const std::regex kPercent(R"(([A-Z][A-Za-z ]*): +(\d+)% \((\d+)/(\d+)\)(.*))");
// Also fits the start of a percent line, but the rest, "% (450/1000)", is then refused by
// tail_speed.
const std::regex kCount(R"(([A-Z][A-Za-z ]*): +(\d+)(.*))");
// Lines git prints only while reporting progress.
const std::regex kSummary(R"((Total \d+ \(delta \d+\).*|Delta compression using up to \d+ threads\.?))");

// A sideband update carries the prefix and a padding of spaces or an erase-line sequence.
std::string_view bare(std::string_view update, bool& remote) {
    remote = update.starts_with("remote: ");
    if (remote) update.remove_prefix(8);
    // Padding and erase sequences can follow each other in either order, so both are stripped
    // until neither is left.
    for (;;) {
        if (update.ends_with("\x1b[K")) update.remove_suffix(3);
        else if (update.ends_with(' ')) update.remove_suffix(1);
        else return update;
    }
}

// What follows the counts: nothing, ", done.", or the amount moved and the speed.
std::optional<std::optional<std::string>> tail_speed(std::string_view tail) {
    // The outer optional says whether the tail belongs to progress at all, the inner one whether
    // it has a speed. ", done." gives an empty inner value, ", 1.20 MiB | 600.00 KiB/s" gives
    // "600.00 KiB/s", and " files" gives no match.
    if (tail.ends_with(", done.")) tail.remove_suffix(7);
    if (tail.empty()) return std::optional<std::string>{};
    if (!tail.starts_with(", ")) return std::nullopt;
    const auto bar = tail.find(" | ");
    if (bar == std::string_view::npos) return std::nullopt;
    return std::optional<std::string>(std::string(trim(tail.substr(bar + 3))));
}

bool is_progress_text(std::string_view update) {
    bool remote = false;
    const std::string text(bare(update, remote));
    return parse_progress(update) || std::regex_match(text, kSummary);
}

std::uint64_t number(const std::ssub_match& m) { return std::stoull(m.str()); }

} // namespace

Json Progress::to_json(const std::string& operation_id) const {
    Json j;
    j["operation_id"] = operation_id;
    j["phase"] = phase;
    j["percent"] = percent ? Json(*percent) : Json(nullptr);
    // Inside this method current is the member count, which hides the thread's sink pointer of the
    // same name.
    j["current"] = current;
    j["total"] = total ? Json(*total) : Json(nullptr);
    j["speed"] = speed ? Json(*speed) : Json(nullptr);
    j["remote"] = remote;
    return j;
}

std::optional<Progress> parse_progress(std::string_view update) {
    Progress p;
    // The match results and the tail views point into this string, so it must outlive them.
    const std::string text(bare(update, p.remote));
    std::smatch m;
    try {
        if (std::regex_match(text, m, kPercent)) {
            auto speed = tail_speed(std::string_view(text).substr(static_cast<std::size_t>(m.position(5))));
            if (!speed) return std::nullopt;
            p.phase = m[1].str();
            p.percent = static_cast<unsigned>(std::min<std::uint64_t>(number(m[2]), 100));
            p.current = number(m[3]);
            p.total = number(m[4]);
            p.speed = *speed;
            return p;
        }
        // "Enumerating objects: 1234, done." ends here with current 1234 and neither percent nor
        // total.
        if (std::regex_match(text, m, kCount)) {
            auto speed = tail_speed(std::string_view(text).substr(static_cast<std::size_t>(m.position(3))));
            if (!speed) return std::nullopt;
            p.phase = m[1].str();
            p.current = number(m[2]);
            p.speed = *speed;
            return p;
        }
    } catch (const std::out_of_range&) {
        // A count beyond 64 bits is no progress git writes.
    }
    return std::nullopt;
}

std::string without_progress(std::string_view err) {
    std::string kept;
    const auto lines = split(err, '\n');
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string rest;
        // One line can hold several updates, each overwriting the last on a terminal. Those that
        // are not progress are joined again with the carriage return.
        for (auto update : split(lines[i], '\r')) {
            if (is_progress_text(update)) continue;
            if (!rest.empty()) rest += '\r';
            rest += update;
        }
        // Drops a line that held nothing but progress, along with its line break; lines that were
        // blank from the start stay.
        if (rest.empty() && !lines[i].empty()) continue;
        kept += rest;
        if (i + 1 < lines.size()) kept += '\n';
    }
    return kept;
}

void ProgressReader::feed(std::string_view chunk) {
    // A chunk may end in the middle of an update: "Receiving obj" waits here until "ects:  50%
    // (5/10)\r" completes it. Text that never gets a line end is not reported.
    partial_ += chunk;
    std::size_t start = 0;
    for (auto end = partial_.find_first_of("\r\n", start); end != std::string::npos;
         end = partial_.find_first_of("\r\n", start)) {
        auto update = parse_progress(std::string_view(partial_).substr(start, end - start));
        start = end + 1;
        // Skips text that is not progress and an update equal to the last one reported.
        if (!update || update == last_) continue;
        last_ = update;
        if (sink_) sink_(*update);
    }
    partial_.erase(0, start);
}

ProgressScope::ProgressScope(ProgressSink sink) : sink_(std::move(sink)), previous_(current) { current = &sink_; }

ProgressScope::~ProgressScope() { current = previous_; }

const ProgressSink* current_progress() { return current; }

Argv with_progress(Argv args) {
    // The flag goes right after the subcommand: {"push", "origin"} becomes {"push", "--progress",
    // "origin"}. Git needs it to report progress when stderr is not a terminal.
    if (current && !args.empty()) args.insert(args.begin() + 1, "--progress");
    return args;
}

} // namespace vm
