#include "core/git/tempfile.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vm {

namespace fs = std::filesystem;

Result<TempFile> TempFile::create(std::string_view prefix, std::string_view contents) {
    std::error_code ec;
    auto dir = fs::temp_directory_path(ec);
    if (ec) return fail(GitError::parse(ec.message()));
    std::string name = (dir / (std::string(prefix) + "XXXXXX")).string();
    int fd = ::mkostemp(name.data(), O_CLOEXEC); // mode 0600
    if (fd < 0) return fail(GitError::parse(std::strerror(errno)));
    TempFile file{fs::path(name)}; // removed again if the write fails
    while (!contents.empty()) {
        ssize_t n = ::write(fd, contents.data(), contents.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            return fail(GitError::parse(std::strerror(e)));
        }
        contents.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::close(fd) != 0) return fail(GitError::parse(std::strerror(errno)));
    return file;
}

TempFile::TempFile(TempFile&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }

TempFile::~TempFile() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove(path_, ec);
}

} // namespace vm
