#pragma once
// The application's fixed identity and its two kinds of windows.
#include <string>
#include <string_view>

namespace vm::shell {

inline constexpr std::string_view kProductName = "Vellumora";
inline constexpr std::string_view kVersion = "0.2.0";
inline constexpr std::string_view kDescription =
    "A fast, native, multi-repo desktop Git client with a built-in light editor.";
// Also names the per-user data folder of the store.
inline constexpr std::string_view kAppId = "dev.vellumora.Vellumora";

inline constexpr int kWindowWidth = 1180;
inline constexpr int kWindowHeight = 760;
inline constexpr int kMinWindowWidth = 880;
inline constexpr int kMinWindowHeight = 560;

struct WindowSpec {
    std::string label;
    std::string page;   // relative to the application's origin
    std::string title;
};

WindowSpec main_window_spec();
WindowSpec repo_window_spec(std::string_view repo_id, std::string_view display_name);

} // namespace vm::shell
