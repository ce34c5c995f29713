#pragma once
// Settings in a repository's own config that make git run a program (a filter, an fsmonitor hook, a
// diff text converter, ...). A repository cloned or unpacked from elsewhere brings its config with
// it, so until the user trusts it every run switches those settings off with "-c key=" overrides.
#include <sys/types.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/git/runner.hpp"
#include "core/json.hpp"

namespace vm {

// One entry of `git config --null --show-origin --show-scope --list`.
struct ConfigEntry {
    std::string scope;  // "system", "global", "local", "worktree", "command"
    std::string origin; // "file:<path>" and the like
    std::string key;    // section and name in lower case, a subsection as written
    std::string value;  // empty for a key without "=" (boolean true)
    bool has_value = false;
};

inline const Argv kConfigListing{"config", "--null", "--show-origin", "--show-scope", "--list"};
std::vector<ConfigEntry> parse_config_listing(std::string_view listing);

// The listings of repositories, each kept while the repository's own config files are unchanged, so
// a run costs a stat per file instead of a second git process.
class ConfigListings {
public:
    std::optional<std::vector<ConfigEntry>> find(const std::string& repo);
    void keep(const std::string& repo, const std::vector<ConfigEntry>& entries);

    // One version of a file: a rewrite changes its times, a replacement its inode.
    struct Stamp {
        std::string path;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        long long mtime_ns = 0, ctime_ns = 0;
        bool operator==(const Stamp&) const = default;
    };

private:
    struct Kept {
        std::vector<Stamp> stamps;
        std::vector<ConfigEntry> entries;
    };
    std::mutex mutex_;
    std::map<std::string, Kept> kept_;
};

struct ProgramSetting {
    std::string key;
    std::string value;
    std::string text() const { return key + "=" + value; } // how an allowed setting is stored
    Json to_json() const { return Json{{"key", key}, {"value", value}}; }
};

// The repository's own entries (local and worktree scope, included files too) that run a program.
std::vector<ProgramSetting> program_settings(const std::vector<ConfigEntry>& entries);

// Programs in the repository's own hooks folder (its git folder's "hooks"), which git runs on
// commit, checkout, merge or push when no config names another hooks folder. Each is listed as
// {"hook", "<path from the worktree>"}; sample hooks are not programs git runs.
std::vector<ProgramSetting> hook_settings(const std::string& repo, const std::vector<ConfigEntry>& entries);

// The "-c" arguments that switch off every program setting of the repository not in `allowed`
// (texts of ProgramSetting), and the keys they switch off. The user's own values of the same keys
// are given again after the neutral one, so only the repository's are dropped. Reads also make its
// required filters optional, so a view never fails for a filter that is off; a writing run fails
// instead of storing unfiltered content.
struct Neutralised {
    Argv args;
    std::vector<std::string> keys;
};
// Hooks not allowed switch the whole hooks folder off.
Neutralised neutralise(const std::vector<ConfigEntry>& entries, const std::vector<ProgramSetting>& hooks,
                       const std::vector<std::string>& allowed, RunMode mode);

// Added to the error of a run that failed with settings switched off: why the action may lack them.
std::string off_note(const std::vector<std::string>& keys);

} // namespace vm
