/*
 * Finds out which accounts gh is logged in with and switches between them. gh_accounts runs the
 * status command and hands both output streams to parse_auth_status, which walks the lines and
 * remembers the login last seen, so that a later "Active account" line can be tied to it.
 * gh_switch returns no list, so a caller that needs the new state runs gh_accounts again.
 */
#include "core/hosting/accounts.hpp"

#include <algorithm>

#include "core/git/platform.hpp"
#include "core/git/text.hpp"
#include "core/hosting/gh.hpp"

namespace vm {

namespace {

// The login after "account " on a line such as "✓ Logged in to github.com account octocat (keyring)".
std::string_view account_login(std::string_view line) {
    // The 8 is the length of "account ", which the line must contain: parse_auth_status checks
    // that before it calls.
    auto rest = line.substr(line.find("account ") + 8);
    while (!rest.empty() && is_space(rest.front())) rest.remove_prefix(1);
    std::size_t end = 0;
    while (end < rest.size() && !is_space(rest[end])) ++end;
    return rest.substr(0, end);
}

bool marks_active(std::string_view line) {
    const std::string lower = ascii_lower(line);
    // Both parts are needed, since a line can also read "Active account: false".
    return lower.find("active account:") != std::string::npos && lower.find("true") != std::string::npos;
}

} // namespace

Json GhAccount::to_json() const { return Json{{"user", user}, {"active", active}}; }

Json GhInfo::to_json() const {
    Json list = Json::array();
    for (const auto& a : accounts) list.push_back(a.to_json());
    return Json{{"installed", installed}, {"accounts", std::move(list)}};
}

std::vector<GhAccount> parse_auth_status(std::string_view text) {
    std::vector<GhAccount> accounts;
    std::size_t current = std::string::npos;
    for (auto raw : split(text, '\n')) {
        const auto line = trim(raw);
        // "Active account: true" does not match here, because a colon follows the word, so it
        // reaches the branch below.
        if (line.find("account ") != std::string_view::npos) {
            const auto user = account_login(line);
            if (user.empty()) continue;
            // A login seen before (signed in on another host) becomes current again, so the
            // "Active account" line below it marks that login, not the one listed last.
            auto seen = std::ranges::find(accounts, user, &GhAccount::user);
            // An index stays valid when push_back moves the elements. For a new login it is the
            // old size: with one account stored, current becomes 1, where the next line puts the
            // new entry.
            current = static_cast<std::size_t>(seen - accounts.begin());
            if (seen == accounts.end()) accounts.push_back({std::string(user), false});
        } else if (marks_active(line) && current != std::string::npos) {
            accounts[current].active = true;
        }
    }
    return accounts;
}

Result<GhInfo> gh_accounts(Runner& gh) {
    const auto run = gh.run_gh({}, {"auth", "status"});
    if (!run) {
        switch (run.error().kind) {
        // A missing program is a normal answer here, not an error; gh_switch treats the same case
        // as a failure.
        case SysError::Kind::NotFound: return GhInfo{false, {}};
        case SysError::Kind::TimedOut: return fail(GitError::timeout("gh auth status", kGhSeconds));
        case SysError::Kind::Cancelled: return fail(GitError::cancelled());
        case SysError::Kind::Other: break;
        }
        return fail(GitError::spawn(run.error().text));
    }
    // gh reports "not logged in" with a failing status; the text is what counts.
    return GhInfo{true, parse_auth_status(lossy_utf8(run->out) + "\n" + lossy_utf8(run->err))};
}

Status gh_switch(Runner& gh, const std::string& user) {
    // The name is glued to its option, so one that starts with "-" stays a value.
    const auto run = gh.run_gh({}, {"auth", "switch", "--user=" + user});
    if (!run) {
        switch (run.error().kind) {
        case SysError::Kind::NotFound: return fail(GitError::spawn(std::string(gh_not_found_text())));
        case SysError::Kind::TimedOut: return fail(GitError::timeout("gh auth switch", kGhSeconds));
        case SysError::Kind::Cancelled: return fail(GitError::cancelled());
        case SysError::Kind::Other: break;
        }
        return fail(GitError::spawn(run.error().text));
    }
    if (run->code == 0) return {};
    const std::string err(trim(lossy_utf8(run->err)));
    return fail(GitError::git(err.empty() ? "gh auth switch failed" : err));
}

} // namespace vm
