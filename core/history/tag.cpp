/*
 * Lists, creates, checks out and deletes tags by running git. list_tags asks for one tab-separated
 * line per tag, newest first, and parse_tags cuts those lines in the same field order; the writing
 * calls take the tag's name.
 */
#include "core/history/tag.hpp"

#include "core/git/text.hpp"
#include "core/history/branch.hpp"
#include "core/history/output.hpp"

namespace vm {

Json Tag::to_json() const { return Json{{"name", name}, {"oid", oid}, {"subject", subject}}; }

std::vector<Tag> parse_tags(std::string_view out) {
    std::vector<Tag> tags;
    for (auto line : non_blank_lines(out)) {
        auto f = split(line, '\t');
        // Name and hash are required; a line without a third field still counts and gets an empty
        // subject.
        if (f.size() < 2) continue;
        tags.push_back({std::string(f[0]), std::string(f[1]), f.size() > 2 ? std::string(f[2]) : std::string()});
    }
    return tags;
}

Result<std::vector<Tag>> list_tags(Runner& git, const std::string& repo) {
    auto out = git.git_stdout(repo,
                              {"for-each-ref", "--sort=-creatordate",
                               "--format=%(refname:short)%09%(objectname:short)%09%(subject)", "refs/tags"},
                              RunMode::ReadOnly);
    if (!out) return fail(out.error());
    return parse_tags(*out);
}

Status create_tag(Runner& git, const std::string& repo, const std::string& name, const std::optional<std::string>& at) {
    Argv args{"tag", "--end-of-options", name};
    // Without a target git tags HEAD; an empty string is treated the same way, as git would not
    // accept an empty argument for HEAD.
    if (at && !at->empty()) args.push_back(*at);
    return run_writing(git, repo, args);
}

Status checkout_tag(Runner& git, const std::string& repo, const std::string& name) {
    return checkout_detached(git, repo, "tag", name);
}

Status delete_tag(Runner& git, const std::string& repo, const std::string& name) {
    return run_writing(git, repo, {"tag", "-d", "--end-of-options", name});
}

} // namespace vm
