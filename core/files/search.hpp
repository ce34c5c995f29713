#pragma once
// Project search: `git grep` over tracked and untracked files, capped in hits and line length.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/git/runner.hpp"
#include "core/json.hpp"

namespace vm {

inline constexpr std::size_t kMaxGrepHits = 2000;
inline constexpr std::size_t kMaxHitChars = 400;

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
// Parses `grep -n -z` output: path NUL line NUL text, one hit per line.
GrepResult parse_grep(std::string_view out);
// Said of git's output as it grows: true once it holds a line past the hit cap, so that parse_grep
// already gives its whole answer, truncated.
class HitCap {
public:
    bool operator()(std::string_view out);

private:
    std::size_t scanned_ = 0; // complete lines before this offset are counted
    std::size_t hits_ = 0;
};
Result<GrepResult> grep_repo(Runner& git, const std::string& repo, const GrepQuery& q);
// As grep_repo, where a later search under the same key ends this one's git run: a window's search
// superseded by the next keystroke stops at once instead of reading on for nobody.
Result<GrepResult> grep_repo_newest(Runner& git, const std::string& repo, const GrepQuery& q, const std::string& key);

} // namespace vm
