#pragma once
// Commit search over the whole history: one git run, a capped result, a short time limit.
#include <cstdint>
#include <string>
#include <vector>

#include "core/history/log.hpp"

namespace vm {

// At most this many matches, newest first; more means the query should be narrowed.
inline constexpr std::uint32_t kSearchCap = 500;

// `field` is "message" (text anywhere in the message), "author" (name or address), "hash" (a prefix of
// 4 to 40 hexadecimal digits) or "path" (a file or folder the commit touched). Text matches ignore case
// and are taken literally. The history searched is HEAD's, or every ref's with `all_branches`.
Result<std::vector<Commit>> search_commits(Runner& git, const std::string& repo, const std::string& query,
                                           const std::string& field, bool all_branches);

} // namespace vm
