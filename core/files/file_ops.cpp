/*
 * Creates, renames, deletes, duplicates and restores worktree entries named by repo-relative
 * paths. An operation turns its path into a checked absolute one and looks at what exists there
 * before it changes anything; restore_path asks HEAD first. Rename, delete and restore then go
 * through git when the index knows the path, so that index and worktree change together, and use
 * plain filesystem calls otherwise. Creating and duplicating leave the index alone. Copying is a
 * mutual recursion between copy_entry and copy_dir.
 */
#include "core/files/file_ops.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/files/support.hpp"
#include "core/git/guard.hpp"
#include "core/git/paths.hpp"
#include "core/git/text.hpp"

namespace vm {

namespace fs = std::filesystem;
using files::system_failure;

namespace {

// Paths reach git as literal pathspecs: a file named "*.txt" must never stand for every text file.
constexpr const char* kLiteral = "--literal-pathspecs";

GitError already_exists(std::string_view rel) { return GitError::parse("'" + std::string(rel) + "' already exists"); }
GitError no_longer_exists(std::string_view rel) { return GitError::parse("'" + std::string(rel) + "' no longer exists"); }

bool has_content(std::string_view out) { return !trim(out).empty(); }

// True for a tracked file and for a folder with tracked files below it. Ask before changing
// anything, since git rm and git mv alter the answer.
bool known_to_index(Runner& git, const std::string& repo, std::string_view rel) {
    return is_tracked(git, repo, rel) || dir_has_tracked(git, repo, rel);
}

Status git_remove(Runner& git, const std::string& repo, std::string_view rel) {
    // "-r" is needed for folders, and "--force" lets git remove files with staged or local
    // changes, which it would refuse otherwise. "--" keeps a name that begins with "-" from being
    // read as an option.
    auto r = git.run_git_checked(repo, {kLiteral, "rm", "-r", "--force", "--", std::string(rel)}, RunMode::Writing);
    if (!r) return fail(r.error());
    return {};
}

Status make_folders(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return fail(system_failure(ec));
    return {};
}

// Creates an empty file; never through a link planted at that name.
Status create_empty(const fs::path& p) {
    // O_EXCL makes the creation fail if something took the name after the caller's existence
    // check, so existing content is never truncated. The mode 0666 is narrowed by the process's
    // umask.
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return fail(system_failure(errno));
    ::close(fd);
    return {};
}

Status remove_entry(const fs::path& p) {
    std::error_code ec;
    fs::remove_all(p, ec); // removes a link itself, never what it points to
    if (ec) return fail(system_failure(ec));
    return {};
}

// Copies a file with its content and permission bits, a folder recursively, and a symbolic link as
// a link: following one would copy what lies outside the worktree into it.
Status copy_entry(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    // symlink_status looks at the entry itself. With plain status, a link to a folder would pass
    // for a folder and be copied recursively.
    const auto st = fs::symlink_status(from, ec);
    if (ec) return fail(system_failure(ec));
    if (fs::is_symlink(st)) fs::copy_symlink(from, to, ec);
    else if (fs::is_directory(st)) return copy_dir(from, to);
    else fs::copy_file(from, to, ec); // refuses anything but a regular file (a FIFO would block)
    if (ec) return fail(system_failure(ec));
    return {};
}

// The names a copy may take, in the order they are tried: "a/report.txt" gives "a/report copy.txt",
// then "a/report copy 2.txt"; "archive.tar.gz" gives "archive.tar copy.gz"; ".env" gives ".env copy".
class CopyNames {
public:
    explicit CopyNames(std::string_view rel) {
        const auto names = path_names(rel);
        // Collects all names but the last: "a/b/report.txt" leaves "a/b/" here, "report" as the
        // stem and ".txt" as the extension. For a name without folders the parent stays empty.
        for (std::size_t i = 0; i + 1 < names.size(); ++i) parent_.append(names[i]).append("/");
        const fs::path name(names.back()); // the guard has refused a path without a name
        stem_ = name.stem().string();
        if (name.has_extension()) extension_ = name.extension().string();
    }
    std::string operator()(int n) const {
        return parent_ + stem_ + (n > 1 ? " copy " + std::to_string(n) : std::string(" copy")) + extension_;
    }

private:
    std::string parent_, stem_, extension_;
};

} // namespace

bool is_tracked(Runner& git, const std::string& repo, std::string_view rel) {
    // "--error-unmatch" turns "no match" into a non-zero exit code, so the output need not be
    // read. A git run that fails also counts as not tracked.
    auto r = git.run_git(repo, {kLiteral, "ls-files", "--error-unmatch", "--", std::string(rel)}, RunMode::ReadOnly);
    return r && r->code == 0;
}

bool dir_has_tracked(Runner& git, const std::string& repo, std::string_view rel) {
    auto r = git.run_git(repo, {kLiteral, "ls-files", "--", std::string(rel)}, RunMode::ReadOnly);
    // Without "--error-unmatch", ls-files exits with 0 even when nothing matches, so only the
    // output tells.
    return r && r->code == 0 && has_content(r->out);
}

// The target folder is made first, as the entries are copied into it. The first failure ends the
// copy, and what was copied by then stays in place.
Status copy_dir(const fs::path& from, const fs::path& to) {
    if (auto made = make_folders(to); !made) return made;
    std::error_code ec;
    // `ec` is tested before the iterator is used; a failed open or step ends the loop and is
    // reported after it.
    for (fs::directory_iterator it(from, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (auto copied = copy_entry(it->path(), to / it->path().filename()); !copied) return copied;
    if (ec) return fail(system_failure(ec));
    return {};
}

Status create_file(Runner& git, const std::string& repo, std::string_view rel) {
    if (names_folder(rel)) return fail(GitError::parse("that path is a folder"));
    auto target = writable_worktree_path(git, repo, rel);
    if (!target) return fail(target.error());
    if (entry_exists(*target)) return fail(already_exists(rel));
    return create_empty(*target);
}

Status create_dir(Runner& git, const std::string& repo, std::string_view rel) {
    auto target = writable_worktree_path(git, repo, rel);
    if (!target) return fail(target.error());
    if (entry_exists(*target)) return fail(already_exists(rel));
    return make_folders(*target);
}

// Neither path is touched until both have passed the guard, the source is known to exist and the
// destination to be free.
Status rename_path(Runner& git, const std::string& repo, std::string_view from, std::string_view to) {
    auto source = writable_worktree_path(git, repo, from, LastName::Entry);
    if (!source) return fail(source.error());
    auto dest = writable_worktree_path(git, repo, to, LastName::Entry);
    if (!dest) return fail(dest.error());
    if (!entry_exists(*source)) return fail(no_longer_exists(from));
    // Needed for the plain rename below, which on POSIX silently replaces an existing file.
    if (entry_exists(*dest)) return fail(already_exists(to));
    // Neither git mv nor a filesystem rename creates missing parent folders. Folders made here
    // stay even if the move then fails.
    if (auto made = make_folders(dest->parent_path()); !made) return made;

    if (known_to_index(git, repo, from)) {
        auto r = git.run_git_checked(repo, {"mv", "--", std::string(from), std::string(to)}, RunMode::Writing);
        if (!r) return fail(r.error());
        return {};
    }
    std::error_code ec;
    fs::rename(*source, *dest, ec);
    if (ec) return fail(system_failure(ec));
    return {};
}

// For a path in the index, git's failure is returned before the direct removal starts, so files
// git refused to remove stay on disk.
Status delete_path(Runner& git, const std::string& repo, std::string_view rel) {
    auto target = writable_worktree_path(git, repo, rel, LastName::Entry);
    if (!target) return fail(target.error());
    if (!entry_exists(*target)) return fail(no_longer_exists(rel));
    if (known_to_index(git, repo, rel)) {
        if (auto removed = git_remove(git, repo, rel); !removed) return removed;
        (void)remove_entry(*target); // untracked or ignored files git left in the folder
        return {};
    }
    return remove_entry(*target);
}

Result<std::string> duplicate_path(Runner& git, const std::string& repo, std::string_view rel) {
    auto source = writable_worktree_path(git, repo, rel, LastName::Entry);
    if (!source) return fail(source.error());
    if (!entry_exists(*source)) return fail(no_longer_exists(rel));

    const CopyNames copy_name(rel);
    constexpr int kMaxCopies = 499;
    // Tries "x copy", then "x copy 2" up to "x copy 499". Only a taken name leads to the next one;
    // a guard or copy failure ends the search at once.
    for (int n = 1; n <= kMaxCopies; ++n) {
        std::string candidate = copy_name(n);
        auto dest = writable_worktree_path(git, repo, candidate, LastName::Entry);
        if (!dest) return fail(dest.error());
        if (entry_exists(*dest)) continue;
        if (auto copied = copy_entry(*source, *dest); !copied) return fail(copied.error());
        // The answer is the repo-relative name, not the absolute path that was written.
        return candidate;
    }
    return fail(GitError::parse("could not find a free copy name"));
}

Result<RestoreOutcome> restore_path(Runner& git, const std::string& repo, std::string_view rel) {
    // Checked here because the branch for committed paths hands `rel` to git without going through
    // writable_worktree_path.
    if (auto ok = validate_changeable_path(rel); !ok) return fail(ok.error());
    const std::string path(rel);
    // For a folder, "-r" lists the files below it, so one committed file is enough. In a
    // repository without a commit, HEAD does not resolve, the command fails, and the path is
    // treated as never committed.
    auto in_head = git.run_git(repo, {kLiteral, "ls-tree", "-r", "--name-only", "HEAD", "--", path}, RunMode::ReadOnly);
    if (in_head && in_head->code == 0 && has_content(in_head->out)) {
        // Resets index and worktree together. The path need not exist on disk, which is how a
        // deleted file comes back.
        auto r = git.run_git_checked(repo, {kLiteral, "restore", "--source=HEAD", "--staged", "--worktree", "--", path},
                                     RunMode::Writing);
        if (!r) return fail(r.error());
        return RestoreOutcome{"restored"};
    }

    // Never committed: restoring means removing it.
    auto target = writable_worktree_path(git, repo, rel, LastName::Entry);
    if (!target) return fail(target.error());
    // A file that was staged and then deleted from disk is still in the index, so this branch
    // comes before the existence check. Only an untracked path has to exist.
    if (known_to_index(git, repo, rel)) {
        if (auto removed = git_remove(git, repo, rel); !removed) return fail(removed.error());
        (void)remove_entry(*target);
        return RestoreOutcome{"removed"};
    }
    if (!entry_exists(*target)) return fail(no_longer_exists(rel));
    if (auto removed = remove_entry(*target); !removed) return fail(removed.error());
    return RestoreOutcome{"removed"};
}

} // namespace vm
