/*
 * Runs git for the history commands and reduces its output to the text a user should see.
 * run_shown and run_writing build on run_shown_unchecked, so their errors are classified from
 * cleaned text as well. The cleaning works line by line: overwritten progress goes first, then
 * escape sequences and control characters.
 */
#include "core/history/output.hpp"

#include "core/git/text.hpp"

namespace vm {

namespace {

// Length of the escape sequence starting at s[0] == ESC: CSI (ESC [ params final), OSC (ESC ]
// ... BEL or ESC \), or ESC plus one character.
std::size_t escape_length(std::string_view s) {
    // An unfinished sequence is swallowed up to the end of the line. The result is at least 1 for
    // text that starts with ESC, so the caller's loop moves on.
    if (s.size() < 2) return s.size();
    if (s[1] == '[') {
        std::size_t i = 2;
        while (i < s.size() && !(s[i] >= 0x40 && s[i] <= 0x7e)) ++i;
        // For ESC [ K the scan stops at K, index 2, and the length is 3.
        return i < s.size() ? i + 1 : s.size();
    }
    if (s[1] == ']') {
        for (std::size_t i = 2; i < s.size(); ++i) {
            if (s[i] == '\a') return i + 1;
            if (s[i] == 0x1b && i + 1 < s.size() && s[i + 1] == '\\') return i + 2;
        }
        return s.size();
    }
    return 2;
}

void append_visible_line(std::string& out, std::string_view line) {
    // The carriage return of a CRLF ending goes first; left in place, it would make the next step
    // cut the entire line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (auto cr = line.rfind('\r'); cr != std::string_view::npos) line.remove_prefix(cr + 1);
    for (std::size_t i = 0; i < line.size();) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == 0x1b) {
            i += escape_length(line.substr(i));
        } else {
            // c is unsigned, so UTF-8 bytes from 0x80 up are kept.
            if (c >= 0x20 || c == '\t') out.push_back(line[i]);
            ++i;
        }
    }
}

std::string first_line(std::string_view s) {
    s = trim(s);
    auto nl = s.find('\n');
    // Without a newline nl is npos and substr takes the whole text.
    auto line = s.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return std::string(line);
}

} // namespace

std::string terminal_text(std::string_view s) {
    if (s.find_first_of("\r\x1b") == std::string_view::npos) return std::string(s);
    std::string out;
    out.reserve(s.size());
    bool first = true;
    for (auto line : split(s, '\n')) {
        if (!first) out.push_back('\n');
        first = false;
        append_visible_line(out, line);
    }
    return out;
}

Result<GitOutput> run_shown_unchecked(Runner& git, const std::string& repo, const Argv& args, RunMode mode) {
    auto run = git.run_git(repo, args, mode);
    if (!run) return run;
    return GitOutput{terminal_text(run->out), terminal_text(run->err), run->code};
}

Result<GitOutput> run_shown(Runner& git, const std::string& repo, const Argv& args, RunMode mode) {
    auto run = run_shown_unchecked(git, repo, args, mode);
    // When git could not be run at all there is no exit code to judge, and that error is returned
    // as it is.
    if (run && run->code != 0) return fail(classify(run->out, run->err, run->code));
    return run;
}

Status run_writing(Runner& git, const std::string& repo, const Argv& args) {
    auto run = run_shown(git, repo, args, RunMode::Writing);
    if (!run) return fail(run.error());
    return {};
}

std::string first_output_line(const GitOutput& o) {
    if (!trim(o.out).empty()) return first_line(o.out);
    return first_line(o.err);
}

std::string reply_text(const GitOutput& o) {
    auto out = trim(o.out);
    return std::string(out.empty() ? trim(o.err) : out);
}

Status refuse_option_like(std::string_view what, std::string_view value) {
    if (!value.starts_with('-')) return {};
    return fail(GitError::parse(std::string("a ") + std::string(what) + " must not begin with \"-\": " +
                                std::string(value)));
}

} // namespace vm
