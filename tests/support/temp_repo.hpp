#pragma once
// Temporary folders and real git repositories for integration tests. Everything is removed when
// the object goes out of scope. Git runs through ProcessRunner with the user's and the system's
// git configuration switched off, so results do not depend on the machine.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "core/git/runner.hpp"

namespace vm::test {

namespace fs = std::filesystem;

// Leaves out the user's ~/.gitconfig and /etc/gitconfig for every git run of the test process.
inline void isolate_git_config() {
    ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
}

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "vm-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root_ = fs::canonical(pattern);
    }
    ~TempDir() {
        std::error_code ec;
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return root_; }
    std::string str() const { return root_.string(); }
    fs::path operator/(const fs::path& rel) const { return root_ / rel; }

    // Writes a file below the folder, creating its parent folders.
    void write(const fs::path& rel, const std::string& content) const {
        auto p = root_ / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }
    std::string read(const fs::path& rel) const {
        std::ifstream in(root_ / rel, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    fs::path root_;
};

// Runs real git in a folder; a failure throws with git's message.
inline std::string run_git_in(const std::string& dir, const Argv& args) {
    ProcessRunner git;
    auto r = git.git_stdout(dir, args, RunMode::Writing);
    if (!r) throw std::runtime_error(r.error().message());
    return *r;
}

// A fresh repository on branch main with a committer identity, or a bare one (a stand-in remote).
class TempRepo : public TempDir {
public:
    enum class Kind { Worktree, Bare };
    explicit TempRepo(Kind kind = Kind::Worktree) {
        isolate_git_config();
        if (kind == Kind::Bare)
            git({"init", "-q", "--bare", "-b", "main"});
        else
            git({"init", "-q", "-b", "main"});
        git({"config", "user.name", "Test User"});
        git({"config", "user.email", "test@example.com"});
        git({"config", "commit.gpgsign", "false"});
    }

    std::string git(const Argv& args) const { return run_git_in(str(), args); }

    // Writes a file and commits everything under the given message; returns the new commit's hash.
    std::string commit_file(const fs::path& rel, const std::string& content, const std::string& message) const {
        write(rel, content);
        git({"add", "-A"});
        git({"commit", "-q", "-m", message});
        auto head = git({"rev-parse", "HEAD"});
        return head.substr(0, head.find('\n'));
    }
};

} // namespace vm::test
