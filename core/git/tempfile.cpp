/*
 * Creates files under fresh, unpredictable names. create_new_file leaves the file open and in
 * place, so closing and removing it fall to the caller. TempFile::create writes the contents,
 * closes the file and returns an owner whose destructor deletes it.
 */
#include "core/git/tempfile.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vm {

namespace fs = std::filesystem;

namespace {

// Ten characters of [a-z0-9] from the kernel's random source: short enough for any name limit.
std::string random_name_part() {
    constexpr std::string_view kChars = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[10];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0) got += static_cast<std::size_t>(n);
    }
    std::string part;
    // Byte 100 gives index 100 % 36 = 28, the character '2'.
    for (unsigned char b : bytes) part += kChars[b % kChars.size()];
    return part;
}

} // namespace

Result<NewFile> create_new_file(const fs::path& dir, std::string_view prefix, std::string_view suffix, mode_t mode) {
    for (int attempt = 0;; ++attempt) {
        fs::path path = dir / (std::string(prefix) + random_name_part() + std::string(suffix));
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) return NewFile{fd, std::move(path)};
        // Only a taken name is worth another try, and the ninth collision gives up; other errors
        // fail at once.
        if (errno != EEXIST || attempt == 8) return fail(GitError::parse(std::strerror(errno)));
    }
}

Result<TempFile> TempFile::create(std::string_view prefix, std::string_view contents) {
    std::error_code ec;
    auto dir = fs::temp_directory_path(ec);
    if (ec) return fail(GitError::parse(ec.message()));
    // mkostemp overwrites the six X in place, so afterwards this string holds the real path.
    std::string name = (dir / (std::string(prefix) + "XXXXXX")).string();
    int fd = ::mkostemp(name.data(), O_CLOEXEC); // mode 0600
    if (fd < 0) return fail(GitError::parse(std::strerror(errno)));
    TempFile file{fs::path(name)}; // removed again if the write fails
    while (!contents.empty()) {
        ssize_t n = ::write(fd, contents.data(), contents.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, because close may change errno.
            const int e = errno;
            ::close(fd);
            return fail(GitError::parse(std::strerror(e)));
        }
        contents.remove_prefix(static_cast<std::size_t>(n));
    }
    // close can still report a failed write; returning here destroys `file`, which removes the
    // incomplete file.
    if (::close(fd) != 0) return fail(GitError::parse(std::strerror(errno)));
    return file;
}

// A moved-from path has no guaranteed value; clearing it keeps the source's destructor from
// deleting the file now owned here.
TempFile::TempFile(TempFile&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }

TempFile::~TempFile() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove(path_, ec);
}

} // namespace vm
