// Parsers and pure helpers of the file commands, on fixture outputs.
#include <gtest/gtest.h>

#include <string>

#include "core/files/content.hpp"
#include "core/files/file_ops.hpp"
#include "core/files/search.hpp"
#include "core/files/tree.hpp"
#include "core/working/status.hpp"

namespace vm::test {
namespace {

using namespace std::string_literals;

// Feeds hand-written git output and status lists to the pure parts of the file commands, with no
// repository involved, and compares the results mostly as dumped JSON. build_tree merges
// NUL-separated path listings with a status result into sorted rows, and parse_grep turns raw grep
// output into capped hits. The remaining tests pin base64 padding and the JSON form of file
// content and restore results. Fixtures with embedded NULs need the s suffix, without which a
// string would end at the first NUL.
std::string tree_json(std::vector<TreeFile> files) { return to_json(std::move(files)).dump(); }

TEST(BuildTree, MergesListingsMarksAndIgnoredFoldersSortedByBytes) {
    StatusResult s;
    s.conflicts = {{"both.txt", "U", std::nullopt}};
    // both.txt is also listed as a conflict, and U wins over A. gone.txt is missing from the
    // tracked listing below, so its row comes from the status alone. The empty letter of odd.txt
    // is shown as M.
    s.staged = {{"both.txt", "A", std::nullopt}, {"new.txt", "A", std::nullopt}, {"gone.txt", "D", std::nullopt},
                {"moved.txt", "R", "old.txt"}, {"odd.txt", "", std::nullopt}};
    // When a path has two letters the stronger one is kept, whichever side it is on: M replaces
    // the staged A of new.txt, while the staged R of moved.txt outlasts an A.
    s.unstaged = {{"new.txt", "M", std::nullopt}, {"moved.txt", "A", std::nullopt}};
    s.untracked = {{"ü new.txt", "?", std::nullopt}};
    // Conflicted paths appear once per stage; the listing's order is not relied on.
    const std::string tracked = "both.txt\0both.txt\0new.txt\0moved.txt\0odd.txt\0clean.txt\0Z.txt\0"s;
    const std::string untracked = "ü new.txt\0"s;
    // A trailing slash marks a folder and is stripped, even when doubled, so "out//" becomes out.
    // A lone "/" leaves no name and gives no row. clean.txt is tracked as well, and that wins over
    // ignored.
    const std::string ignored = "build/\0clean.txt\0out//\0/\0debug.log\0"s;

    // Rows are sorted by byte value, so Z.txt comes before the lower-case names and "ü new.txt",
    // whose first byte is above ASCII, comes last.
    const auto files = build_tree(tracked, untracked, ignored, s);

    EXPECT_EQ(tree_json(files),
              R"([{"path":"Z.txt","status":"clean","ignored":false,"is_dir":false},)"
              R"({"path":"both.txt","status":"U","ignored":false,"is_dir":false},)"
              R"({"path":"build","status":"clean","ignored":true,"is_dir":true},)"
              R"({"path":"clean.txt","status":"clean","ignored":false,"is_dir":false},)"
              R"({"path":"debug.log","status":"clean","ignored":true,"is_dir":false},)"
              R"({"path":"gone.txt","status":"D","ignored":false,"is_dir":false},)"
              R"({"path":"moved.txt","status":"R","ignored":false,"is_dir":false},)"
              R"({"path":"new.txt","status":"M","ignored":false,"is_dir":false},)"
              R"({"path":"odd.txt","status":"M","ignored":false,"is_dir":false},)"
              R"({"path":"out","status":"clean","ignored":true,"is_dir":true},)"
              R"({"path":"ü new.txt","status":"?","ignored":false,"is_dir":false}])");
}

TEST(BuildTree, TieKeepsTheEarlierLetter) {
    StatusResult s;
    s.staged = {{"t.txt", "T", std::nullopt}};
    s.unstaged = {{"t.txt", "M", std::nullopt}};
    // T and M rank equally. The staged letter is seen first and an equal one does not replace it.
    const auto files = build_tree("t.txt\0"s, "", "", s);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].mark, 'T');
}

TEST(ParseGrep, SplitsAtTheFirstTwoNulsAndCountsFiles) {
    // Literals are split after \0 where a digit follows, because "\03" would be read as one octal
    // escape. Lines with fewer than two NULs or a bad number are skipped: 4294967295 still fits in
    // 32 bits, 4294967296 does not. Later NULs belong to the text.
    const std::string out = "a:b.txt\0" "3\0" "  x: y\0z\n"
                            "a:b.txt\0" "9\0" "\tsecond\n"
                            "\n"
                            "no nul here\n"
                            "one\0nul only\n"
                            "c.txt\0\0empty number\n"
                            "c.txt\0" "12x\0not a number\n"
                            "c.txt\0" "4294967296\0too big\n"
                            "d.txt\0" "4294967295\0max\n"
                            "a:b.txt\0" "1\0back again\n"s;
    // The file count goes up whenever the path changes from the previous hit, so a:b.txt, d.txt
    // and a:b.txt again make 3. The skipped c.txt lines add nothing.
    const auto r = parse_grep(out);
    EXPECT_EQ(r.to_json().dump(),
              R"({"hits":[{"path":"a:b.txt","line":3,"text":"x: y\u0000z"},)"
              R"({"path":"a:b.txt","line":9,"text":"second"},)"
              R"({"path":"d.txt","line":4294967295,"text":"max"},)"
              R"({"path":"a:b.txt","line":1,"text":"back again"}],"truncated":false,"files":3})");
}

TEST(ParseGrep, StopsAt2000HitsAndCutsTextTo400Characters) {
    std::string out;
    // Hit 2001 is dropped but sets truncated. Exactly 2000 hits, tried below, are a complete
    // answer.
    for (int i = 1; i <= 2001; ++i) out += "f.txt\0"s + std::to_string(i) + "\0hit\n"s;
    auto r = parse_grep(out);
    EXPECT_EQ(r.hits.size(), 2000u);
    EXPECT_TRUE(r.truncated);
    EXPECT_EQ(r.files, 1u);

    std::string exactly;
    for (int i = 0; i < 2000; ++i) exactly += "f.txt\0"s + std::to_string(i + 1) + "\0hit\n"s;
    EXPECT_FALSE(parse_grep(exactly).truncated);

    std::string wide;
    for (int i = 0; i < 500; ++i) wide += "é";
    // The leading spaces are trimmed before the cut, so they use up none of the 400 characters.
    r = parse_grep("f.txt\0" "1\0   "s + wide + "\n");
    ASSERT_EQ(r.hits.size(), 1u);
    EXPECT_EQ(r.hits[0].text.size(), 800u); // 400 two-byte characters, never a cut character
}


TEST(Base64, PadsTheLastGroup) {
    EXPECT_EQ(base64(""), "");
    // One byte left over needs two padding signs, two bytes need one, and a full group of three
    // needs none.
    EXPECT_EQ(base64("f"), "Zg==");
    EXPECT_EQ(base64("fo"), "Zm8=");
    EXPECT_EQ(base64("foo"), "Zm9v");
    EXPECT_EQ(base64("\xff\xfe\x00"s), "//4A");
}

TEST(FileContent, WritesEveryMemberWithNullForAbsent) {
    // Absent members are written as null, not left out, so a reader finds the same keys for each
    // kind of content.
    EXPECT_EQ(FileContent::too_large("mp4", 13000000).to_json().dump(),
              R"({"kind":"too_large","text":null,"data_url":null,"mime":null,"ext":"mp4","size":13000000,"no_final_newline":false})");
    EXPECT_EQ(RestoreOutcome{"removed"}.to_json().dump(), R"({"action":"removed"})");
}

} // namespace
} // namespace vm::test
