/*
 * Tells whether bytes are well-formed UTF-8 and turns ill-formed ones into text that is. Both
 * public functions walk the input with sequence_at, which judges one sequence and returns at least
 * 1, so the walks always advance. The check stops at the first bad sequence, while the repair goes
 * on to the end.
 */
#include "core/git/text.hpp"

namespace vm {

namespace {

// Length of the well-formed sequence that starts at s[i], or of its maximal ill-formed prefix
// (at least 1) with ok = false.
std::size_t sequence_at(std::string_view s, std::size_t i, bool& ok) {
    const auto b = static_cast<unsigned char>(s[i]);
    ok = true;
    if (b < 0x80) return 1;
    unsigned char lo = 0x80, hi = 0xBF;
    std::size_t len = 0;
    // C0 and C1 could only begin overlong forms, so they fall to the last branch with stray
    // continuation bytes and F5 to FF.
    if (b >= 0xC2 && b <= 0xDF) len = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        if (b == 0xE0) lo = 0xA0;      // no overlongs
        if (b == 0xED) hi = 0x9F;      // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        if (b == 0xF0) lo = 0x90;      // no overlongs
        if (b == 0xF4) hi = 0x8F;      // nothing above U+10FFFF
    } else {
        ok = false;
        return 1;
    }
    for (std::size_t k = 1; k < len; ++k) {
        if (i + k >= s.size()) {
            ok = false;
            return k;
        }
        const auto c = static_cast<unsigned char>(s[i + k]);
        // Only the second byte has a narrowed range: E0 80 fails here at k = 1, so E0 alone is the
        // bad prefix.
        const bool in_range = k == 1 ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF);
        if (!in_range) {
            ok = false;
            return k;
        }
    }
    return len;
}

} // namespace

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        bool ok = true;
        i += sequence_at(bytes, i, ok);
        if (!ok) return false;
    }
    return true;
}

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t valid_from = 0, i = 0;
    while (i < bytes.size()) {
        bool ok = true;
        const std::size_t len = sequence_at(bytes, i, ok);
        if (!ok) {
            // Copies the good stretch before the bad bytes, then one U+FFFD for the whole prefix:
            // "a", E2 82, "b" becomes "a", U+FFFD, "b".
            out.append(bytes.substr(valid_from, i - valid_from));
            out.append("\xEF\xBF\xBD");
            valid_from = i + len;
        }
        i += len;
    }
    out.append(bytes.substr(valid_from));
    return out;
}

} // namespace vm
