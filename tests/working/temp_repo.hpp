/*
 * Creates a uniquely named folder, optionally initialises it as a git repository, and deletes it
 * when the object goes out of scope. Git commands run through one runner inside that folder, while
 * file helpers take paths relative to it. Failed git commands surface as exceptions.
 */
#pragma once
// A throw-away git repository in the system temporary folder, driven by the real git.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "core/git/runner.hpp"

namespace vm::test {

class TempRepo {
public:
    enum class Kind { Worktree, Bare, EmptyFolder };

    explicit TempRepo(Kind kind = Kind::Worktree) {
        // mkdtemp overwrites the X characters in place, so the template must be a writable string.
        std::string tmpl = (std::filesystem::temp_directory_path() / "vm-working-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        // Resolves symbolic links in the temporary path, so it can match the resolved paths git
        // prints.
        path_ = std::filesystem::canonical(tmpl).string();
        if (kind == Kind::EmptyFolder) return;
        if (kind == Kind::Bare) {
            git({"init", "-q", "--bare", "-b", "main"});
            return;
        }
        git({"init", "-q", "-b", "main"});
        // Identity and signing are set per repository, so commits do not depend on the user's
        // global git settings.
        git({"config", "user.name", "Test User"});
        git({"config", "user.email", "test@example.com"});
        git({"config", "commit.gpgsign", "false"});
    }
    ~TempRepo() {
        std::error_code ec;
        // The error_code overload reports failure without throwing a filesystem error out of the
        // destructor.
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the same folder a second time, while the other object still used it.
    TempRepo(const TempRepo&) = delete;
    TempRepo& operator=(const TempRepo&) = delete;

    const std::string& path() const { return path_; }
    std::filesystem::path file(const std::string& rel) const { return std::filesystem::path(path_) / rel; }

    // Runs git in the repository; a failure ends the test.
    std::string git(const Argv& args) {
        auto out = runner_.run_git_checked(path_, args, RunMode::Writing);
        if (!out) throw std::runtime_error("git failed: " + out.error().message());
        return out->out;
    }

    void write(const std::string& rel, const std::string& content) {
        std::filesystem::create_directories(file(rel).parent_path());
        std::ofstream(file(rel), std::ios::binary) << content;
    }
    std::string read(const std::string& rel) const {
        std::ifstream in(file(rel), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool exists(const std::string& rel) const {
        std::error_code ec;
        // symlink_status does not follow links, so a dangling symbolic link still counts as
        // existing.
        return std::filesystem::exists(std::filesystem::symlink_status(file(rel), ec));
    }
    void commit_all(const std::string& message) {
        // The -A also stages deletions and untracked files. With nothing to commit, git exits with
        // an error.
        git({"add", "-A"});
        git({"commit", "-q", "-m", message});
    }

private:
    std::string path_;
    ProcessRunner runner_;
};

} // namespace vm::test
