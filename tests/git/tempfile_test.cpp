/*
 * Checks TempFile on the real file system: bytes are kept exactly, only the owner may read or
 * write, and the file survives a move but not its last owner.
 */
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/git/tempfile.hpp"

using namespace vm;

TEST(TempFileTest, HoldsTheContentsPrivatelyAndIsRemovedWithTheObject) {
    std::filesystem::path where;
    {
        auto f = TempFile::create("vm-patch-", std::string("line\n\0bin", 9));
        ASSERT_TRUE(f);
        auto moved = std::move(*f);
        where = moved.path();
        std::ifstream in(where, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        EXPECT_EQ(s.str(), std::string("line\n\0bin", 9));
        struct stat st{};
        ASSERT_EQ(::stat(where.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_TRUE(where.filename().string().starts_with("vm-patch-"));
    }
    EXPECT_FALSE(std::filesystem::exists(where));
}

TEST(TempFileTest, UnwritableFolderIsAParseError) {
    ::setenv("TMPDIR", "/nonexistent/vm-tmp", 1);
    auto f = TempFile::create("vm-", "x");
    ::unsetenv("TMPDIR");
    // TMPDIR is already unset here, because a failing ASSERT returns at once and would leave the
    // bad folder to later tests.
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().kind, ErrorKind::Parse);
}
