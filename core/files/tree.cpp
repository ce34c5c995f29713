#include "core/files/tree.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <future>
#include <unordered_map>

#include "core/git/text.hpp"
#include "core/working/status.hpp"

namespace vm {

namespace {

// Lower is stronger: a conflict outranks a deletion, which outranks a modification, and so on.
int priority(char mark) {
    switch (mark) {
    case 'U': return 0;
    case 'D': return 1;
    case 'M': case 'T': return 2;
    case 'R': return 3;
    case 'C': return 4;
    case 'A': return 5;
    case '?': return 6;
    default: return 9;
    }
}

// Paths point into the status record, which outlives the map.
using Marks = std::unordered_map<std::string_view, char>;

void mark_all(Marks& marks, const std::vector<FileEntry>& entries, char fixed) {
    for (const auto& e : entries) {
        const char mark = fixed ? fixed : (e.status.empty() ? 'M' : e.status.front());
        auto [it, inserted] = marks.try_emplace(e.path, mark);
        if (!inserted && priority(mark) < priority(it->second)) it->second = mark;
    }
}

Marks marks_of(const StatusResult& s) {
    Marks marks;
    marks.reserve(s.conflicts.size() + s.staged.size() + s.unstaged.size() + s.untracked.size());
    mark_all(marks, s.conflicts, 'U');
    mark_all(marks, s.staged, 0);
    mark_all(marks, s.unstaged, 0);
    mark_all(marks, s.untracked, '?');
    return marks;
}

template <class F>
void for_each_item(std::string_view listing, F&& f) {
    NulReader items(listing);
    while (auto item = items.next()) f(*item);
}

// git lists a folder it shows as a whole with a trailing "/": an ignored folder, or an untracked
// nested repository. The entry is the folder, named without the slash.
bool strip_folder_slash(std::string_view& path) {
    const bool folder = path.ends_with('/');
    while (path.ends_with('/')) path.remove_suffix(1);
    return folder;
}

bool by_path(const TreeFile& a, const TreeFile& b) { return a.path < b.path; } // bytes, as git sorts

} // namespace

Json to_json(std::vector<TreeFile>&& files) {
    // Built member by member, moving the paths: on a large worktree this runs on every refresh.
    Json list = Json::array();
    auto& items = list.get_ref<Json::array_t&>();
    items.reserve(files.size());
    for (auto& f : files) {
        Json entry(Json::value_t::object);
        auto& members = entry.get_ref<Json::object_t&>();
        members.reserve(4);
        members.emplace_back("path", std::move(f.path));
        members.emplace_back("status", f.mark ? std::string(1, f.mark) : std::string("clean"));
        members.emplace_back("ignored", f.ignored);
        members.emplace_back("is_dir", f.is_dir);
        items.push_back(std::move(entry));
    }
    return list;
}

std::vector<TreeFile> build_tree(std::string_view tracked, std::string_view untracked, std::string_view ignored,
                                 const StatusResult& status) {
    const Marks marks = marks_of(status);
    std::vector<TreeFile> files;
    files.reserve(std::ranges::count(tracked, '\0') + std::ranges::count(untracked, '\0') +
                  std::ranges::count(ignored, '\0') + marks.size() + 3);

    // Four groups in order of precedence, each sorted on its own (git's listings already are), then
    // merged stably: of two entries for one path the earlier group's stays.
    std::vector<std::size_t> group_ends;
    auto close_group = [&] {
        const auto begin = files.begin() + static_cast<std::ptrdiff_t>(group_ends.empty() ? 0 : group_ends.back());
        if (!std::is_sorted(begin, files.end(), by_path)) std::stable_sort(begin, files.end(), by_path);
        group_ends.push_back(files.size());
    };
    auto add = [&](std::string_view path, char mark, bool is_ignored, bool is_dir) {
        if (!path.empty()) files.push_back({std::string(path), mark, is_ignored, is_dir});
    };
    auto add_listed = [&](std::string_view path) {
        const auto m = marks.find(path);
        const bool is_dir = strip_folder_slash(path);
        add(path, m == marks.end() ? 0 : m->second, false, is_dir);
    };
    for_each_item(tracked, add_listed);
    close_group();
    for_each_item(untracked, add_listed);
    close_group();
    for (const auto& [listed, mark] : marks) { // e.g. a staged deletion
        std::string_view path = listed;
        const bool is_dir = strip_folder_slash(path);
        add(path, mark, false, is_dir);
    }
    close_group();
    for_each_item(ignored, [&](std::string_view item) {
        const bool is_dir = strip_folder_slash(item);
        add(item, 0, true, is_dir);
    });
    close_group();

    for (std::size_t g = 1; g < group_ends.size(); ++g)
        std::inplace_merge(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(group_ends[g - 1]),
                           files.begin() + static_cast<std::ptrdiff_t>(group_ends[g]), by_path);
    const auto dupes = std::ranges::unique(files, {}, &TreeFile::path);
    files.erase(dupes.begin(), dupes.end());
    return files;
}

Result<std::vector<TreeFile>> list_tree(Runner& git, const std::string& repo) {
    auto walk = [&](Argv args) {
        return std::async(std::launch::async, [&git, &repo, args = std::move(args)] {
            return git.git_stdout(repo, args, RunMode::ReadOnly);
        });
    };
    // The walks run side by side; the status, on this thread, joins the one the refresh reads anyway,
    // and its untracked files (all of them, nested repositories as folders) are the untracked listing.
    auto tracked = walk({"ls-files", "-z"});
    auto ignored = walk({"ls-files", "--others", "--ignored", "--exclude-standard", "--directory", "--no-empty-directory", "-z"});
    auto status = get_status(git, repo);
    auto tracked_files = tracked.get();
    auto ignored_files = ignored.get();
    if (!tracked_files) return fail(tracked_files.error());
    if (!status) return fail(status.error());
    return build_tree(*tracked_files, {}, ignored_files ? std::string_view(*ignored_files) : std::string_view(), *status);
}

std::string tree_hash(const std::vector<TreeFile>& files) {
    // FNV-1a over every field, each path ended by its NUL (which no path holds).
    std::uint64_t h = 0xcbf29ce484222325ULL;
    auto mix = [&h](unsigned char c) { h = (h ^ c) * 0x100000001b3ULL; };
    for (const auto& f : files) {
        for (unsigned char c : f.path) mix(c);
        mix('\0');
        mix(static_cast<unsigned char>(f.mark));
        mix(static_cast<unsigned char>(f.ignored << 1 | f.is_dir));
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return std::string(text) + "-" + std::to_string(files.size());
}

Result<Json> list_tree_if_changed(Runner& git, const std::string& repo, const std::optional<std::string>& known) {
    auto files = list_tree(git, repo);
    if (!files) return fail(files.error());
    std::string hash = tree_hash(*files);
    const bool same = known == hash;
    return Json{{"hash", std::move(hash)}, {"files", same ? Json(nullptr) : to_json(std::move(*files))}};
}

} // namespace vm
