#pragma once
// The text helpers of every parser of git and gh output: white space, separators, decimals, UTF-8.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

inline bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// White space removed at both ends.
inline std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

inline std::string_view trim_end(std::string_view s) {
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

inline std::string ascii_lower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// Pieces between separators; an empty text gives one empty piece.
inline std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    for (;;) {
        auto at = s.find(sep);
        parts.push_back(s.substr(0, at));
        if (at == std::string_view::npos) return parts;
        s.remove_prefix(at + 1);
    }
}

// Pieces separated by runs of white space; no empty pieces.
inline std::vector<std::string_view> split_whitespace(std::string_view s) {
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && is_space(s[i])) ++i;
        std::size_t start = i;
        while (i < s.size() && !is_space(s[i])) ++i;
        if (i > start) tokens.push_back(s.substr(start, i - start));
    }
    return tokens;
}

// As split_whitespace, each piece copied.
inline std::vector<std::string> words(std::string_view s) {
    const auto tokens = split_whitespace(s);
    return {tokens.begin(), tokens.end()};
}

// The lines of a text that are not blank, each without a trailing carriage return.
inline std::vector<std::string_view> non_blank_lines(std::string_view s) {
    std::vector<std::string_view> out;
    for (auto line : split(s, '\n')) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!trim(line).empty()) out.push_back(line);
    }
    return out;
}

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
    std::string_view rest() const { return rest_; }

private:
    std::string_view rest_;
};

// A decimal integer with an optional sign ("-" only when allowed), white space around it ignored.
template <class Int>
std::optional<Int> parse_decimal(std::string_view s, bool allow_minus) {
    s = trim(s);
    bool plus = !s.empty() && s.front() == '+';
    if (plus) s.remove_prefix(1);
    if (s.empty() || s.front() == '+' || (s.front() == '-' && (plus || !allow_minus))) return std::nullopt;
    Int value{};
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return value;
}

inline std::int64_t parse_i64_or_zero(std::string_view s) { return parse_decimal<std::int64_t>(s, true).value_or(0); }

inline std::optional<std::uint32_t> parse_u32(std::string_view s) { return parse_decimal<std::uint32_t>(s, false); }

// Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// Each invalid UTF-8 sequence becomes U+FFFD.
std::string lossy_utf8(std::string_view bytes);

} // namespace vm
