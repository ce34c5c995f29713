#include "core/working/diff.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "core/git/paths.hpp"
#include "core/working/revision.hpp"
#include "core/git/text.hpp"

namespace vm {

namespace {

std::string errno_text(int err) { return std::error_code(err, std::system_category()).message(); }

Result<std::string> read_whole_file(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(GitError::parse(errno_text(errno)));
    std::string content;
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            return fail(GitError::parse(errno_text(err)));
        }
        content.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return content;
}

std::string blob_or_empty(Runner& git, const std::string& repo_path, const std::string& spec) {
    auto blob = show_blob(git, repo_path, spec);
    return blob ? std::move(*blob) : std::string();
}

// The path of a "--- a/" or "+++ b/" header line. git ends the name with a tab when it holds a space.
std::optional<std::string_view> header_path(std::string_view line) {
    if (!line.starts_with("--- a/") && !line.starts_with("+++ b/")) return std::nullopt;
    std::string_view rest = line.substr(6);
    if (rest.ends_with('\t')) rest.remove_suffix(1);
    if (rest == "/dev/null") return std::nullopt;
    return rest;
}

// Patches are parsed here and in the interface and handed back to `git apply`, so they are written in
// one format whatever the user's settings say: three lines of context with no hunks merged, "a/" and
// "b/" prefixes, blank context lines kept, names unquoted where git allows, submodules as plain hunks,
// and no external diff program or text conversion.
Argv patch_args(std::string command) {
    return {"-c", "diff.suppressBlankEmpty=false",
            "--literal-pathspecs", std::move(command), "--no-color", "--no-ext-diff", "--no-textconv",
            "--submodule=short", "-U3", "--inter-hunk-context=0", "--src-prefix=a/", "--dst-prefix=b/"};
}

} // namespace

Json FileVersions::to_json() const { return Json{{"old", old_text}, {"new", new_text}, {"binary", binary}}; }

Json DiffFile::to_json() const {
    return Json{{"path", path}, {"additions", additions}, {"deletions", deletions}, {"patch", patch}};
}

Result<std::string> get_diff(Runner& git, const std::string& repo_path, const std::string& path, bool staged,
                             const std::optional<std::string>& orig_path) {
    if (auto ok = validate_repo_relative_path(path); !ok) return fail(ok.error());
    const bool rename = staged && orig_path && *orig_path != path;
    if (rename)
        if (auto ok = validate_repo_relative_path(*orig_path); !ok) return fail(ok.error());
    // Literal pathspecs: a file named "[ab].txt" must not also match a.txt and b.txt.
    Argv args = patch_args("diff");
    if (staged) args.push_back("--cached");
    // Rename detection limited to the two paths, whatever diff.renames says.
    if (rename) args.push_back("-M");
    args.insert(args.end(), {"--", path});
    if (rename) args.push_back(*orig_path);
    auto out = git.run_git_checked(repo_path, args, RunMode::ReadOnly);
    if (!out) return fail(out.error());
    return std::move(out->out);
}

Result<std::string> show_blob(Runner& git, const std::string& repo_path, const std::string& spec) {
    auto out = git.run_git(repo_path, {"show", spec}, RunMode::ReadOnly);
    if (!out) return fail(out.error());
    if (out->code != 0)
        return fail(GitError::git("git show exited with status " + std::to_string(out->code) + ": " +
                                  std::string(trim(out->err))));
    return std::move(out->out);
}

Result<std::optional<std::string>> read_worktree(Runner& git, const std::string& repo_path, const std::string& path) {
    auto file = lexical_worktree_path(git, repo_path, path);
    if (!file) return fail(file.error());
    std::error_code ec;
    auto st = std::filesystem::symlink_status(*file, ec);
    if (st.type() == std::filesystem::file_type::not_found) return std::optional<std::string>();
    if (ec) return fail(GitError::parse(ec.message()));
    // Resolving refuses a link that leads out of the worktree.
    auto target = existing_worktree_path(git, repo_path, path);
    if (!target) return fail(target.error());
    auto content = read_whole_file(*target);
    if (!content) return fail(content.error());
    if (content->find('\0') != std::string::npos || !is_valid_utf8(*content))
        return fail(GitError::parse("binary file"));
    return std::optional<std::string>(std::move(*content));
}

Result<FileVersions> get_file_versions(Runner& git, const std::string& repo_path, const std::string& path,
                                       const std::string& mode, const std::optional<std::string>& orig_path) {
    if (auto ok = validate_repo_relative_path(path); !ok) return fail(ok.error());
    const std::string old_path = mode == "staged" && orig_path ? *orig_path : path;
    if (auto ok = validate_repo_relative_path(old_path); !ok) return fail(ok.error());
    // ":0:" names the index entry explicitly, so a file called "1:notes" is not read as stage 1 of "notes".
    const std::string index_spec = ":0:" + path;
    FileVersions v;
    if (mode == "staged") {
        v.old_text = blob_or_empty(git, repo_path, "HEAD:" + old_path);
        v.new_text = blob_or_empty(git, repo_path, index_spec);
        return v;
    }
    if (mode != "unstaged" && mode != "untracked") return fail(GitError::parse("unknown diff mode: " + mode));
    if (mode == "unstaged") v.old_text = blob_or_empty(git, repo_path, index_spec);
    auto worktree = read_worktree(git, repo_path, path);
    if (!worktree) return FileVersions{{}, {}, true}; // unreadable, not text, or outside: shown as binary
    if (*worktree) v.new_text = std::move(**worktree);
    return v;
}

Result<std::string> commit_file_diff(Runner& git, const std::string& repo_path, const std::string& hash,
                                     const std::string& path, const std::optional<std::string>& orig_path) {
    const bool rename = orig_path && !orig_path->empty() && *orig_path != path;
    // "--end-of-options" keeps a hash such as "--output=x" from being read as an option.
    Argv args = patch_args("show");
    // Rename detection limited to the two paths, whatever diff.renames says.
    if (rename) args.push_back("-M");
    args.insert(args.end(), {"--format=", "--end-of-options", hash, "--", path});
    if (rename) args.push_back(*orig_path);
    auto out = git.run_git(repo_path, args, RunMode::ReadOnly);
    if (!out) return fail(out.error());
    return std::move(out->out); // an unknown commit or path gives its empty output
}

std::vector<std::string> parse_name_status(std::string_view out) {
    std::vector<std::string_view> tokens;
    NulReader reader(out);
    while (auto t = reader.next()) tokens.push_back(*t);
    std::vector<std::string> paths;
    std::size_t i = 0;
    while (i < tokens.size()) {
        const auto& status = tokens[i];
        bool two_paths = !status.empty() && (status[0] == 'R' || status[0] == 'C');
        if (two_paths && i + 2 < tokens.size()) {
            paths.emplace_back(tokens[i + 2]);
            i += 3;
        } else if (i + 1 < tokens.size()) {
            paths.emplace_back(tokens[i + 1]);
            i += 2;
        } else {
            break;
        }
    }
    return paths;
}

std::vector<DiffFile> split_patch(std::string_view patch, const std::vector<std::string>& paths) {
    std::vector<DiffFile> files;
    bool in_hunks = false;
    std::size_t pos = 0;
    while (pos < patch.size()) {
        auto eol = patch.find('\n', pos);
        std::string_view line = patch.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
        pos = eol == std::string_view::npos ? patch.size() : eol + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);

        if (line.starts_with("diff --git ")) {
            DiffFile file;
            if (files.size() < paths.size()) {
                file.path = paths[files.size()];
            } else if (auto b = line.rfind(" b/"); b != std::string_view::npos) {
                file.path = std::string(line.substr(b + 3));
            }
            files.push_back(std::move(file));
            in_hunks = false;
        }
        if (files.empty()) continue; // text before the first file belongs to none
        DiffFile& file = files.back();
        file.patch.append(line).push_back('\n');
        if (!in_hunks) {
            if (line.starts_with("@@")) in_hunks = true;
            else if (auto p = header_path(line)) file.path = std::string(*p);
        } else if (line.starts_with('+')) {
            ++file.additions;
        } else if (line.starts_with('-')) {
            ++file.deletions;
        }
    }
    return files;
}

Result<std::vector<DiffFile>> compare_refs(Runner& git, const std::string& repo_path, const std::string& base,
                                           const std::string& target) {
    // git 2.39's diff does not honour "--end-of-options" for revisions, so option-like names are refused.
    for (const auto* rev : {&base, &target})
        if (auto ok = refuse_option_like(*rev); !ok) return fail(ok.error());
    const std::string range = base + "..." + target;
    auto names = git.git_stdout(repo_path, {"diff", "--name-status", "-z", range},
                                RunMode::ReadOnly);
    if (!names) return fail(names.error());
    Argv args = patch_args("diff");
    args.push_back(range);
    auto patch = git.git_stdout(repo_path, args, RunMode::ReadOnly);
    if (!patch) return fail(patch.error());
    return split_patch(*patch, parse_name_status(*names));
}

} // namespace vm
