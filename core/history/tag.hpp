/*
 * Declares the Tag record and the git calls on tags, which report failure through Result or
 * Status.
 */
#pragma once
// Tags: listing, creating, checking out and deleting.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/git/runner.hpp"
#include "core/json.hpp"

namespace vm {

struct Tag {
    std::string name;
    // Short hash of the object the ref points to: for an annotated tag that is the tag object, not
    // the commit.
    std::string oid;
    std::string subject;
    Json to_json() const;
};

std::vector<Tag> parse_tags(std::string_view out);

Result<std::vector<Tag>> list_tags(Runner& git, const std::string& repo);
Status create_tag(Runner& git, const std::string& repo, const std::string& name, const std::optional<std::string>& at);
Status checkout_tag(Runner& git, const std::string& repo, const std::string& name);
Status delete_tag(Runner& git, const std::string& repo, const std::string& name);

} // namespace vm
