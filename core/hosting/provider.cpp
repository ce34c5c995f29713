/*
 * Works out from the origin remote's address which hosting service a repository uses and where its
 * pull requests are listed. repo_provider gets the address from git; detect_provider splits it
 * into host and path, names the service by its host and builds the web address from the parts.
 * Nothing is asked over the network.
 */
#include "core/hosting/provider.hpp"

#include <cstdlib>

#include "core/git/text.hpp"

namespace vm {

namespace {

struct HostAndPath {
    // Both are views into the address given to split_address, which must outlive them.
    std::string_view host, path;
};

std::string_view without_port(std::string_view host) { return host.substr(0, host.find(':')); }

HostAndPath split_address(std::string_view a) {
    if (auto scheme = a.find("://"); scheme != std::string_view::npos) {
        auto rest = a.substr(scheme + 3);
        if (auto at = rest.find('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
        auto slash = rest.find('/');
        // The port goes with or without a path: "ssh://host:22" still names host.
        if (slash == std::string_view::npos) return {without_port(rest), {}};
        return {without_port(rest.substr(0, slash)), rest.substr(slash + 1)};
    }
    // The short form without a scheme: "git@host:octo/app.git" gives host "host" and path
    // "octo/app.git".
    auto colon = a.find(':');
    // An address with no colon, such as a plain folder path, leaves host and path empty, so no
    // pr_url is built.
    if (colon == std::string_view::npos) return {};
    auto host = a.substr(0, colon);
    if (auto at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
    return {host, a.substr(colon + 1)};
}

std::string_view clean_path(std::string_view p) {
    while (p.ends_with(".git")) p.remove_suffix(4);
    while (p.starts_with('/')) p.remove_prefix(1);
    while (p.ends_with('/')) p.remove_suffix(1);
    return p;
}

std::string provider_of(std::string_view host, std::string_view github) {
    const std::string lower = ascii_lower(host);
    // The GitHub host must match in full and is tested first; the other services match on a part
    // of the name, which also covers self-hosted servers.
    if (lower == ascii_lower(github)) return "github";
    if (lower.find("gitlab") != std::string::npos) return "gitlab";
    if (lower.find("bitbucket") != std::string::npos) return "bitbucket";
    return "other";
}

std::string_view pulls_suffix(std::string_view provider) {
    if (provider == "github") return "/pulls";
    if (provider == "gitlab") return "/-/merge_requests";
    if (provider == "bitbucket") return "/pull-requests";
    // For any other service pr_url then ends at the repository's own path.
    return "";
}

} // namespace

Json Provider::to_json() const {
    return Json{{"provider", provider}, {"host", host}, {"owner", owner}, {"pr_url", pr_url ? Json(*pr_url) : Json(nullptr)}};
}

std::string github_host() {
    const char* host = std::getenv("VELLUMORA_GITHUB_HOST");
    // A variable that is set but empty counts as unset.
    return host && *host ? host : "github.com";
}

Provider detect_provider(std::string_view address, std::string_view github) {
    if (address.empty()) return {"none", {}, {}, std::nullopt};
    const auto [host, raw_path] = split_address(address);
    const auto path = clean_path(raw_path);
    // From path "octo/app" the owner is "octo"; without a slash it is the whole path.
    Provider p{provider_of(host, github), std::string(host), std::string(path.substr(0, path.find('/'))), std::nullopt};
    if (!host.empty() && !path.empty())
        p.pr_url = "https://" + p.host + "/" + std::string(path) + std::string(pulls_suffix(p.provider));
    return p;
}

Provider repo_provider(Runner& git, const std::string& repo) {
    auto out = git.run_git(repo, {"remote", "get-url", "origin"}, RunMode::ReadOnly);
    // A failed run and blank output both end as provider "none".
    if (!out) return detect_provider({}, {});
    return detect_provider(trim(out->out), github_host());
}

} // namespace vm
