/*
 * Checks how git's progress output is read, hidden from replies and requested. A single update
 * becomes a phase with its numbers, or nothing if it is not progress. The captured streams then
 * serve two uses: filtering them must leave just the lasting messages, and feeding one in pieces
 * must report each change once. Updates end with a carriage return or a line feed, so several can
 * share one line of text.
 */
#include <gtest/gtest.h>

#include "core/git/progress.hpp"

using namespace vm;

namespace {

// An empty expectation means that the text must not be taken for progress.
struct Case {
    const char* update;
    std::optional<Progress> expected;
};

Progress percent(std::string phase, unsigned pct, std::uint64_t cur, std::uint64_t total,
                 std::optional<std::string> speed = {}, bool remote = false) {
    return {std::move(phase), pct, cur, total, std::move(speed), remote};
}

// Enumerating phases have no known total, so the percentage, total and speed stay empty.
Progress count(std::string phase, std::uint64_t cur, bool remote = false) {
    return {std::move(phase), std::nullopt, cur, std::nullopt, std::nullopt, remote};
}

// Standard error of real runs with "--progress": a clone (the remote's sideband lines padded with
// spaces), a fetch, and a push.
constexpr std::string_view kClone =
    "Cloning into 'c3'...\n"
    "remote: Enumerating objects: 202, done.        \n"
    "remote: Counting objects:   0% (1/202)        \rremote: Counting objects: 100% (202/202), done.        \n"
    "Receiving objects:   0% (1/202)\rReceiving objects:  72% (146/202)\r"
    "remote: Total 202 (delta 0), reused 202 (delta 0), pack-reused 0        \n"
    "Receiving objects: 100% (202/202), 411.39 KiB | 27.43 MiB/s, done.\n"
    "Resolving deltas: 100% (2/2), done.\n";
// Here the remote's lines end with the terminal code that erases the rest of the line, where the
// clone's were padded with spaces. Both endings have to be ignored.
constexpr std::string_view kFetch =
    "remote: Enumerating objects: 5, done.\x1b[K\n"
    "remote: Compressing objects:  33% (1/3)\x1b[K\rremote: Compressing objects: 100% (3/3), done.\x1b[K\n"
    "remote: Total 3 (delta 2), reused 0 (delta 0), pack-reused 0\x1b[K\n"
    "Unpacking objects:  33% (1/3)\rUnpacking objects: 100% (3/3), 292 bytes | 0 bytes/s, done.\n"
    "From file:///tmp/p/remote\n"
    "   26efbd0..c8a4429  master     -> origin/master\n";
// A push counts and compresses locally, so these phases come without the remote prefix. The remote
// still speaks through its hook, and that line must survive filtering.
constexpr std::string_view kPush =
    "Enumerating objects: 5, done.\n"
    "Counting objects:  20% (1/5)\rCounting objects: 100% (5/5), done.\n"
    "Delta compression using up to 2 threads\n"
    "Writing objects: 100% (3/3), 312 bytes | 12.00 KiB/s, done.\n"
    "Total 3 (delta 2), reused 0 (delta 0), pack-reused 0\n"
    "remote: error: hook declined\n"
    "To /tmp/p/remote.git\n"
    "   26efbd0..c8a4429  master -> master\n";

} // namespace

TEST(ProgressTest, ReadsGitsUpdatesWithAndWithoutPercentages) {
    // The remote prefix becomes a flag and leaves the phase, and the speed is the part after the
    // bar. A number after a colon is not enough: "5 days left" goes on with other words, so it is
    // no count.
    const Case cases[] = {
        {"Receiving objects:  45% (450/1000), 1.20 MiB | 600.00 KiB/s", percent("Receiving objects", 45, 450, 1000, "600.00 KiB/s")},
        {"Receiving objects: 100% (202/202), 411.39 KiB | 27.43 MiB/s, done.", percent("Receiving objects", 100, 202, 202, "27.43 MiB/s")},
        {"remote: Counting objects:   0% (1/202)        ", percent("Counting objects", 0, 1, 202, {}, true)},
        {"remote: Compressing objects: 100% (3/3), done.\x1b[K", percent("Compressing objects", 100, 3, 3, {}, true)},
        {"Resolving deltas: 100% (2/2), done.", percent("Resolving deltas", 100, 2, 2)},
        {"remote: Enumerating objects: 202, done.        ", count("Enumerating objects", 202, true)},
        {"Counting objects: 1234", count("Counting objects", 1234)},
        {"Cloning into 'c3'...", std::nullopt},
        {"remote: Total 3 (delta 2), reused 0 (delta 0), pack-reused 0", std::nullopt},
        {"error: 3 files would be overwritten", std::nullopt},
        {"remote: Warning: 5 days left", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_progress(c.update), c.expected) << c.update;
}

TEST(ProgressTest, RepliesKeepOnlyWhatGitSaysWithoutProgress) {
    EXPECT_EQ(without_progress(kClone), "Cloning into 'c3'...\n");
    EXPECT_EQ(without_progress(kFetch), "From file:///tmp/p/remote\n   26efbd0..c8a4429  master     -> origin/master\n");
    // The thread count and the Total summary go with the progress lines, while the hook's error
    // stays although it starts with the remote prefix.
    EXPECT_EQ(without_progress(kPush),
              "remote: error: hook declined\nTo /tmp/p/remote.git\n   26efbd0..c8a4429  master -> master\n");
    // Text without progress comes back unchanged, with its blank line kept and no line feed added
    // at the end.
    EXPECT_EQ(without_progress("fatal: no such remote\n\nhint: x"), "fatal: no such remote\n\nhint: x");
}

TEST(ProgressTest, ReaderHandsEachCompletedChangeOnceWhateverTheChunks) {
    std::vector<Progress> seen;
    ProgressReader reader([&](const Progress& p) { seen.push_back(p); });
    const std::string_view text = kClone;
    // Pieces of seven bytes cut through words and numbers, so the reader has to hold an unfinished
    // update until its terminator arrives.
    for (std::size_t at = 0; at < text.size(); at += 7) reader.feed(text.substr(at, 7));
    // The seven are one enumerating count, two counting updates, three receiving updates (0, 72
    // and 100 percent) and one for resolving. The Cloning and Total lines add none.
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen[0], count("Enumerating objects", 202, true));
    EXPECT_EQ(seen[3], percent("Receiving objects", 0, 1, 202));
    EXPECT_EQ(seen[5], percent("Receiving objects", 100, 202, 202, "27.43 MiB/s"));
    EXPECT_EQ(seen[6], percent("Resolving deltas", 100, 2, 2));
    reader.feed("Resolving deltas: 100% (2/2), done.\n"); // unchanged: not handed again
    EXPECT_EQ(seen.size(), 7u);
}

TEST(ProgressTest, ProgressIsAskedForOnlyWhileWatched) {
    EXPECT_EQ(with_progress({"fetch", "--prune"}), (Argv{"fetch", "--prune"}));
    // From here to the end of the test a watcher is registered, which is what changes the answer
    // for the same arguments.
    ProgressScope scope([](const Progress&) {});
    // The option goes directly after the subcommand, ahead of the caller's own options.
    EXPECT_EQ(with_progress({"fetch", "--prune"}), (Argv{"fetch", "--progress", "--prune"}));
    EXPECT_EQ(percent("Receiving objects", 45, 450, 1000, "1 MiB/s").to_json("op-1"),
              Json::parse(R"({"operation_id":"op-1","phase":"Receiving objects","percent":45,"current":450,
                              "total":1000,"speed":"1 MiB/s","remote":false})"));
}
