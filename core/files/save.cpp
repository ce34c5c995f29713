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
#include "core/git/paths.hpp"
#include "core/git/tempfile.hpp"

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

// Writes `content` to a new sibling of `target` and returns its path. The short random name fits
// beside a target of any name length, and the exclusive creation never writes through a planted
// link or over a file of the user's.
Result<fs::path> write_temp(const fs::path& target, std::string_view content, const struct stat* keep_mode_of) {
    auto tmp = create_new_file(target.parent_path(), ".", ".vellumora-tmp", 0666);
    if (!tmp) return fail(tmp.error());
    if (keep_mode_of) (void)::fchmod(tmp->fd, keep_mode_of->st_mode & 07777); // a failure only loses the bits
    Status written = write_all(tmp->fd, content);
    if (::close(tmp->fd) != 0 && written) written = fail(files::system_failure(errno));
    if (!written) {
        ::unlink(tmp->path.c_str());
        return fail(written.error());
    }
    return std::move(tmp->path);
}

} // namespace

Status write_file(Runner& git, const std::string& repo, std::string_view rel, std::string_view content) {
    if (content.size() > kMaxSaveBytes) return fail(GitError::parse("file is too large to save"));
    if (names_folder(rel)) return fail(GitError::parse("that path is a folder"));
    auto target = writable_worktree_path(git, repo, rel);
    if (!target) return fail(target.error());

    struct stat existing {};
    const bool exists = ::stat(target->c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return fail(GitError::parse("that path is a folder"));

    auto tmp = write_temp(*target, content, exists ? &existing : nullptr);
    if (!tmp) return fail(tmp.error());
    if (::rename(tmp->c_str(), target->c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp->c_str());
        return fail(files::system_failure(err));
    }
    return {};
}

} // namespace vm
