/*
 * Holds the user-facing advice for each system as compile-time constants and picks one by the
 * platform passed in. Since the platform is an argument, either system's texts can be asked for in
 * any build. Every platform other than MacOS gets the Linux texts.
 */
#include "core/git/platform.hpp"

namespace vm {

namespace {

// The fields are filled by position: licence, developer tools, advice. The advice starts with a
// blank line because it is appended straight to one of the other two.
constexpr ToolchainTexts kMacOS{
    "git can't run because macOS is routing it through Xcode, and the Xcode license hasn't been accepted on "
    "this Mac. Run this in a terminal, then try again:\n\n    sudo xcodebuild -license accept",
    "git can't run because the macOS developer tools it depends on are missing or misconfigured \u2014 most "
    "often after a macOS update. Run this in a terminal, then try again:\n\n    xcode-select --install",
    "\n\nTo stop depending on Apple's copy of git altogether, install a standalone one (for example `brew "
    "install git`) \u2014 Vellumora will pick it up from your PATH.",
};

// Elsewhere git comes from the system's package manager; there is no licence to accept.
constexpr ToolchainTexts kLinux{
    "git can't run because a licence it depends on has not been accepted.",
    "git can't run because the tools it depends on are missing or misconfigured.",
    "\n\nInstall git with your system's package manager (for example `sudo apt install git`) \u2014 Vellumora "
    "will pick it up from your PATH.",
};

} // namespace

// The reference is to a constant that lives as long as the program, so callers may keep it.
const ToolchainTexts& toolchain_texts(Platform platform) { return platform == Platform::MacOS ? kMacOS : kLinux; }

std::string_view gh_not_found_text(Platform platform) {
    if (platform == Platform::MacOS)
        return "The GitHub CLI (`gh`) was not found. Install it (brew install gh) and run `gh auth login`.";
    return "The GitHub CLI (`gh`) was not found. Install it with your system's package manager (for example "
           "sudo apt install gh) and run `gh auth login`.";
}

} // namespace vm
