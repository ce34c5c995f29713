/*
 * Finds the settings in a repository's own config, and the hooks in its folder, that would start
 * programs, and builds the "-c" arguments that switch off those not allowed. parse_config_listing
 * turns git's listing into entries, neutral_value judges each key, and neutralise combines
 * entries, hooks and the allowed texts. ConfigListings keeps entries per repository against stamps
 * of the config files: a caller asks find first and hands a fresh listing to keep when it gets
 * nothing.
 */
#include "core/git/trust.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <filesystem>

#include "core/git/text.hpp"

namespace vm {

namespace {

// The views point into the key given to key_parts, so that string must outlive them.
struct KeyParts {
    std::string_view section, subsection, name;
    bool has_subsection = false;
};

KeyParts key_parts(std::string_view key) {
    // A subsection may contain dots itself, so the key is cut at its first and last dot:
    // "filter.a.b.clean" gives "filter", "a.b" and "clean", while "core.askpass" has no
    // subsection.
    const auto first = key.find('.');
    const auto last = key.rfind('.');
    if (first == std::string_view::npos) return {key, {}, {}, false};
    if (first == last) return {key.substr(0, first), {}, key.substr(last + 1), false};
    return {key.substr(0, first), key.substr(first + 1, last - first - 1), key.substr(last + 1), true};
}

// core.fsmonitor holds either a boolean or a program to run, so a boolean text needs no override.
// A key written without a value counts as true in git.
bool is_boolean_text(const ConfigEntry& e) {
    const std::string v = ascii_lower(trim(e.value));
    return !e.has_value || v == "true" || v == "false" || v == "yes" || v == "no" || v == "on" || v == "off" ||
           v == "1" || v == "0" || v.empty();
}

// The value that switches a key off, or nothing when the key runs no program.
std::optional<std::string> neutral_value(const ConfigEntry& e) {
    // git lists section and variable names in lower case, so the names compared here must be lower
    // case too; a subsection keeps its case.
    const auto [section, subsection, name, sub] = key_parts(e.key);
    if (section == "core" && !sub) {
        if (name == "fsmonitor") return is_boolean_text(e) ? std::nullopt : std::optional<std::string>("false");
        if (name == "hookspath") return "/dev/null";
        if (name == "sshcommand") return "ssh";
        if (name == "askpass") return "";
        return std::nullopt;
    }
    // "ext::" addresses run any command on fetch and push; git keeps them off unless a policy allows
    // them. "user" is git's own default for protocols without one (direct use only).
    if (section == "protocol" && !sub && name == "allow") return "user";
    if (section == "protocol" && subsection == "ext" && name == "allow") return "never";
    // git runs an empty converter as a program and fails; cat hands the file on unconverted.
    if (section == "diff" && sub && name == "textconv") return "cat";
    const bool runs = (section == "diff" && !sub && name == "external") ||
                      (section == "diff" && sub && name == "command") ||
                      (section == "filter" && sub && (name == "clean" || name == "smudge" || name == "process")) ||
                      (section == "merge" && sub && name == "driver") ||
                      (section == "credential" && name == "helper") ||
                      (section == "gpg" && name == "program") ||
                      (section == "gpg" && subsection == "ssh" && name == "defaultkeycommand") ||
                      (section == "remote" && sub && (name == "uploadpack" || name == "receivepack"));
    // An empty text is a real override; only nullopt means that the key runs nothing. Callers must
    // test the optional, not the text.
    return runs ? std::optional<std::string>("") : std::nullopt;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::ranges::find(list, item) != list.end();
}

bool is_repository_scope(const ConfigEntry& e) { return e.scope == "local" || e.scope == "worktree"; }

// A file that cannot be looked at is stamped with its path alone, so its later appearance changes
// the stamp. Inode and change time also reveal a file replaced by one of equal size and
// modification time.
ConfigListings::Stamp stamp_of(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {path};
    const auto ns = [](const timespec& t) { return t.tv_sec * 1'000'000'000LL + t.tv_nsec; };
    return {path, st.st_dev, st.st_ino, st.st_size, ns(st.st_mtim), ns(st.st_ctim)};
}

// The stamps of the repository's own config files; none when the listing cannot be kept, because
// an include or a per-worktree file could bring new settings without changing a listed file.
std::vector<ConfigListings::Stamp> own_config_stamps(const std::string& repo, const std::vector<ConfigEntry>& entries) {
    std::vector<ConfigListings::Stamp> stamps;
    for (const auto& e : entries) {
        if (!is_repository_scope(e)) continue;
        if (e.key.starts_with("include") || e.key == "extensions.worktreeconfig" || !e.origin.starts_with("file:")) return {};
        // An origin such as "file:.git/config" is relative to the folder git ran in; dropping the
        // five characters of "file:" and joining gives the full path. An absolute origin replaces
        // `repo` in the join.
        const std::string file = (std::filesystem::path(repo) / e.origin.substr(5)).string();
        if (std::ranges::find(stamps, file, &ConfigListings::Stamp::path) == stamps.end()) stamps.push_back(stamp_of(file));
    }
    return stamps;
}

std::string first_line_of(const std::filesystem::path& file) {
    std::string text;
    if (FILE* f = std::fopen(file.c_str(), "r")) {
        char buf[4096];
        if (std::fgets(buf, sizeof buf, f)) text = buf;
        std::fclose(f);
    }
    return std::string(trim(text));
}

// The folder holding the repository's hooks: a linked worktree's ".git" file names its own git
// folder, whose "commondir" leads to the main one.
std::filesystem::path common_git_dir(const std::string& repo) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path git_dir = fs::path(repo) / ".git";
    if (fs::is_regular_file(git_dir, ec)) {
        const std::string line = first_line_of(git_dir);
        if (!line.starts_with("gitdir:")) return {};
        git_dir = fs::path(repo) / std::string(trim(std::string_view(line).substr(7)));
    }
    // For a linked worktree with git folder /m/.git/worktrees/w, a "commondir" of "../.." leads to
    // /m/.git. Without that file the git folder is already the main one.
    if (const std::string common = first_line_of(git_dir / "commondir"); !common.empty()) git_dir = git_dir / common;
    return git_dir.lexically_normal();
}

// git runs a hook only if it is executable, and the ".sample" files it installs are never run
// under those names.
bool is_program_file(const std::filesystem::directory_entry& e) {
    std::error_code ec;
    return e.is_regular_file(ec) && ::access(e.path().c_str(), X_OK) == 0 && e.path().extension() != ".sample";
}

} // namespace

std::optional<std::vector<ConfigEntry>> ConfigListings::find(const std::string& repo) {
    std::vector<Stamp> stamps;
    {
        std::lock_guard lock(mutex_);
        const auto it = kept_.find(repo);
        if (it == kept_.end()) return std::nullopt;
        stamps = it->second.stamps;
    }
    // The files are looked at without the lock; a listing replaced meanwhile is not taken.
    for (const auto& s : stamps)
        if (stamp_of(s.path) != s) return std::nullopt;
    std::lock_guard lock(mutex_);
    const auto it = kept_.find(repo);
    // Another thread may have replaced or erased the listing during the check; the entries are
    // current only if they still belong to the stamps just compared.
    if (it == kept_.end() || it->second.stamps != stamps) return std::nullopt;
    return it->second.entries;
}

void ConfigListings::keep(const std::string& repo, const std::vector<ConfigEntry>& entries) {
    auto stamps = own_config_stamps(repo, entries);
    std::lock_guard lock(mutex_);
    // No stamps means nothing could reveal a change, so an earlier listing is dropped too and the
    // next find returns nothing.
    if (stamps.empty()) kept_.erase(repo);
    else kept_[repo] = {std::move(stamps), entries};
}

std::vector<ConfigEntry> parse_config_listing(std::string_view listing) {
    std::vector<ConfigEntry> entries;
    auto fields = split(listing, '\0');
    // Each record is three fields: scope, origin, and the key with its value after a newline. One
    // complete record splits into four pieces, the last empty, and the bound i + 2 < 4 admits i =
    // 0 but not i = 3.
    for (std::size_t i = 0; i + 2 < fields.size(); i += 3) {
        ConfigEntry e{std::string(fields[i]), std::string(fields[i + 1]), {}, {}, false};
        const auto item = fields[i + 2];
        // Only the first newline parts key from value, so a value of several lines stays whole. No
        // newline at all means a key without a value.
        const auto nl = item.find('\n');
        e.key = std::string(item.substr(0, nl));
        if (nl != std::string_view::npos) {
            e.value = std::string(item.substr(nl + 1));
            e.has_value = true;
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

// Uses the same two tests as neutralise, so a setting offered here for approval is one that would
// be switched off there; the two must change together.
std::vector<ProgramSetting> program_settings(const std::vector<ConfigEntry>& entries) {
    std::vector<ProgramSetting> settings;
    for (const auto& e : entries)
        if (is_repository_scope(e) && neutral_value(e)) settings.push_back({e.key, e.value});
    return settings;
}

std::vector<ProgramSetting> hook_settings(const std::string& repo, const std::vector<ConfigEntry>& entries) {
    namespace fs = std::filesystem;
    // Our own "-c" overrides (command scope) switch hooks off; they do not move the folder.
    const auto names_folder = [](const ConfigEntry& e) { return e.key == "core.hookspath" && e.scope != "command"; };
    // With core.hooksPath set, git does not look in the default folder, so its files are not
    // reported; a path set by the repository is handled as a setting by neutral_value.
    if (std::ranges::any_of(entries, names_folder)) return {};
    const fs::path dir = common_git_dir(repo);
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir / "hooks", ec)) return {};
    std::vector<ProgramSetting> hooks;
    for (const auto& e : fs::directory_iterator(dir / "hooks", ec)) {
        if (!is_program_file(e)) continue;
        // A hook inside the working folder is shown as ".git/hooks/pre-commit"; one outside it, as
        // in a linked worktree, keeps its full path.
        const fs::path shown = e.path().lexically_relative(repo);
        const bool inside = !shown.empty() && *shown.begin() != "..";
        hooks.push_back({"hook", (inside ? shown : e.path()).string()});
    }
    // Folder iteration has no defined order; sorting gives the same list each time.
    std::ranges::sort(hooks, {}, &ProgramSetting::value);
    return hooks;
}

// git takes the last value of a single-valued key, so the order of the arguments matters: the
// neutral value first, then the values from outside the repository. Approval covers key and value
// together, so a changed value is no longer allowed.
Neutralised neutralise(const std::vector<ConfigEntry>& entries, const std::vector<ProgramSetting>& hooks,
                       const std::vector<std::string>& allowed, RunMode mode) {
    Neutralised n;
    // core.hooksPath moves the whole folder, so a single hook that is not allowed switches off all
    // of them.
    if (std::ranges::any_of(hooks, [&](const ProgramSetting& h) { return !contains(allowed, h.text()); })) {
        n.keys.push_back("hooks");
        n.args.insert(n.args.end(), {"-c", "core.hooksPath=/dev/null"});
    }
    for (const auto& e : entries) {
        const auto neutral = is_repository_scope(e) ? neutral_value(e) : std::nullopt;
        if (!neutral || contains(allowed, ProgramSetting{e.key, e.value}.text()) || contains(n.keys, e.key)) continue;
        n.keys.push_back(e.key);
        n.args.insert(n.args.end(), {"-c", e.key + "=" + *neutral});
        // If the repository sets core.sshcommand=x and the user's global config has "ssh -v", the
        // arguments give "ssh" and then "ssh -v", which wins. For credential.helper the empty
        // value clears the list, and the user's helpers are then added again in order.
        for (const auto& own : entries)
            if (!is_repository_scope(own) && own.key == e.key) n.args.insert(n.args.end(), {"-c", own.key + "=" + own.value});
        const auto parts = key_parts(e.key);
        // git fails when a required filter cannot run, which would break a plain read once the
        // filter is off. A writing run gets no such argument. Clean and smudge of one filter share
        // this text, so it is added once.
        const std::string optional = "filter." + std::string(parts.subsection) + ".required=false";
        if (mode == RunMode::ReadOnly && parts.section == "filter" && !contains(n.args, optional))
            n.args.insert(n.args.end(), {"-c", optional});
    }
    // With the repository's general policy at "user", ext would be allowed again: keep it at git's "never".
    if (contains(n.keys, "protocol.allow") && !contains(n.keys, "protocol.ext.allow")) {
        n.args.insert(n.args.end(), {"-c", "protocol.ext.allow=never"});
        // An ext policy from outside the repository comes last and therefore still decides.
        for (const auto& own : entries)
            if (!is_repository_scope(own) && own.key == "protocol.ext.allow")
                n.args.insert(n.args.end(), {"-c", own.key + "=" + own.value});
    }
    return n;
}

// Expects at least one key: "hooks" and "core.fsmonitor" end the sentence as "hooks,
// core.fsmonitor.".
std::string off_note(const std::vector<std::string>& keys) {
    std::string note = "Vellumora keeps this repository's own settings that run programs switched off until you trust "
                       "the repository: ";
    for (std::size_t i = 0; i < keys.size(); ++i) note += (i ? ", " : "") + keys[i];
    return note + ".";
}

} // namespace vm
