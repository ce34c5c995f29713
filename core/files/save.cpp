// Saving a file: the content goes to a sibling temporary file that is then renamed over the target,
// so a reader sees the old or the new content, never a part, and a failed save leaves the target as
// it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/files/file_ops.hpp"
#include "core/files/support.hpp"
#include "core/git/guard.hpp"

namespace vm {

namespace fs = std::filesystem;

namespace {

Status write_all(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(files::system_failure(errno));
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::fsync(fd) != 0) return fail(files::system_failure(errno));
    return {};
}

// Writes `content` to a fresh file at `tmp`. A stale file or a planted link at that name is removed
// first; the exclusive, non-following creation then guarantees the bytes land in a new file right
// there and nowhere else.
Status write_temp(const fs::path& tmp, std::string_view content, const struct stat* keep_mode_of) {
    ::unlink(tmp.c_str());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return fail(files::system_failure(errno));
    if (keep_mode_of) (void)::fchmod(fd, keep_mode_of->st_mode & 07777); // a failure only loses the bits
    Status written = write_all(fd, content);
    if (::close(fd) != 0 && written) written = fail(files::system_failure(errno));
    if (!written) ::unlink(tmp.c_str());
    return written;
}

} // namespace

fs::path save_temp_path(const fs::path& target) {
    fs::path tmp = target;
    tmp += target.filename().has_extension() ? ".vellumora-tmp" : "..vellumora-tmp";
    return tmp;
}

Status write_file(Runner& git, const std::string& repo, std::string_view rel, std::string_view content) {
    if (content.size() > kMaxSaveBytes) return fail(GitError::parse("file is too large to save"));
    auto target = writable_worktree_path(git, repo, rel);
    if (!target) return fail(target.error());

    struct stat existing {};
    const bool exists = ::stat(target->c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return fail(GitError::parse("that path is a folder"));

    const fs::path tmp = save_temp_path(*target);
    if (auto written = write_temp(tmp, content, exists ? &existing : nullptr); !written) return written;
    if (::rename(tmp.c_str(), target->c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return fail(files::system_failure(err));
    }
    return {};
}

} // namespace vm
