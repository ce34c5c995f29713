// The tree listing, file content and search on real repositories.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/files/content.hpp"
#include "core/files/search.hpp"
#include "core/files/tree.hpp"
#include "core/git/events.hpp"
#include "tests/files/repo_fixture.hpp"

namespace vm::test {
namespace {

using namespace std::string_literals;

// Checks the reading side of the file commands against real repositories: the tree with its status
// marks, the content of single files, and text search. Each test builds its state through the
// RepoTest fixture, calls the command and compares the answer, often as dumped JSON, so field
// order and null members are pinned too. Content runs a table of files through one classification
// test. The later search tests compare a run that stops early, and one that streams its hits, with
// a plain run of the same query.
class ReadCommands : public RepoTest {};

TEST_F(ReadCommands, TreeListsIgnoredFoldersOnceAndMarksEveryChange) {
    write(".gitignore", "build/\n*.log\n");
    write("kept.log", "tracked although ignored");
    // The -f is needed because *.log would make git refuse the file. Once tracked it counts as an
    // ordinary file, so its row says ignored is false although the pattern matches.
    git({"add", "-f", "kept.log"});
    write("src/a.c", "a");
    write("src/b.c", "b");
    write("gone.txt", "g");
    write("staged-gone.txt", "s");
    commit_all();
    // Two files at different depths inside an ignored folder must give one row for build and none
    // for its content.
    write("build/out/x.o", "x");
    write("build/y.o", "y");
    write("debug.log", "d");
    write("src/a.c", "changed");
    // Removed from disk but not from the index, so git still lists it as tracked. The staged
    // removal that follows has left the index as well, and its row can come only from the status.
    // Both show D.
    fs::remove(root / "gone.txt");
    git({"rm", "-q", "staged-gone.txt"});
    write("new.txt", "n");
    git({"add", "new.txt"});
    // Editing after the add gives the file A in the index and M in the worktree; the row shows M.
    write("new.txt", "n2");
    // Git puts quotes and escapes around such a name in its default line output. The row must
    // carry the plain name.
    write("untracked dir/ü.txt", "u");

    auto tree = list_tree(runner, repo);
    ASSERT_TRUE(tree) << tree.error().message();
    std::string got;
    // One row per line makes a mismatch readable as a difference between lines.
    for (const auto& f : to_json(std::move(*tree))) got += f.dump() + "\n";
    EXPECT_EQ(got,
              R"({"path":".gitignore","status":"clean","ignored":false,"is_dir":false})"
              "\n"
              R"({"path":"build","status":"clean","ignored":true,"is_dir":true})"
              "\n"
              R"({"path":"debug.log","status":"clean","ignored":true,"is_dir":false})"
              "\n"
              R"({"path":"gone.txt","status":"D","ignored":false,"is_dir":false})"
              "\n"
              R"({"path":"kept.log","status":"clean","ignored":false,"is_dir":false})"
              "\n"
              R"({"path":"new.txt","status":"M","ignored":false,"is_dir":false})"
              "\n"
              R"({"path":"src/a.c","status":"M","ignored":false,"is_dir":false})"
              "\n"
              R"({"path":"src/b.c","status":"clean","ignored":false,"is_dir":false})"
              "\n"
              R"({"path":"staged-gone.txt","status":"D","ignored":false,"is_dir":false})"
              "\n"
              R"({"path":"untracked dir/ü.txt","status":"?","ignored":false,"is_dir":false})"
              "\n");
}

TEST_F(ReadCommands, TreeListsAnUntrackedNestedRepositoryAsAFolder) {
    write("a.txt", "a");
    commit_all();
    // Git does not look inside an untracked repository and reports just its folder. The row is
    // therefore a folder marked "?", and inner.txt does not appear.
    git({"init", "-q", "nested"});
    write("nested/inner.txt", "i");
    auto tree = list_tree(runner, repo);
    ASSERT_TRUE(tree) << tree.error().message();
    EXPECT_EQ(to_json(std::move(*tree)).dump(),
              R"([{"path":"a.txt","status":"clean","ignored":false,"is_dir":false},)"
              R"({"path":"nested","status":"?","ignored":false,"is_dir":true}])");
}

TEST_F(ReadCommands, TreeIsSentAgainOnlyWhenItChanged) {
    write("a.txt", "a");
    commit_all();
    // With no hash to compare against, the full list is sent. The hash that comes with it is what
    // the caller hands back on the next call.
    auto first = list_tree_if_changed(runner, repo, std::nullopt);
    ASSERT_TRUE(first) << first.error().message();
    EXPECT_EQ((*first)["files"].size(), 1u);
    const std::string hash = (*first)["hash"];
    auto same = list_tree_if_changed(runner, repo, hash);
    // An equal hash gives null for files. That differs from an empty list, which would mean a tree
    // without files.
    EXPECT_EQ(*same, (Json{{"hash", hash}, {"files", nullptr}}));
    write("a.txt", "changed");
    auto changed = list_tree_if_changed(runner, repo, hash);
    EXPECT_NE((*changed)["hash"], hash);
    EXPECT_EQ((*changed)["files"][0]["status"], "M");
}

TEST_F(ReadCommands, TreeOutsideARepositoryFails) {
    // The outside folder belongs to no repository, and that must be reported as its own kind of
    // error and not as an empty tree.
    auto tree = list_tree(runner, outside.string());
    ASSERT_FALSE(tree);
    EXPECT_EQ(tree.error().kind, ErrorKind::NotARepo);
}

// --- content ---

struct ContentCase {
    const char* name;
    std::string file;
    std::string bytes;
    // The kind expected from the file's name, size and bytes together.
    std::string kind;
    std::string ext;
    // Whether the bytes should come back as text. When true, the test also compares the text with
    // the bytes written.
    bool has_text;
};

class Content : public ReadCommands, public ::testing::WithParamInterface<ContentCase> {};

TEST_P(Content, ClassifiesByExtensionSizeAndBytes) {
    const auto& c = GetParam();
    write(c.file, c.bytes);
    auto r = get_file_content(runner, repo, c.file);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->kind, c.kind);
    EXPECT_EQ(r->ext, c.ext);
    // The size is that of the file on disk, so it is filled in even when the content is withheld
    // as too large or binary.
    EXPECT_EQ(r->size, c.bytes.size());
    EXPECT_EQ(r->text.has_value(), c.has_text);
    if (c.has_text) {
        EXPECT_EQ(*r->text, c.bytes);
    }
}

// Gives at + 10 characters with a single NUL at index at, so the file goes on past the NUL and the
// NUL is never its last byte.
std::string with_nul_at(std::size_t at) {
    std::string s(at + 10, 'a');
    s[at] = '\0';
    return s;
}

// Rows sit on both sides of each limit. A NUL at index kBinaryProbeBytes - 1 is the last byte
// probed and makes the file binary; one place later it goes unseen and the file is text. The
// latin1 row has no NUL but is not valid UTF-8, which also makes it binary.
INSTANTIATE_TEST_SUITE_P(
    Files, Content,
    ::testing::Values(ContentCase{"text_at_limit", "a.txt", std::string(kMaxTextBytes, 'a'), "text", "txt", true},
                      ContentCase{"text_over_limit", "a.txt", std::string(kMaxTextBytes + 1, 'a'), "too_large", "txt", false},
                      ContentCase{"nul_inside_probe", "n.bin", with_nul_at(kBinaryProbeBytes - 1), "binary", "bin", false},
                      ContentCase{"nul_after_probe", "n.dat", with_nul_at(kBinaryProbeBytes), "text", "dat", true},
                      ContentCase{"latin1", "l.txt", "caf\xe9\n", "binary", "txt", false},
                      ContentCase{"dotfile", ".env", "A=1\n", "text", "", true},
                      ContentCase{"empty", "e.md", "", "text", "md", true},
                      ContentCase{"svg_not_utf8", "i.svg", "<svg>\xff</svg>", "binary", "svg", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadCommands, ContentOfMediaIsADataUrl) {
    // Four bytes are no complete picture, so the kind rests on the extension, which is matched and
    // reported in lower case.
    write("pic.PNG", "\x89PNG");
    auto r = get_file_content(runner, repo, "pic.PNG");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->to_json().dump(),
              R"({"kind":"image","text":null,"data_url":"data:image/png;base64,iVBORw==","mime":"image/png","ext":"png","size":4,"no_final_newline":false})");

    write("v.mp4", "");
    // Growing the empty file sets its size without writing 13 MB of data by hand. The size alone
    // has to be enough to refuse it.
    fs::resize_file(root / "v.mp4", 13'000'000);
    r = get_file_content(runner, repo, "v.mp4");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, "too_large");
    EXPECT_EQ(r->size, 13'000'000u);
}

TEST_F(ReadCommands, ContentOfSvgIsTextAndDataUrl) {
    write("i.svg", "<svg/>");
    auto r = get_file_content(runner, repo, "i.svg");
    ASSERT_TRUE(r);
    // An svg can be shown as a picture or as source, so both members are filled. The missing last
    // newline is flagged here, while the png above also lacks one and reports false.
    EXPECT_EQ(r->to_json().dump(),
              R"({"kind":"text","text":"<svg/>","data_url":"data:image/svg+xml;base64,PHN2Zy8+","mime":"image/svg+xml","ext":"svg","size":6,"no_final_newline":true})");
}

TEST_F(ReadCommands, ContentFailures) {
    fs::create_directories(root / "dir");
    auto r = get_file_content(runner, repo, "dir");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().detail, "that path is a folder");
    // The missing file fails while its path is being resolved, so the message speaks of the path
    // and not of reading.
    r = get_file_content(runner, repo, "missing.txt");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().detail, "could not resolve repository path: No such file or directory");
}

TEST_F(ReadCommands, ContentOfAPipeDoesNotBlock) {
    // Opening a pipe for reading normally waits until something opens it for writing, and nothing
    // here does. An ordinary open would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
    auto r = get_file_content(runner, repo, "pipe");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, "binary");
}

// --- search ---

TEST_F(ReadCommands, GrepSearchesTrackedAndUntrackedButNotIgnoredFiles) {
    write(".gitignore", "*.log\n");
    write("t.txt", "  needle one\nnothing\n");
    commit_all();
    write("u.txt", "a needle\n");
    write("i.log", "needle\n");
    write("dot.txt", "axb\na.b\n");
    // With the second field false, letter case is ignored, so NEEDLE finds needle. The indentation
    // of t.txt is gone from the hit, and i.log is missing because it is ignored.
    auto r = grep_repo(runner, repo, {"NEEDLE", false, false, false});
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->to_json().dump(),
              R"({"hits":[{"path":"t.txt","line":1,"text":"needle one"},{"path":"u.txt","line":1,"text":"a needle"}],"truncated":false,"files":2})");

    r = grep_repo(runner, repo, {"a.b", true, false, false});
    ASSERT_TRUE(r);
    ASSERT_EQ(r->hits.size(), 1u);
    EXPECT_EQ(r->hits[0].line, 2u);

    // Git grep exits with status 1 when nothing matches. That has to become an empty answer, not
    // an error.
    r = grep_repo(runner, repo, {"absent", true, false, false});
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->hits.empty());
}

TEST_F(ReadCommands, GrepCapsHitsAndLineLength) {
    std::string many;
    for (int i = 0; i < 2500; ++i) many += "match\n";
    write("many.txt", many);
    // The tab and spaces in front are trimmed first, then 400 characters are kept: "match" plus
    // 395 of the 10,000 letters.
    write("wide.txt", "\t   match" + std::string(10'000, 'w') + "\n");
    auto r = grep_repo(runner, repo, {"match", true, false, false});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->hits.size(), 2000u);
    EXPECT_TRUE(r->truncated);

    // The extra w rules out the 2500 short lines of many.txt and leaves the one wide line.
    r = grep_repo(runner, repo, {"matchw", true, false, false});
    ASSERT_TRUE(r);
    ASSERT_EQ(r->hits.size(), 1u);
    EXPECT_EQ(r->hits[0].text, "match" + std::string(395, 'w'));
}

TEST_F(ReadCommands, GrepStopsReadingAtItsCapWithTheSameAnswerAsAWholeRead) {
    std::string lines;
    for (int i = 0; i < 3000; ++i) lines += "match " + std::to_string(i) + "\n";
    for (int f = 0; f < 40; ++f) write("f" + std::to_string(f) + ".txt", lines);
    const GrepQuery q{"match", true, false, false};
    auto r = grep_repo(runner, repo, q);
    ASSERT_TRUE(r) << r.error().message();

    Argv uncapped = grep_args(q);
    // The removed option limits the hits per file to one more than the cap, so that parsing can
    // tell a full answer from a cut one. Without it git prints 40 times 3000 matches, the
    // reference for the comparison below.
    std::erase(uncapped, "--max-count=" + std::to_string(kMaxGrepHits + 1));
    auto whole = runner.run_git(repo, uncapped, RunMode::ReadOnly);
    ASSERT_TRUE(whole);
    // Parsing the whole output applies the same cap, so stopping early must change neither the
    // hits nor the file count nor the truncated flag.
    EXPECT_EQ(r->to_json().dump(), parse_grep(whole->out).to_json().dump());
    EXPECT_TRUE(r->truncated);
    EXPECT_EQ(r->hits.size(), kMaxGrepHits);

    auto capped = runner.run_git_until(repo, grep_args(q), RunMode::ReadOnly, GrepReader{});
    ASSERT_TRUE(capped);
    EXPECT_TRUE(capped->stopped);
    // The per-file limit alone would still let 40 times 2001 lines through, about two thirds of
    // the whole. Staying below a quarter shows that reading really stopped early.
    EXPECT_LT(capped->out.size(), whole->out.size() / 4);
}

TEST_F(ReadCommands, GrepSendsItsHitsInBatchesWhileGitRunsAndAnswersAsWithout) {
    // Far more output than a pipe holds, so git's output arrives in many pieces.
    for (int f = 0; f < 30; ++f) {
        std::string lines;
        // The padding makes each line over 300 bytes. 30 files of 60 lines give 1800 hits, below
        // the cap of 2000, so no hit is cut and the streamed and plain answers can be compared in
        // full.
        for (int i = 0; i < 60; ++i) lines += "match " + std::string(300, 'x') + " " + std::to_string(i) + "\n";
        write("f" + std::to_string(f) + ".txt", lines);
    }
    const GrepQuery q{"match", true, false, false};
    std::vector<Json> batches;
    Result<GrepResult> streamed;
    {
        // The scope sits in its own block so that it ends before the plain run below, and the
        // batches hold events from the streamed run alone.
        EventScope events([&](std::string_view event, const Json& payload) {
            EXPECT_EQ(event, "search-hits");
            batches.push_back(payload);
        });
        streamed = grep_repo(runner, repo, q, HitStream{"window-1", 7, std::chrono::milliseconds(0)});
    }
    ASSERT_TRUE(streamed) << streamed.error().message();
    const auto plain = grep_repo(runner, repo, q);
    ASSERT_TRUE(plain);
    EXPECT_EQ(streamed->to_json().dump(), plain->to_json().dump());
    EXPECT_EQ(plain->hits.size(), 1800u);

    // A single batch at the end would also pass the checks in the loop, so more than one is
    // required here.
    ASSERT_GT(batches.size(), 1u);
    const Json hits = plain->to_json()["hits"];
    // Counts the hits received so far. Each batch's offset must equal it, which rules out gaps,
    // repeats and batches out of order.
    std::size_t sent = 0;
    for (const auto& b : batches) {
        EXPECT_EQ(b["search_id"], "window-1");
        EXPECT_EQ(b["run"], 7);
        EXPECT_EQ(b["offset"], sent);
        for (const auto& h : b["hits"]) EXPECT_EQ(h, hits[sent++]);
        // Each file has 60 hits, so the files seen so far are the hits so far divided by 60,
        // rounded up: 60 hits give 1 and 61 give 2. The count covers the whole search, not just
        // this batch.
        EXPECT_EQ(b["files"], (sent + 59) / 60);
    }
    // The batches may end short of the full list, since the returned answer carries the last hits
    // anyway.
    EXPECT_LE(sent, hits.size());

    // Without a stream, or without anyone to send to, nothing is sent.
    batches.clear();
    EventScope events([&](std::string_view, const Json& payload) { batches.push_back(payload); });
    ASSERT_TRUE(grep_repo(runner, repo, q));
    EXPECT_TRUE(batches.empty());
}

TEST_F(ReadCommands, GrepWithAPatternThatDoesNotCompileFails) {
    write("t.txt", "x\n");
    // The third field makes the pattern a regular expression, and the open bracket is not closed.
    // Git's failure must surface as an error, unlike a search that finds nothing.
    auto r = grep_repo(runner, repo, {"(unclosed", true, true, false});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, ErrorKind::Parse);
    // Just the "fatal:" prefix is looked for, because the words after it depend on the regular
    // expression library git uses.
    EXPECT_NE(r.error().detail.find("fatal:"), std::string::npos) << r.error().detail;
}

} // namespace
} // namespace vm::test
