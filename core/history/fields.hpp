#pragma once
// Numbers and words read out of git's output.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/git/text.hpp"

namespace vm {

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

inline std::int64_t parse_i64_or_zero(std::string_view s) {
    return parse_decimal<std::int64_t>(s, true).value_or(0);
}

inline std::optional<std::uint32_t> parse_u32(std::string_view s) {
    return parse_decimal<std::uint32_t>(s, false);
}

// Pieces separated by runs of white space; no empty pieces.
inline std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && is_space(s[i])) ++i;
        std::size_t start = i;
        while (i < s.size() && !is_space(s[i])) ++i;
        if (i > start) out.emplace_back(s.substr(start, i - start));
    }
    return out;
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

inline std::string_view trim_end(std::string_view s) {
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

} // namespace vm
