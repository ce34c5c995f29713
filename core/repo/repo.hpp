#pragma once
// Registration of a repository: an existing worktree, a clone, or a new repository.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/git/runner.hpp"
#include "core/git/trust.hpp"

namespace vm {

struct Repo {
    std::string id;            // lower-case hex hash of the worktree root, stable across runs
    std::string path;          // the worktree root as git prints it
    std::string display_name;  // last segment of the root
    Json to_json() const;
};

// The settings of the repository's own config that run programs: until the user trusts the
// repository, every run switches them off (ProcessRunner).
Result<std::vector<ProgramSetting>> repo_program_settings(Runner& git, const std::string& repo);

Result<Repo> add_repo(Runner& git, const std::string& path);
Result<Repo> clone_repo(Runner& git, const std::string& url, const std::string& dest_parent);
Result<Repo> init_repo(Runner& git, const std::string& path);

// Pieces of the above, exposed for their tests.
std::string repo_id(std::string_view root);
std::string repo_display_name(std::string_view root);
std::string clone_folder_name(std::string_view url);
std::uint64_t siphash(int c_rounds, int d_rounds, std::uint64_t k0, std::uint64_t k1, std::string_view data);

} // namespace vm
