/*
 * Turns the captured output of a failed git run into an error for the interface. classify lowers
 * both streams into one text and tests it against groups of failure phrases in a fixed order; the
 * first group that matches decides the kind. Git's words quoted in the detail keep their original
 * case. message then wraps the detail in the wording of its kind, and to_json pairs that with the
 * kind's name. Nothing here keeps state between calls.
 */
#include "core/git/error.hpp"

#include <initializer_list>

#include "core/git/platform.hpp"
#include "core/git/text.hpp"

namespace vm {

namespace {

constexpr std::string_view kConflictLead =
    "This stopped at a conflict. Resolve the conflicted files, then continue the operation.";

bool contains_any(std::string_view haystack, std::initializer_list<std::string_view> needles) {
    for (auto n : needles)
        if (haystack.find(n) != std::string_view::npos) return true;
    return false;
}

// The advice is joined on directly, so it has to bring its own leading blank line. Git's own words
// come last and are left out when the run printed nothing.
std::string toolchain_detail(std::string_view text, std::string_view advice, const std::string& why) {
    std::string d(text);
    d += advice;
    if (!why.empty()) d += "\n\n" + why;
    return d;
}

// The distinct "CONFLICT (...)" lines of both streams, trimmed, in first-seen order.
std::string conflict_detail(std::string_view out, std::string_view err, const std::string& why) {
    // These are views into out and err, so both streams must stay alive until the text is built.
    std::vector<std::string_view> kept;
    for (auto stream : {out, err}) {
        for (auto line : split(stream, '\n')) {
            line = trim(line);
            // Only the test is lowered; the line is kept as git wrote it. Trimming comes first so
            // that indentation cannot hide the prefix or make two equal lines look different.
            if (!ascii_lower(line).starts_with("conflict (")) continue;
            bool seen = false;
            for (auto k : kept) seen = seen || k == line;
            if (!seen) kept.push_back(line);
        }
    }
    std::string d(kConflictLead);
    if (!kept.empty()) {
        d += "\n\n";
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (i) d += '\n';
            d += kept[i];
        }
    } else if (!why.empty()) {
        // Reached when another phrase, such as "needs merge", chose this kind and there is no
        // CONFLICT line to list.
        d += "\n\n" + why;
    }
    return d;
}

} // namespace

std::string_view kind_name(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::Auth: return "auth";
    case ErrorKind::NoUpstream: return "no_upstream";
    case ErrorKind::NotFastForward: return "not_fast_forward";
    case ErrorKind::Conflict: return "conflict";
    case ErrorKind::NotARepo: return "not_a_repo";
    case ErrorKind::Git: return "git";
    case ErrorKind::Toolchain: return "toolchain";
    case ErrorKind::Spawn: return "spawn";
    case ErrorKind::Timeout: return "timeout";
    case ErrorKind::Parse: return "parse";
    case ErrorKind::Cancelled: return "cancelled";
    }
    // Reached only by a value outside the enumeration. Without a default case above, a compiler
    // can warn when a new kind has no name.
    return "git";
}

std::string GitError::message() const {
    switch (kind) {
    case ErrorKind::Auth:
        return "Authentication failed. Vellumora relies on your system git credential helper and SSH agent "
               "\u2014 no prompt is possible inside the app.\n\n" + detail;
    case ErrorKind::NoUpstream: return "This branch has no upstream configured.\n\n" + detail;
    case ErrorKind::NotFastForward:
        return "The remote has changes you don't have locally; a fast-forward isn't possible. Fetch and "
               "integrate them first.\n\n" + detail;
    case ErrorKind::NotARepo: return "Not a git repository: " + detail;
    case ErrorKind::Spawn: return "Could not run git: " + detail;
    // Built from what and seconds, as detail is empty for this kind: "git" and 30 give "git timed
    // out after 30 seconds."
    case ErrorKind::Timeout: return what + " timed out after " + std::to_string(seconds) + " seconds.";
    case ErrorKind::Parse: return "Could not parse git output: " + detail;
    case ErrorKind::Cancelled: return "Cancelled";
    case ErrorKind::Conflict:
    case ErrorKind::Git:
    case ErrorKind::Toolchain: return detail;
    }
    return detail;
}

Json GitError::to_json() const {
    Json j;
    j["kind"] = std::string(kind_name(kind));
    j["message"] = message();
    return j;
}

std::string reason(std::string_view out, std::string_view err) {
    auto e = trim(err);
    return std::string(e.empty() ? trim(out) : e);
}

GitError classify(std::string_view out, std::string_view err, int /*code*/, Platform platform) {
    const ToolchainTexts& toolchain = toolchain_texts(platform);
    std::string text = ascii_lower(err);
    // The line break keeps a phrase from matching across the end of stderr and the start of
    // stdout. Stdout counts too, because git writes its CONFLICT lines there.
    text += '\n';
    text += ascii_lower(out);
    const std::string why = reason(out, err);
    auto has = [&](std::initializer_list<std::string_view> needles) { return contains_any(text, needles); };

    // Phrases must be written in lower case to match the lowered text. Order decides when two
    // groups match: output with both "authentication failed" and "not a git repository" becomes
    // Auth.
    if (has({"you have not agreed to the xcode license", "agree to the xcode and apple sdks license"}))
        return GitError::of(ErrorKind::Toolchain, toolchain_detail(toolchain.licence, toolchain.advice, why));
    // The name xcode-select alone proves nothing, so it counts only together with "error:".
    if (has({"invalid active developer path", "unable to find utility"}) || (has({"xcode-select"}) && has({"error:"})))
        return GitError::of(ErrorKind::Toolchain, toolchain_detail(toolchain.developer_tools, toolchain.advice, why));
    if (has({"could not read username", "could not read password", "authentication failed",
             "permission denied (publickey)", "terminal prompts disabled", "host key verification failed",
             "fatal: authentication", "remote: invalid username or password",
             "support for password authentication was removed"}))
        return GitError::of(ErrorKind::Auth, why);
    if (has({"no upstream", "no tracking information", "there is no tracking"}))
        return GitError::of(ErrorKind::NoUpstream, why);
    if (has({"not a fast-forward", "non-fast-forward", "not possible to fast-forward",
             "diverging branches can't be fast-forwarded"}))
        return GitError::of(ErrorKind::NotFastForward, why);
    // why holds only stderr when that is not blank, so the conflict lines are collected from both
    // streams instead.
    if (has({"conflict (", "automatic merge failed", "fix conflicts and then commit", "needs merge",
             "you must edit all merge conflicts", "resolve all conflicts manually"}))
        return GitError::of(ErrorKind::Conflict, conflict_detail(out, err, why));
    if (has({"not a git repository"})) return GitError::of(ErrorKind::NotARepo, why);
    return GitError::git(why);
}

} // namespace vm
