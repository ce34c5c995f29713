#pragma once
// The hosting provider of a repository, read from its "origin" remote.
#include <optional>
#include <string>
#include <string_view>

#include "core/git/runner.hpp"
#include "core/json.hpp"

namespace vm {

struct Provider {
    std::string provider;               // "github", "gitlab", "bitbucket", "other" or "none"
    std::string host;                   // as written in the address
    std::string owner;                  // first segment of the repository path
    std::optional<std::string> pr_url;  // the provider's pull-request page
    Json to_json() const;
};

// The public GitHub host: VELLUMORA_GITHUB_HOST when set, else "github.com".
std::string github_host();

// Provider of an origin address (scp-like or URL); an empty address gives "none".
Provider detect_provider(std::string_view address, std::string_view github);

// Never fails: any problem reading the origin gives "none".
Provider repo_provider(Runner& git, const std::string& repo);

} // namespace vm
