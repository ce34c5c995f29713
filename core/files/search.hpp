#pragma once
// Project search: `git grep` over tracked and untracked files, capped in hits and line length.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/git/runner.hpp"
#include "core/json.hpp"

namespace vm {

inline constexpr std::size_t kMaxGrepHits = 2000;
inline constexpr std::size_t kMaxHitChars = 400;
// A search of a window sends the hits found so far this often while git runs, as this event.
inline constexpr std::chrono::milliseconds kHitBatchInterval{100};
inline constexpr std::string_view kSearchHitsEvent = "search-hits";

struct GrepHit {
    std::string path;
    std::uint32_t line = 0;
    std::string text; // leading white space removed, at most 400 characters
    Json to_json() const;
};

struct GrepResult {
    std::vector<GrepHit> hits;
    bool truncated = false;
    std::size_t files = 0;
    Json to_json() const;
};

struct GrepQuery {
    std::string text;
    bool case_sensitive = false;
    bool regex = false;
    bool whole_word = false;
};

Argv grep_args(const GrepQuery& q);
// Reads `grep -n -z` output (path NUL line NUL text, one hit per line) as it grows.
class GrepReader {
public:
    // Reads the complete lines of `out`, git's output so far, that came since the last call; true
    // once a line past the hit cap came, so that the result is whole, truncated.
    bool operator()(std::string_view out);
    // Reads a last line that has no line feed.
    void finish(std::string_view out);
    const GrepResult& result() const { return result_; }

private:
    void add(std::string_view line);
    std::size_t scanned_ = 0; // complete lines before this offset are read
    std::string previous_path_;
    GrepResult result_;
};
GrepResult parse_grep(std::string_view out);

// A window's search run whose hits are sent while git still runs, in batches to the events of the
// current command (`current_events`): {search_id, run, offset, hits, files}, `offset` being the
// number of hits sent before and `files` the files with hits so far.
struct HitStream {
    std::string search_id;
    std::uint32_t run = 0;
    std::chrono::milliseconds every = kHitBatchInterval;
};
Result<GrepResult> grep_repo(Runner& git, const std::string& repo, const GrepQuery& q,
                             const std::optional<HitStream>& stream = std::nullopt);
// As grep_repo, where a later search under the same key ends this one's git run: a window's search
// superseded by the next keystroke stops at once instead of reading on for nobody.
Result<GrepResult> grep_repo_newest(Runner& git, const std::string& repo, const GrepQuery& q, const std::string& key,
                                    std::optional<std::uint32_t> run = std::nullopt);

} // namespace vm
