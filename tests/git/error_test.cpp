/*
 * Pins the wording of git failures and the way raw output is sorted into kinds. The constants hold
 * the longer texts, so the tables spell out just what varies. Output goes through classify, which
 * yields an error whose kind and message are then compared; the message often joins a fixed lead
 * and the trimmed output with a blank line. The classification table asks for the macOS wording
 * explicitly, while the last test relies on the platform of the build.
 */
#include <gtest/gtest.h>

#include "core/git/error.hpp"

using namespace vm;

namespace {

// The lead for authentication failures. The message adds it in front of the detail, so an error of
// this kind carries git's own words as its detail.
const std::string kAuth =
    "Authentication failed. Vellumora relies on your system git credential helper and SSH agent \u2014 no prompt is "
    "possible inside the app.";
const std::string kLead = "This stopped at a conflict. Resolve the conflicted files, then continue the operation.";
// The licence and developer tools texts are alternatives, and the advice below follows whichever
// one was chosen.
const std::string kLicence =
    "git can't run because macOS is routing it through Xcode, and the Xcode license hasn't been accepted on this "
    "Mac. Run this in a terminal, then try again:\n\n    sudo xcodebuild -license accept";
const std::string kDevTools =
    "git can't run because the macOS developer tools it depends on are missing or misconfigured \u2014 most often "
    "after a macOS update. Run this in a terminal, then try again:\n\n    xcode-select --install";
const std::string kAdvice =
    "\n\nTo stop depending on Apple's copy of git altogether, install a standalone one (for example `brew install "
    "git`) \u2014 Vellumora will pick it up from your PATH.";

} // namespace

TEST(GitErrorTest, TextsHaveTheirExactLengths) {
    EXPECT_EQ(kLicence.size(), 189u);
    EXPECT_EQ(kDevTools.size(), 195u);
    EXPECT_EQ(kAdvice.size(), 158u);
    EXPECT_EQ(kLead.size(), 86u);
}

// Some kinds get their lead when the message is asked for, such as auth and spawn. Conflict, git
// and toolchain return the detail unchanged, so for conflict and toolchain the lead must already
// be part of the detail that classify stores. Adding it in both places would show it twice.
TEST(GitErrorTest, MessageOfEveryKind) {
    struct Row {
        GitError error;
        std::string kind, message;
    };
    const Row rows[] = {
        {GitError::of(ErrorKind::Auth, "d"), "auth", kAuth + "\n\nd"},
        {GitError::of(ErrorKind::NoUpstream, "d"), "no_upstream", "This branch has no upstream configured.\n\nd"},
        {GitError::of(ErrorKind::NotFastForward, "d"), "not_fast_forward",
         "The remote has changes you don't have locally; a fast-forward isn't possible. Fetch and integrate them "
         "first.\n\nd"},
        {GitError::of(ErrorKind::Conflict, "d"), "conflict", "d"},
        {GitError::of(ErrorKind::NotARepo, "/x"), "not_a_repo", "Not a git repository: /x"},
        {GitError::git("d"), "git", "d"},
        {GitError::of(ErrorKind::Toolchain, "d"), "toolchain", "d"},
        {GitError::spawn("d"), "spawn", "Could not run git: d"},
        {GitError::timeout("gh", 120), "timeout", "gh timed out after 120 seconds."},
        {GitError::parse("d"), "parse", "Could not parse git output: d"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.error.message(), r.message);
        // The dumped JSON is compared as text, which checks the kind's spelling and that no
        // further field appears.
        EXPECT_EQ(r.error.to_json().dump(), Json({{"kind", r.kind}, {"message", r.message}}).dump());
    }
}

// Whitespace is cut at both ends only, so the indentation of the second line survives. Standard
// error made up of blanks counts as empty and standard output is used instead; with both empty the
// reason is empty too.
TEST(GitErrorTest, ReasonPrefersTrimmedStderr) {
    EXPECT_EQ(reason("out", "  err\n  indented\n"), "err\n  indented");
    EXPECT_EQ(reason(" out \n", " \n\t"), "out");
    EXPECT_EQ(reason("", ""), "");
}

// Each row gives standard output, standard error, and the kind and full message they must produce.
// The name is printed when a row fails.
TEST(GitErrorTest, ClassifyTable) {
    struct Row {
        const char* name;
        std::string out, err;
        ErrorKind kind;
        std::string message;
    };
    // The rows also fix precedence and matching. Authentication beats a conflict reported on the
    // other stream, and matching ignores case. Conflict lines are trimmed and listed once,
    // standard output first: three such lines in the third row, two of them equal, leave two. If a
    // merge failed without such lines, the usual reason follows the lead. The name xcode-select
    // alone means an ordinary git error; it takes "error:" beside it to become a toolchain
    // problem.
    const Row rows[] = {
        {"non-fast-forward push", "", " ! [rejected] main -> main (non-fast-forward)\nerror: failed to push\n",
         ErrorKind::NotFastForward,
         "The remote has changes you don't have locally; a fast-forward isn't possible. Fetch and integrate them "
         "first.\n\n! [rejected] main -> main (non-fast-forward)\nerror: failed to push"},
        {"outside a repository", "", "fatal: not a git repository (or any of the parent directories): .git\n",
         ErrorKind::NotARepo, "Not a git repository: fatal: not a git repository (or any of the parent directories): .git"},
        {"distinct conflict lines in first-seen order",
         "Auto-merging a\nCONFLICT (content): Merge conflict in a\nCONFLICT (content): Merge conflict in a\n"
         "   CONFLICT (modify/delete): b deleted in theirs\nAutomatic merge failed; fix conflicts and then commit.\n",
         "", ErrorKind::Conflict,
         kLead + "\n\nCONFLICT (content): Merge conflict in a\nCONFLICT (modify/delete): b deleted in theirs"},
        {"conflict lines of stdout before stderr", "CONFLICT (content): in out", "conflict (add/add): in err",
         ErrorKind::Conflict, kLead + "\n\nCONFLICT (content): in out\nconflict (add/add): in err"},
        {"automatic merge failed without conflict lines, stderr", "Automatic merge failed", "  trouble here \n",
         ErrorKind::Conflict, kLead + "\n\ntrouble here"},
        {"automatic merge failed without conflict lines, stdout", " AUTOMATIC MERGE FAILED; fix it \n", "",
         ErrorKind::Conflict, kLead + "\n\nAUTOMATIC MERGE FAILED; fix it"},
        {"auth wins over conflict", "CONFLICT (content): x", "fatal: Authentication failed for 'u'",
         ErrorKind::Auth, kAuth + "\n\nfatal: Authentication failed for 'u'"},
        {"case-insensitive auth", "", "git@host: Permission denied (publickey).", ErrorKind::Auth,
         kAuth + "\n\ngit@host: Permission denied (publickey)."},
        {"no upstream", "", "fatal: The current branch x has no upstream branch.", ErrorKind::NoUpstream,
         "This branch has no upstream configured.\n\nfatal: The current branch x has no upstream branch."},
        {"xcode-select without error: is plain git", "", "xcode-select: note: something", ErrorKind::Git,
         "xcode-select: note: something"},
        {"xcode-select with error:", "", "xcode-select: error: tool 'git' requires Xcode", ErrorKind::Toolchain,
         kDevTools + kAdvice + "\n\nxcode-select: error: tool 'git' requires Xcode"},
        {"licence", "", "You have not agreed to the Xcode license agreements.", ErrorKind::Toolchain,
         kLicence + kAdvice + "\n\nYou have not agreed to the Xcode license agreements."},
        {"developer path without reason", "invalid active developer path", "", ErrorKind::Toolchain,
         kDevTools + kAdvice + "\n\ninvalid active developer path"},
        {"empty output", "", "", ErrorKind::Git, ""},
        {"other failure", "", "fatal: bad revision 'x'\n", ErrorKind::Git, "fatal: bad revision 'x'"},
    };
    for (const auto& r : rows) {
        // The platform is passed in, so the macOS texts can be tested on a machine running another
        // system.
        auto e = classify(r.out, r.err, 1, Platform::MacOS);
        EXPECT_EQ(e.kind, r.kind) << r.name;
        EXPECT_EQ(e.message(), r.message) << r.name;
    }
}

TEST(GitErrorTest, AdviceOutsideMacOSNamesNeitherXcodeNorBrew) {
    // The expected text below is the Linux one, so on another platform this stops the test at once
    // instead of failing on wording.
    ASSERT_EQ(kPlatform, Platform::Linux); // the build this suite runs on
    // With no platform given, classify uses the build's own. The kind is still toolchain, since
    // the platform changes the advice and not the recognition.
    const auto e = classify("", "xcode-select: error: tool 'git' requires Xcode", 1);
    EXPECT_EQ(e.kind, ErrorKind::Toolchain);
    EXPECT_EQ(e.message(),
              "git can't run because the tools it depends on are missing or misconfigured.\n\nInstall git with your "
              "system's package manager (for example `sudo apt install git`) \u2014 Vellumora will pick it up from "
              "your PATH.\n\nxcode-select: error: tool 'git' requires Xcode");
    // Both spellings of Xcode are searched for because find is case-sensitive.
    for (auto text : {toolchain_texts().licence, toolchain_texts().developer_tools, toolchain_texts().advice,
                      gh_not_found_text()}) {
        for (auto word : {"Xcode", "xcode", "macOS", "brew"})
            EXPECT_EQ(text.find(word), std::string_view::npos) << text;
    }
    // Asking for macOS explicitly still gives the brew wording, whatever the build.
    EXPECT_EQ(gh_not_found_text(Platform::MacOS),
              "The GitHub CLI (`gh`) was not found. Install it (brew install gh) and run `gh auth login`.");
}
