/*
 * Gives file tests a throwaway git repository and the helpers to change and inspect it. Setup
 * makes a unique base folder, places the repository and its outside neighbour in it, and
 * configures git there; teardown removes the whole base. The helpers work on paths relative to the
 * repository root, except for the one that reads an absolute path. Git commands go through the
 * same runner that tests can pass to the code under test.
 */
#pragma once
// A real git repository in a fresh temporary folder, with a folder outside it for escape attempts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/git/runner.hpp"

namespace vm::test {

namespace fs = std::filesystem;

class RepoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The template must be a writable array, because mkdtemp replaces the X characters in
        // place.
        char tmpl[] = "/tmp/vm-files-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        base = tmpl;
        root = base / "repo";
        outside = base / "outside";
        fs::create_directories(root);
        fs::create_directories(outside);
        repo = root.string();
        // Naming the branch makes it independent of the machine's default branch setting.
        git({"init", "-q", "-b", "main"});
        git({"config", "user.name", "Test"});
        git({"config", "user.email", "test@example.com"});
        // A signing setting in the user's global configuration would otherwise make commits need a
        // key.
        git({"config", "commit.gpgsign", "false"});
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(base, ec);
    }

    GitOutput git(const Argv& args) {
        auto r = runner.run_git_checked(repo, args, RunMode::Writing);
        // A failed command marks the test as failed but lets it run on with empty output.
        EXPECT_TRUE(r) << (r ? "" : r.error().message());
        return r ? *r : GitOutput{};
    }
    void write(const std::string& rel, const std::string& content) {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel, std::ios::binary) << content;
    }
    std::string read_abs(const fs::path& p) const {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string read(const std::string& rel) const { return read_abs(root / rel); }
    // The link itself is examined, not its target, so a dangling symbolic link counts as present.
    bool has(const std::string& rel) const { return fs::exists(fs::symlink_status(root / rel)); }
    void commit_all(const std::string& message = "snapshot") {
        git({"add", "-A"});
        git({"commit", "-q", "-m", message});
    }
    // Porcelain status lines, e.g. "R  a.txt -> b.txt", joined by line feeds.
    std::string short_status() { return git({"status", "--porcelain=v1", "--untracked-files=all"}).out; }
    std::string index_paths() { return git({"ls-files"}).out; }

    ProcessRunner runner;
    fs::path base, root, outside;
    std::string repo;
};

} // namespace vm::test
