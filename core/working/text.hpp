#pragma once
// Text helpers of the working-copy parsers, beside the shared ones of core/git/text.hpp.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/git/text.hpp"
#include "core/json.hpp"

namespace vm {

std::vector<std::string_view> split_whitespace(std::string_view s);
bool is_valid_utf8(std::string_view bytes);

inline Json optional_json(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

// Walks NUL-separated records without copying; the empty piece after a final NUL is not returned.
class NulReader {
public:
    explicit NulReader(std::string_view text) : rest_(text) {}
    std::optional<std::string_view> next() {
        if (rest_.empty()) return std::nullopt;
        auto nul = rest_.find('\0');
        std::string_view piece = rest_.substr(0, nul);
        rest_.remove_prefix(nul == std::string_view::npos ? rest_.size() : nul + 1);
        return piece;
    }

private:
    std::string_view rest_;
};

} // namespace vm
