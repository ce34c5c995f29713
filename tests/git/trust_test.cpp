// Which settings of a repository's own config run programs, and the overrides that switch them off.
#include <gtest/gtest.h>

#include "core/git/trust.hpp"

using namespace vm;
using namespace std::string_literals;

namespace {

// Builds one record of git's NUL-separated config listing: scope, origin, then key and value
// parted by a newline. The s suffix is essential, since a plain literal would end at its first
// NUL.
std::string entry(const std::string& scope, const std::string& key, const std::string& value) {
    return scope + "\0file:x\0"s + key + "\n" + value + "\0"s;
}

TEST(ProgramSettings, OnlyTheRepositorysOwnProgramKeysCount) {
    struct Row {
        std::string key, value;
        bool runs;
    };
    // Section and variable names are in lower case, but the middle part keeps its case and may
    // contain dots. In filter.Mixed.Case.smudge the section ends at the first dot and the variable
    // starts after the last.
    const Row rows[] = {
        {"core.fsmonitor", "/tmp/hook", true},
        {"core.fsmonitor", "true", false}, // git's own daemon
        {"core.hookspath", "hooks", true},
        {"core.sshcommand", "ssh -i key", true},
        {"core.askpass", "pass", true},
        {"core.editor", "vi", false},
        {"filter.lfs.clean", "git-lfs clean -- %f", true},
        {"filter.Mixed.Case.smudge", "s", true},
        {"filter.lfs.process", "git-lfs filter-process", true},
        {"filter.lfs.required", "true", false},
        {"diff.external", "d", true},
        {"diff.bin.textconv", "hexdump", true},
        {"diff.bin.command", "d", true},
        {"diff.renames", "true", false},
        {"merge.ours.driver", "true", true},
        {"credential.helper", "store", true},
        {"credential.https://host.helper", "h", true},
        {"gpg.program", "g", true},
        {"gpg.ssh.program", "g", true},
        {"gpg.ssh.defaultkeycommand", "g", true},
        {"remote.origin.uploadpack", "u", true},
        {"remote.origin.receivepack", "r", true},
        {"remote.origin.url", "u", false},
    };
    for (const auto& r : rows) {
        // Each row is tried in two scopes. The same key and value that count as local must give
        // nothing as global, because global settings belong to the user and not to the repository.
        const auto local = program_settings(parse_config_listing(entry("local", r.key, r.value)));
        EXPECT_EQ(local.size(), r.runs ? 1u : 0u) << r.key;
        EXPECT_TRUE(program_settings(parse_config_listing(entry("global", r.key, r.value))).empty()) << r.key;
    }
    // This record has no newline, so there is a key but no value at all, which differs from an
    // empty value.
    const auto bare_key = program_settings(parse_config_listing("local\0file:x\0core.fsmonitor\0"s));
    EXPECT_TRUE(bare_key.empty()); // a key without "=" is boolean true
}

// The worktree scope counts as the repository's own, just like local. user.name starts no program
// and is left alone.
TEST(ProgramSettings, OverridesDropOnlyTheRepositorysValuesOfWhatIsNotAllowed) {
    const auto entries = parse_config_listing(entry("global", "credential.helper", "cache") +
                                              entry("local", "credential.helper", "evil") +
                                              entry("local", "filter.x.clean", "c") +
                                              entry("local", "filter.x.smudge", "s") +
                                              entry("worktree", "core.hookspath", "h") +
                                              entry("local", "gpg.program", "g") + entry("local", "user.name", "n"));
    // An empty credential.helper clears the whole list of helpers, so the user's own "cache" has
    // to be added again after it. gpg.program is missing because its exact "key=value" is in the
    // allowed list. required=false appears once for filter x, although both clean and smudge are
    // switched off; without it git would fail on a required filter that does nothing.
    const auto read = neutralise(entries, {}, {"gpg.program=g"}, RunMode::ReadOnly);
    EXPECT_EQ(read.args, (Argv{"-c", "credential.helper=", "-c", "credential.helper=cache", "-c", "filter.x.clean=",
                               "-c", "filter.x.required=false", "-c", "filter.x.smudge=", "-c",
                               "core.hookspath=/dev/null"}));
    // Names what was switched off, in the order of the listing. The added filter.x.required is not
    // reported, since the repository never set it here.
    EXPECT_EQ(read.keys, (std::vector<std::string>{"credential.helper", "filter.x.clean", "filter.x.smudge", "core.hookspath"}));
    // A writing run leaves filter.x.required as it is, so a filter marked required makes git stop
    // instead of storing unfiltered content.
    const auto write = neutralise(entries, {}, {"gpg.program=g"}, RunMode::Writing);
    EXPECT_EQ(write.args, (Argv{"-c", "credential.helper=", "-c", "credential.helper=cache", "-c", "filter.x.clean=",
                                "-c", "filter.x.smudge=", "-c", "core.hookspath=/dev/null"}));
    // A changed value is a new setting: what was allowed no longer covers it.
    EXPECT_EQ(neutralise(entries, {}, {"gpg.program=other"}, RunMode::Writing).keys.back(), "gpg.program");
    // With nothing to switch off, the command line stays unchanged.
    EXPECT_TRUE(neutralise(parse_config_listing(entry("local", "user.name", "n")), {}, {}, RunMode::Writing).args.empty());
}

// A repository's own protocol policy could let an "ext::" address run a command on fetch.
TEST(ProgramSettings, ARepositorysProtocolPolicyCannotAllowExt) {
    // protocol.allow also covers ext when ext has no setting of its own, and "user" would still
    // permit it on a direct fetch, so ext gets its own "never". For a repeated -c the last one
    // wins: in the third row the user's ext setting follows "never" and so stays in force. In the
    // last row only the user has set a policy, and nothing is added.
    const struct {
        std::string config;
        Argv args;
    } rows[] = {
        {entry("local", "protocol.ext.allow", "always"), {"-c", "protocol.ext.allow=never"}},
        {entry("local", "protocol.allow", "always"), {"-c", "protocol.allow=user", "-c", "protocol.ext.allow=never"}},
        {entry("global", "protocol.ext.allow", "user") + entry("local", "protocol.allow", "always"),
         {"-c", "protocol.allow=user", "-c", "protocol.ext.allow=never", "-c", "protocol.ext.allow=user"}},
        {entry("global", "protocol.allow", "always"), {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(neutralise(parse_config_listing(row.config), {}, {}, RunMode::Writing).args, row.args) << row.config;
}

} // namespace
