#pragma once
// Hand-offs to the desktop: which texts may be opened or revealed, and how the opener is started.
// Plain C++ without GTK, so the window shell and the command line apply the same rules.
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

inline constexpr std::string_view kNotLocalPath = "Expected a local filesystem path.";
inline constexpr std::string_view kNotOpenable = "Only local paths and http(s) URLs can be opened from Vellumora.";

// The URL scheme the text starts with: the non-empty run of ASCII letters, digits, "+", "-" and "."
// before the first ":". A path such as "/tmp/a:b" has none.
std::optional<std::string> target_scheme(std::string_view text);

// The checks of open_path and reveal_path: the text to hand over, or the refusal text. A text that
// begins with "-" would read as an option to the opener, and one with a NUL byte would be cut short.
std::expected<std::string, std::string> open_target(std::string_view text);
std::expected<std::string, std::string> reveal_target(std::string_view text);

// The desktop's opener for a checked target: GIO's, whose options end at "--", else xdg-open (which
// takes no options besides its own flags, all of them refused above).
std::vector<std::string> opener_argv(const std::string& target, bool have_gio);
std::vector<std::string> opener_argv(const std::string& target); // looks gio up in PATH

// The folder to open when the file manager cannot select the item itself.
std::string parent_folder(std::string_view path);

// Starts the program without waiting for it; a reaper thread collects its exit. Fails with the
// system's error text when it cannot be started.
std::expected<void, std::string> spawn_detached(const std::vector<std::string>& argv);

// Starts an opener and waits up to `verdict` for it to end. Openers hand the target to an
// application and return at once, failing with a reason on stderr when no application takes it
// ("Failed to find default application ..."); that failure is the answer. An opener still running
// at the deadline counts as started and is reaped (and its stderr drained) in the background.
inline constexpr std::chrono::milliseconds kOpenerVerdict{2000};
std::expected<void, std::string> start_opener(const std::vector<std::string>& argv,
                                              std::chrono::milliseconds verdict = kOpenerVerdict);

} // namespace vm
