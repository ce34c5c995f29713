// The parsers of git's output, on fixture text.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/history/branch.hpp"
#include "core/history/log.hpp"
#include "core/history/output.hpp"
#include "core/history/stash.hpp"
#include "core/history/tag.hpp"

namespace vm {
namespace {

// Binary mode brings separators, NULs and newlines to the parser unaltered. An absent or empty
// file records a failure without ending the test, because ADD_FAILURE is not fatal and the empty
// string is still returned.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(VM_SOURCE_DIR) + "/tests/fixtures/history/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    if (s.str().empty()) ADD_FAILURE() << "missing fixture " << name;
    return s.str();
}

TEST(LogParse, RecordsWithMergeRootDecorationsAndShiftedFields) {
    auto commits = parse_log(fixture("log_records.txt"));
    ASSERT_EQ(commits.size(), 3u); // the record with four fields is dropped

    EXPECT_EQ(commits[0].to_json(), Json::parse(R"({
        "hash": "c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3", "short": "c3c3c3c",
        "parents": ["b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2", "a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1"],
        "author_name": "Ann Merge", "author_email": "ann@example.com", "author_time": 1700000300,
        "subject": "Merge branch 'feature/x'", "body": "",
        "refs": [{"name": "main", "kind": "head"}, {"name": "origin/main", "kind": "remote"},
                 {"name": "stable", "kind": "tag"}]})"));
    // Collecting the keys in iteration order pins the order of the JSON output as well as its
    // content. The object gets a name because items() only refers to it, and a temporary would be
    // gone before the loop body ran.
    std::vector<std::string> keys;
    const Json first = commits[0].to_json();
    for (const auto& item : first.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"hash", "short", "parents", "author_name", "author_email", "author_time",
                                              "subject", "body", "refs"}));

    // A unit separator inside the subject cuts it there; the rest becomes the body.
    EXPECT_EQ(commits[1].subject, "Subject with a");
    EXPECT_EQ(commits[1].body, "unit separator");
    EXPECT_EQ(commits[1].author_time, 1700000200);
    EXPECT_EQ(commits[1].refs[0].to_json(), Json::parse(R"({"name": "feature/x", "kind": "local"})"));
    // A slash in the name does not decide the kind: feature/x above stays local, while
    // origin/feature/x is remote.
    EXPECT_EQ(commits[1].refs[1].to_json(), Json::parse(R"({"name": "origin/feature/x", "kind": "remote"})"));

    // No parents must give an empty list, not a list holding one empty hash.
    EXPECT_TRUE(commits[2].parents.empty());
    EXPECT_EQ(commits[2].author_time, 0);
    EXPECT_EQ(commits[2].author_name, "Çelik Root");
    EXPECT_EQ(commits[2].body, "Body line one\nline two");
    EXPECT_TRUE(commits[2].refs.empty());
}

TEST(LogParse, LeadingWhitespaceOfBodyKeptTrailingDropped) {
    // One record of nine fields: hash, short hash, parents, author name, email, time, decorations,
    // subject and body, closed by the record separator. The literal is split after some separators
    // because a hex escape takes every hex digit that follows, so \x1fa would be read as one
    // longer escape.
    std::string rec = "h\x1fs\x1f\x1f" "a\x1f" "e\x1f" " -42 \x1f\x1fsub\x1f  body  \n\n\x1e\n";
    auto commits = parse_log(rec);
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].body, "  body");
    // The spaces around the number are skipped, and the sign is kept: -42 is a time 42 seconds
    // before the Unix epoch.
    EXPECT_EQ(commits[0].author_time, -42);
    EXPECT_TRUE(parse_log("").empty());
    // Whitespace before and after a record separator does not make a commit.
    EXPECT_TRUE(parse_log("\n \x1e\n").empty());
}

TEST(LogParse, FileLogPathsFollowRenamesAndCarryOverCommitsWithoutStatus) {
    // Builds a nine-field record that varies only in its hash. The status text that follows a
    // record in the output below belongs to that record's commit.
    auto rec = [](const char* hash) { return std::string(hash) + "\x1fh\x1f\x1f" "a\x1f" "e\x1f" "1\x1f\x1fs\x1f\x1e"; };
    using namespace std::string_literals;
    // The s suffix keeps the NULs, at which a plain literal would end. Read from newest to oldest,
    // c3 modifies "new name.txt", b2 renames Old/a.txt to it, a1merge has no status and so takes
    // the name from before the rename, Old/a.txt, and 0root adds the file under that name.
    std::string out = rec("c3") + "\nM\0new name.txt\0\0"s + rec("b2") + "\nR100\0Old/a.txt\0new name.txt\0\0"s +
                      rec("a1merge") + "\0"s + rec("0root") + "\nA\0Old/a.txt\0"s;
    std::vector<std::pair<std::string, std::string>> got;
    // A commit without a path shows up as "-", so a failure prints which one lost it.
    for (const auto& c : parse_file_log(out)) got.emplace_back(c.hash, c.path.value_or("-"));
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                       {"c3", "new name.txt"}, {"b2", "new name.txt"}, {"a1merge", "Old/a.txt"}, {"0root", "Old/a.txt"}}));
    EXPECT_EQ(parse_file_log(out)[0].to_json()["path"], "new name.txt");
    // The key is absent here, not null.
    EXPECT_FALSE(parse_file_log(out)[0].to_json().contains("orig_path"));
    EXPECT_EQ(parse_file_log(out)[1].to_json()["orig_path"], "Old/a.txt"); // the commit that renamed it
}

TEST(Decorations, Table) {
    struct Row {
        const char* printed;
        std::vector<std::pair<std::string, std::string>> labels;
    };
    // The branch behind the HEAD arrow gets the kind head, and a bare HEAD is a head label itself.
    // A remote's own HEAD gives no label, but the local branch topic/HEAD does. Input of only
    // commas and spaces gives an empty list.
    const Row rows[] = {
        // Full ref names, as the log asks git for them.
        {"HEAD -> refs/heads/main, refs/remotes/origin/main, refs/remotes/origin/HEAD, tag: refs/tags/stable",
         {{"main", "head"}, {"origin/main", "remote"}, {"stable", "tag"}}},
        {"HEAD -> refs/heads/feature/x", {{"feature/x", "head"}}},
        {"refs/heads/feature/x, refs/remotes/upstream/feature/x", {{"feature/x", "local"}, {"upstream/feature/x", "remote"}}},
        {"HEAD, tag: refs/tags/v1.0", {{"HEAD", "head"}, {"v1.0", "tag"}}},
        {"refs/heads/topic/HEAD", {{"topic/HEAD", "local"}}},
        {"refs/stash", {{"refs/stash", "remote"}}},
        // Short names keep the plain rules.
        {"HEAD -> main, origin/main, origin/HEAD, tag: stable", {{"main", "head"}, {"origin/main", "remote"}, {"stable", "tag"}}},
        {"HEAD", {{"HEAD", "head"}}},
        {"develop", {{"develop", "local"}}},
        {" , ,", {}},
        {"", {}},
    };
    for (const auto& row : rows) {
        auto labels = parse_decorations(row.printed);
        std::vector<std::pair<std::string, std::string>> got;
        for (const auto& l : labels) got.emplace_back(l.name, l.kind);
        // The printed text identifies the failing row, as the rows have no names.
        EXPECT_EQ(got, row.labels) << row.printed;
    }
}

TEST(CommitFilesParse, RenamesCopiesAndPlainChanges) {
    // Comparing one JSON array checks order, count and fields together. Plain changes carry
    // orig_path as null, unlike the file log's commits, which leave the key out.
    Json got = Json::array();
    for (const auto& f : parse_commit_files(fixture("diff_tree.z"))) got.push_back(f.to_json());
    EXPECT_EQ(got, Json::parse(R"([
        {"path": "b.txt", "status": "R", "orig_path": "a.txt"},
        {"path": "src/main.c", "status": "M", "orig_path": null},
        {"path": "new dir/ünï.txt", "status": "A", "orig_path": null},
        {"path": "gone.txt", "status": "D", "orig_path": null},
        {"path": "copy.txt", "status": "C", "orig_path": "orig.txt"},
        {"path": "link", "status": "T", "orig_path": null}])"));
    // A truncated rename stops the walk.
    EXPECT_TRUE(parse_commit_files(std::string("R100\0a", 6)).empty());
}

TEST(BranchParse, ForEachRefLines) {
    Json got = Json::array();
    for (const auto& b : parse_branches(fixture("branches.txt"))) got.push_back(b.to_json());
    // A missing upstream or track is null, whereas committed is a number in every row, 0 for old
    // and minimal. The track text keeps git's brackets.
    EXPECT_EQ(got, Json::parse(R"([
        {"name": "feature/x", "oid": "b2b2b2b", "upstream": "origin/feature/x", "track": "[ahead 1, behind 2]",
         "is_remote": false, "committed": 1700000200},
        {"name": "main", "oid": "c3c3c3c", "upstream": "origin/main", "track": null, "is_remote": false,
         "committed": 1700000300},
        {"name": "old", "oid": "a1a1a1a", "upstream": "origin/old", "track": "[gone]", "is_remote": false,
         "committed": 0},
        {"name": "origin/main", "oid": "c3c3c3c", "upstream": null, "track": null, "is_remote": true,
         "committed": 1700000300},
        {"name": "minimal", "oid": "a1a1a1a", "upstream": null, "track": null, "is_remote": false, "committed": 0}])"));
}

TEST(TagParse, ForEachRefLines) {
    Json got = Json::array();
    for (const auto& t : parse_tags(fixture("tags.txt"))) got.push_back(t.to_json());
    // A tag without a subject has an empty string there, not null.
    EXPECT_EQ(got, Json::parse(R"([
        {"name": "v2.0", "oid": "e7e7e7e", "subject": "Release two"},
        {"name": "light", "oid": "a1a1a1a", "subject": ""},
        {"name": "bare", "oid": "b2b2b2b", "subject": ""}])"));
}

TEST(StashParse, NulSeparatedEntries) {
    Json got = Json::array();
    for (const auto& s : parse_stashes(fixture("stash_list.z"))) got.push_back(s.to_json());
    // The id is a position, which git renumbers when an earlier entry is dropped, while the hash
    // stays with its entry.
    EXPECT_EQ(got, Json::parse(R"([
        {"id": "stash@{0}", "hash": "e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5", "message": "On main: second"},
        {"id": "stash@{1}", "hash": "f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6", "message": "WIP on main: 1234567 first"}])"));
}

TEST(ShownOutput, TerminalTextAndFirstLine) {
    // git 2.39's rebase progress, with and without a dumb terminal.
    EXPECT_EQ(terminal_text("Rebasing (1/1)\r\r\x1b[KSuccessfully rebased and updated refs/heads/topic.\n"),
              "Successfully rebased and updated refs/heads/topic.\n");
    // Text before a carriage return is overwritten, so the progress and the 80 blanks go and Done
    // stays. A carriage return right before a newline is part of the line end and erases nothing.
    // Tabs are kept.
    EXPECT_EQ(terminal_text("Rebasing (1/2)\r" + std::string(80, ' ') + "\rDone\r\n\tfile.txt\n"), "Done\n\tfile.txt\n");
    // The window title up to its closing BEL, the colour sequences and the stray control character
    // all vanish.
    EXPECT_EQ(terminal_text("\x1b]0;title\x07plain \x1b[1;31mred\x1b[m\x01"), "plain red");
    EXPECT_EQ(first_output_line({"\n  [main 1234567] Pick it\r\n more\n", "ignored", 0}), "[main 1234567] Pick it");
    // The first text holds only whitespace, so the line comes from the second; above, a usable
    // first text wins.
    EXPECT_EQ(first_output_line({" \n ", "\n warning: x\nsecond", 0}), "warning: x");
    EXPECT_EQ(first_output_line({"", "", 0}), "");
    // Unlike first_output_line, this keeps all lines. Only the outer whitespace goes, so the
    // indent of the second line stays.
    EXPECT_EQ(reply_text({"  \n", "  To origin\n   abc..def  main -> main\n", 0}), "To origin\n   abc..def  main -> main");
}

} // namespace
} // namespace vm
