#pragma once
// The one error type of every failing core command: a kind the interface can branch on and a
// message written for the user.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/git/platform.hpp"
#include "core/json.hpp"

namespace vm {

enum class ErrorKind { Auth, NoUpstream, NotFastForward, Conflict, NotARepo, Git, Toolchain, Spawn, Timeout, Parse, Cancelled };

struct GitError {
    ErrorKind kind = ErrorKind::Git;
    std::string detail;        // every kind but Timeout
    std::string what;          // Timeout only: the program ("git", "gh")
    std::uint64_t seconds = 0; // Timeout only

    static GitError of(ErrorKind kind, std::string detail) { return {kind, std::move(detail), {}, 0}; }
    static GitError git(std::string detail) { return of(ErrorKind::Git, std::move(detail)); }
    static GitError parse(std::string detail) { return of(ErrorKind::Parse, std::move(detail)); }
    static GitError spawn(std::string detail) { return of(ErrorKind::Spawn, std::move(detail)); }
    // The user ended the run (its whole process group) before it finished.
    static GitError cancelled() { return of(ErrorKind::Cancelled, {}); }
    static GitError timeout(std::string what, std::uint64_t seconds) { return {ErrorKind::Timeout, {}, std::move(what), seconds}; }

    std::string message() const;   // the kind's message format applied to what it holds
    Json to_json() const;          // {"kind": ..., "message": ...}
};

std::string_view kind_name(ErrorKind kind); // "auth", "no_upstream", ...

template <class T>
using Result = std::expected<T, GitError>;
using Status = Result<void>;

inline std::unexpected<GitError> fail(GitError e) { return std::unexpected(std::move(e)); }

// stderr trimmed if not empty, otherwise stdout trimmed.
std::string reason(std::string_view out, std::string_view err);
// Turns a failed git run into its error by recognising git's failure texts.
GitError classify(std::string_view out, std::string_view err, int code, Platform platform = kPlatform);

} // namespace vm
