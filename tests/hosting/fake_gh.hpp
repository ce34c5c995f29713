#pragma once
// The fake `gh` of tests/fixtures/hosting, found through the login-shell PATH: a fake login shell
// answers the PATH probe with a folder that holds links to the fake gh and the real git.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/git/runner.hpp"

namespace vm::test {

namespace fs = std::filesystem;

// One recorded run of the fake gh.
struct GhCall {
    Argv argv;
    std::string cwd;
    std::string stdin_path;
    std::map<std::string, std::optional<std::string>> env;
};

fs::path hosting_fixture(const std::string& name);

// Set up once per test process, before any child runs.
struct FakeGh {
    static const fs::path& bin();   // the whole login PATH
    static const fs::path& repo();  // a folder the pull-request commands run in
    static std::vector<GhCall> calls();
    static void clear();
};

// Sets (or unsets, with nullopt) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// gh answers with this standard error and exit status for one scope.
struct GhFails {
    GhFails(int status, const std::string& err) : exit_("FAKE_GH_EXIT", std::to_string(status)), err_("FAKE_GH_STDERR", err) {}
    ScopedEnv exit_, err_;
};

// No gh on the login PATH for one scope.
class GhMissing {
public:
    GhMissing();
    ~GhMissing();
    GhMissing(const GhMissing&) = delete;
    GhMissing& operator=(const GhMissing&) = delete;
};

} // namespace vm::test
