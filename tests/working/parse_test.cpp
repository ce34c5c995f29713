// Parsers of git's machine-readable output, on fixture texts.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "core/working/diff.hpp"
#include "core/working/status.hpp"

namespace vm {
namespace {

using namespace std::string_literals;

// Checks parse_status, parse_name_status and split_patch on texts built in memory, with no
// repository or process. The helpers ordinary, moved and unmerged assemble records of git's
// porcelain v2 status format, and this constant supplies the submodule field, three modes and two
// object ids between the status code and the path. Records end in NUL, so the literals carry the s
// suffix; as plain C strings they would stop at the first NUL. Tests that expect success go
// through parsed, while tests of refused input call parse_status directly.
const std::string kModes = " N... 100644 100644 100644 1111111 2222222 ";

// A record of type 1: xy holds the index state, then the worktree state, with a dot for unchanged.
std::string ordinary(const std::string& xy, const std::string& path) { return "1 " + xy + kModes + path + "\0"s; }
// A rename or copy spans two NUL-terminated pieces: the record itself, ending in the new path, and
// then the bare old path.
std::string moved(const std::string& xy, const std::string& score, const std::string& path, const std::string& old) {
    return "2 " + xy + kModes + score + " " + path + "\0"s + old + "\0"s;
}
// Unmerged records have four modes and three object ids, one more of each than kModes holds, so
// they need their own text.
std::string unmerged(const std::string& xy, const std::string& path) {
    return "u " + xy + " N... 100644 100644 100644 100644 1111111 2222222 3333333 " + path + "\0"s;
}

// Throws when the parse fails, so a test ends there with the parser's message instead of reading a
// result that does not exist.
StatusResult parsed(std::string_view out) {
    auto s = parse_status(out);
    if (!s) throw std::runtime_error(s.error().message());
    return *s;
}

TEST(ParseStatus, BranchHeadersWithUpstream) {
    auto s = parsed("# branch.oid 0123abcd\0# branch.head main\0# branch.upstream origin/main\0"
                          "# branch.ab +3 -2\0"s);
    EXPECT_EQ(s.oid, "0123abcd");
    EXPECT_EQ(s.branch, "main");
    EXPECT_EQ(s.upstream, "origin/main");
    EXPECT_EQ(s.ahead, 3);
    EXPECT_EQ(s.behind, 2);
    EXPECT_FALSE(s.detached);
}

TEST(ParseStatus, DetachedInitialAndMalformedHeaders) {
    // The word in brackets sets the flag and leaves the branch unset, while the commit id is still
    // reported.
    auto detached = parsed("# branch.oid 0123abcd\0# branch.head (detached)\0"s);
    EXPECT_TRUE(detached.detached);
    EXPECT_EQ(detached.branch, std::nullopt);
    EXPECT_EQ(detached.oid, "0123abcd");
    EXPECT_EQ(detached.upstream, std::nullopt);

    // Before the first commit git writes (initial) in place of an id, and the parser passes it on
    // as it is.
    auto initial = parsed("# branch.oid (initial)\0# branch.head main\0"s);
    EXPECT_EQ(initial.oid, "(initial)");
    EXPECT_EQ(initial.branch, "main");
    EXPECT_EQ(initial.ahead, 0);

    // The two counts are read separately: "+x1" is not a number and gives 0, but "-7" beside it
    // still gives 7. Unknown headers are ignored.
    auto malformed = parsed("# branch.ab +x1 -7\0# stash 3\0"s);
    EXPECT_EQ(malformed.ahead, 0);
    EXPECT_EQ(malformed.behind, 7);
}

TEST(ParseStatus, CountsAreDigitsAfterTheSign) {
    // After the sign only digits count. "--9223372036854775808" leaves a second minus and gives 0
    // instead of a negative count; "+9223372036854775808" is one more than a signed 64-bit number
    // can hold and also gives 0, as does a sign with nothing after it.
    for (auto [header, ahead, behind] : {std::tuple{"+1 --9223372036854775808", 1, 0},
                                         {"+9223372036854775808 -4", 0, 4}, {"+ -", 0, 0}}) {
        auto s = parsed("# branch.ab "s + header + "\0"s);
        EXPECT_EQ(s.ahead, ahead) << header;
        EXPECT_EQ(s.behind, behind) << header;
    }
}

// Records git never writes are refused rather than passed on.
TEST(ParseStatus, RecordsGitNeverWritesFailTheParse) {
    // The rows cover status codes with a non-ASCII character, a stray byte, a small letter or
    // three letters, and empty paths, including either half of a rename.
    for (const std::string& out :
         {ordinary("\xEF\xBF\xBD.", "a.txt"), ordinary("m.", "a.txt"), ordinary("M.", ""), ordinary("MMM", "a.txt"),
          moved("R.", "R100", "", "old.txt"), moved("R.", "R100", "new.txt", ""), unmerged("U\xEF", "a.txt"),
          unmerged("UU", ""), "? \0"s}) {
        // A valid record comes first, so the test also shows that one bad record fails the whole
        // parse instead of returning what was read before it.
        auto s = parse_status(ordinary("M.", "fine.txt") + out);
        ASSERT_FALSE(s) << out;
        EXPECT_EQ(s.error().message(), "Could not parse git output: unexpected record in git status output");
    }
}

TEST(ParseStatus, OrdinaryChangesKeepPathsByteForByte) {
    // The first letter fills the staged list and the second the unstaged list. "MM" therefore
    // appears in both, and ".." in neither.
    auto s = parsed(ordinary("M.", "src/a b.txt") + ordinary(".M", "say \"hi\".txt") +
                          ordinary("MM", "ünï cödé.txt") + ordinary("A.", "new.txt") + ordinary(".D", "gone.txt") +
                          ordinary(".T", "link") + ordinary("..", "odd"));
    EXPECT_EQ(s.staged, (std::vector<FileEntry>{{"src/a b.txt", "M", std::nullopt},
                                                {"ünï cödé.txt", "M", std::nullopt},
                                                {"new.txt", "A", std::nullopt}}));
    EXPECT_EQ(s.unstaged, (std::vector<FileEntry>{{"say \"hi\".txt", "M", std::nullopt},
                                                  {"ünï cödé.txt", "M", std::nullopt},
                                                  {"gone.txt", "D", std::nullopt},
                                                  {"link", "T", std::nullopt}}));
}

// After a rename or copy record the next NUL-terminated piece must be taken as the old path,
// whatever it looks like. The untracked file at the end shows that the parser is back in step
// afterwards.
TEST(ParseStatus, RenamesAndCopiesConsumeTheOldPathRecord) {
    // The old path "1 M. looks like a record" must not be parsed as one.
    auto s = parsed(moved("R.", "R100", "new name.txt", "1 M. looks like a record") +
                          moved("C.", "C75", "copy.txt", "orig.txt") + moved("RM", "R90", "moved.txt", "before.txt") +
                          "? after.txt\0"s);
    EXPECT_EQ(s.staged, (std::vector<FileEntry>{{"new name.txt", "R", "1 M. looks like a record"},
                                                {"copy.txt", "C", "orig.txt"},
                                                {"moved.txt", "R", "before.txt"}}));
    // "RM" is a staged rename edited again in the worktree. The unstaged entry has status M but
    // keeps the old path too.
    EXPECT_EQ(s.unstaged, (std::vector<FileEntry>{{"moved.txt", "M", "before.txt"}}));
    EXPECT_EQ(s.untracked, (std::vector<FileEntry>{{"after.txt", "?", std::nullopt}}));
}

TEST(ParseStatus, EveryUnmergedCodeGoesToConflictsOnly) {
    std::string out;
    for (auto xy : {"DD", "AU", "UD", "UA", "DU", "AA", "UU"}) out += unmerged(xy, std::string("f ") + xy);
    auto s = parsed(out);
    std::vector<FileEntry> want;
    // The reported letter is the first of the two: "AU" gives A and "DU" gives D.
    for (auto [xy, letter] : {std::pair{"DD", "D"}, {"AU", "A"}, {"UD", "U"}, {"UA", "U"}, {"DU", "D"}, {"AA", "A"},
                              {"UU", "U"}})
        want.push_back({std::string("f ") + xy, letter, std::nullopt});
    EXPECT_EQ(s.conflicts, want);
    EXPECT_TRUE(s.staged.empty());
    EXPECT_TRUE(s.unstaged.empty());
}

TEST(ParseStatus, UntrackedIgnoredAndMalformedRecords) {
    // Records with too few fields, an unknown type or no content are skipped without an error,
    // unlike the complete records with a bad code or an empty path that fail the parse above.
    // Ignored files are not reported.
    auto s = parsed("? new dir/a file.txt\0! ignored.log\0"s + "1 M. too few fields\0"s + "x unknown\0"s +
                          "\0"s + "2 R." + kModes + "R100 last.txt\0"s);
    EXPECT_EQ(s.untracked, (std::vector<FileEntry>{{"new dir/a file.txt", "?", std::nullopt}}));
    // A rename without a following record has no old path.
    EXPECT_EQ(s.staged, (std::vector<FileEntry>{{"last.txt", "R", std::nullopt}}));
    EXPECT_TRUE(s.unstaged.empty());
}

TEST(ParseStatus, JsonKeepsMemberOrderAndNulls) {
    auto s = parsed("# branch.head (detached)\0"s + moved("R.", "R100", "b", "a") + "? c\0"s);
    // Values missing from the input appear as null rather than being left out. The text is
    // compared as a whole, so the order of the members counts.
    EXPECT_EQ(s.to_json().dump(),
              R"({"branch":null,"upstream":null,"oid":null,"ahead":0,"behind":0,"detached":true,)"
              R"("staged":[{"path":"b","status":"R","orig_path":"a"}],"unstaged":[],)"
              R"("untracked":[{"path":"c","status":"?","orig_path":null}],"conflicts":[]})");
}

TEST(ParseNameStatus, TakesTheNewPathOfRenamesAndCopies) {
    // R and C entries are followed by two paths and the others by one, so reading "R100" as a
    // single-path entry would shift all later names. The score after the letter is not fixed: R100
    // and C75 both work.
    EXPECT_EQ(parse_name_status("M\0a.txt\0R100\0old\0new\0D\0gone.txt\0C75\0src\0copy\0A\0ünï.txt\0"s),
              (std::vector<std::string>{"a.txt", "new", "gone.txt", "copy", "ünï.txt"}));
    // A truncated rename takes the token that exists.
    EXPECT_EQ(parse_name_status("R100\0old\0"s), (std::vector<std::string>{"old"}));
    EXPECT_TRUE(parse_name_status("").empty());
}

TEST(SplitPatch, CutsFilesCountsHunkLinesOnlyAndFixesPaths) {
    // Inside a hunk, "-- a/x" removes the line "- a/x" and "+++plus" adds "++plus", so a.txt
    // counts one of each although both look like headers. The "No newline" marker counts as
    // neither.
    const std::string patch =
        "preamble dropped\n"
        "diff --git a/a.txt b/a.txt\n"
        "index 1..2 100644\n"
        "--- a/a.txt\n"
        "+++ b/a.txt\n"
        "@@ -1,2 +1,2 @@\n"
        "-- a/x\n"
        "+++plus\n"
        " same\r\n"
        "\\ No newline at end of file\n"
        "diff --git a/old name b/new name\n"
        "similarity index 100%\n"
        "rename from old name\n"
        "rename to new name\n"
        "diff --git a/img.png b/img.png\n"
        "Binary files a/img.png and b/img.png differ\n"
        "diff --git a/gone.txt b/gone.txt\n"
        "deleted file mode 100644\n"
        "--- a/gone.txt\n"
        "+++ /dev/null\n"
        "@@ -1 +0,0 @@\n"
        "-bye\n"
        "diff --git a/with space.txt b/with space.txt\n"
        "--- /dev/null\n"
        "+++ b/with space.txt\t\n"
        "@@ -0,0 +1 @@\n"
        "+hi\n"
        "diff --git a/extra b/extra\n";
    // The list names five files for six sections and is matched by position, so the last section
    // has to find its name by itself.
    auto files = split_patch(patch, {"a.txt", "new name", "img.png", "gone.txt", "with space.txt"});
    ASSERT_EQ(files.size(), 6u);
    EXPECT_EQ(files[0].path, "a.txt"); // "-- a/x" is a removed line, not a header
    EXPECT_EQ(files[0].additions, 1);
    EXPECT_EQ(files[0].deletions, 1);
    // The text before the first "diff --git" line is gone, and " same" has lost its carriage
    // return.
    EXPECT_EQ(files[0].patch, "diff --git a/a.txt b/a.txt\nindex 1..2 100644\n--- a/a.txt\n+++ b/a.txt\n"
                              "@@ -1,2 +1,2 @@\n-- a/x\n+++plus\n same\n\\ No newline at end of file\n");
    EXPECT_EQ(files[1].path, "new name");
    EXPECT_EQ(files[2].path, "img.png");
    // A binary file has no hunks, so there is nothing to count.
    EXPECT_EQ(files[2].additions + files[2].deletions, 0);
    // The new side of a deletion is /dev/null, which must not become the path.
    EXPECT_EQ(files[3].path, "gone.txt");
    EXPECT_EQ(files[3].deletions, 1);
    EXPECT_EQ(files[4].path, "with space.txt"); // git's trailing tab is not part of the name
    EXPECT_EQ(files[5].path, "extra");          // beyond the list: taken from the "diff --git" line
    EXPECT_EQ(files[5].to_json().dump(), R"({"path":"extra","additions":0,"deletions":0,"patch":"diff --git a/extra b/extra\n"})");
}

} // namespace
} // namespace vm
