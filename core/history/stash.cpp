/*
 * Runs git's stash commands and turns the listing into Stash values. list_stashes picks the output
 * format that parse_stashes takes apart, so format and parser must change together. The writing
 * calls return only success or failure.
 */
#include "core/history/stash.hpp"

#include "core/git/text.hpp"
#include "core/history/output.hpp"

namespace vm {

Json Stash::to_json() const { return Json{{"id", id}, {"hash", hash}, {"message", message}}; }

std::vector<Stash> parse_stashes(std::string_view out) {
    std::vector<Stash> stashes;
    for (auto entry : split(out, '\0')) {
        // With -z each entry ends in a NUL, so the piece after the last one is blank.
        if (trim(entry).empty()) continue;
        auto f = split(entry, '\x1f');
        if (f.size() < 3) continue;
        stashes.push_back({std::string(f[0]), std::string(f[1]), std::string(f[2])});
    }
    return stashes;
}

Result<std::vector<Stash>> list_stashes(Runner& git, const std::string& repo) {
    // Each \x1f escape ends at the percent sign; a hexadecimal digit in that place would be
    // swallowed into the escape.
    auto out = git.git_stdout(repo, {"stash", "list", "-z", "--format=%gd\x1f%H\x1f%s"},
                              RunMode::ReadOnly);
    if (!out) return fail(out.error());
    return parse_stashes(*out);
}

// The message is the value of -m, so git never reads it as an option.
Status stash_push(Runner& git, const std::string& repo, const std::optional<std::string>& message) {
    if (message && !trim(*message).empty()) return run_writing(git, repo, {"stash", "push", "-m", *message});
    return run_writing(git, repo, {"stash", "push"});
}

// --end-of-options keeps an id that starts with "-" from being read as an option.
Status stash_apply(Runner& git, const std::string& repo, const std::string& id) {
    return run_writing(git, repo, {"stash", "apply", "--end-of-options", id});
}

// Git keeps the stash when applying it ends in conflicts.
Status stash_pop(Runner& git, const std::string& repo, const std::string& id) {
    return run_writing(git, repo, {"stash", "pop", "--end-of-options", id});
}

Status stash_drop(Runner& git, const std::string& repo, const std::string& id) {
    return run_writing(git, repo, {"stash", "drop", "--end-of-options", id});
}

} // namespace vm
