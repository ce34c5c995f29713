/*
 * Prepares the fake gh that the hosting tests run and reads back what it was asked. One temporary
 * folder, shared by the whole process, holds links to the fake gh and the real git, a repository
 * folder and the call log. A global test environment fills it and finishes the PATH probe before
 * the first test. The scoped objects change a variable or the gh link and put it back when
 * destroyed.
 */
#include "tests/hosting/fake_gh.hpp"

#include <stdlib.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/json.hpp"
#include "tests/support/temp_repo.hpp"

namespace vm::test {

namespace {

std::optional<std::string> getenv_opt(const std::string& name) {
    const char* v = ::getenv(name.c_str());
    return v ? std::optional<std::string>(v) : std::nullopt;
}

// No value removes the variable, which differs from setting it to an empty string; restoring an
// old state needs both.
void set_env(const std::string& name, const std::optional<std::string>& value) {
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
}

// The first executable match wins, as in a shell. Empty entries are skipped, and finding nothing
// throws.
fs::path program_on_path(const std::string& name) {
    std::stringstream path(getenv_opt("PATH").value_or("/usr/bin:/bin"));
    for (std::string dir; std::getline(path, dir, ':');)
        if (!dir.empty() && ::access((fs::path(dir) / name).c_str(), X_OK) == 0) return fs::path(dir) / name;
    throw std::runtime_error(name + " not found on PATH");
}

// Members are initialised in the order declared, so root must stay first: the other paths are
// built from it.
struct Setup {
    TempDir root;
    fs::path bin = root / "bin";
    fs::path repo = root / "repo";
    fs::path log = root / "gh.log";
};

Setup& setup() {
    static Setup s;
    return s;
}

// Runs before every test of the process, so the one PATH probe meets the fake shell.
class FakeGhEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        auto& s = setup();
        fs::create_directories(s.bin);
        fs::create_directories(s.repo);
        // Errors from linking go into ec, so a link that already exists is left in place without a
        // throw.
        std::error_code ec;
        fs::create_symlink(hosting_fixture("gh"), s.bin / "gh", ec);
        fs::create_symlink(program_on_path("git"), s.bin / "git", ec);
        ::setenv("SHELL", hosting_fixture("fake-shell").c_str(), 1);
        ::setenv("FAKE_LOGIN_PATH", s.bin.c_str(), 1);
        ::setenv("FAKE_GH_LOG", s.log.c_str(), 1);
        // Inherited values the gh runner must override.
        for (const char* name : {"GIT_TERMINAL_PROMPT", "GH_PROMPT_DISABLED", "NO_COLOR"}) ::setenv(name, "inherited", 1);
        // Values left over from the caller's shell would change what the tests see.
        for (const char* name : {"FAKE_GH_EXIT", "FAKE_GH_STDERR", "FAKE_GH_OUTPUT", "VELLUMORA_GITHUB_HOST"}) ::unsetenv(name);
        isolate_git_config();
        // Runs never wait for the probe: it answers before the first test runs.
        start_user_path_probe();
        finish_user_path_probe();
    }
};

// Registered during static initialisation, before the tests run. googletest owns the object and
// deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FakeGhEnvironment);

} // namespace

fs::path hosting_fixture(const std::string& name) { return fs::path(VM_SOURCE_DIR) / "tests/fixtures/hosting" / name; }

const fs::path& FakeGh::bin() { return setup().bin; }
const fs::path& FakeGh::repo() { return setup().repo; }

// Returns the calls in the order logged. Without a log file, as after clear(), the list is empty.
std::vector<GhCall> FakeGh::calls() {
    std::vector<GhCall> calls;
    std::ifstream in(setup().log);
    for (std::string line; std::getline(in, line);) {
        const auto j = Json::parse(line);
        GhCall c{j["argv"].get<Argv>(), j["cwd"].get<std::string>(), j["stdin"].get<std::string>(), {}};
        // Null stands for a variable that was not set, as opposed to an empty one.
        for (const auto& [k, v] : j["env"].items())
            c.env[k] = v.is_null() ? std::nullopt : std::optional<std::string>(v.get<std::string>());
        calls.push_back(std::move(c));
    }
    return calls;
}

void FakeGh::clear() {
    std::error_code ec;
    fs::remove(setup().log, ec);
}

// The old value is looked up through name_, because the parameter has been moved from; name_ must
// therefore be declared before old_.
ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)), old_(getenv_opt(name_)) {
    set_env(name_, value);
}
ScopedEnv::~ScopedEnv() { set_env(name_, old_); }

// Removes only the link, not the fixture behind it. Two of these must not be alive at once: the
// second destructor would find the link already there and throw, which ends the program.
GhMissing::GhMissing() { fs::remove(FakeGh::bin() / "gh"); }
GhMissing::~GhMissing() { fs::create_symlink(hosting_fixture("gh"), FakeGh::bin() / "gh"); }

} // namespace vm::test
