#pragma once
// One worktree file read for display: text for the editor, a data URL for media, or a verdict.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/git/runner.hpp"
#include "core/json.hpp"

namespace vm {

inline constexpr std::uint64_t kMaxTextBytes = 2'000'000;
inline constexpr std::uint64_t kMaxMediaBytes = 12'000'000;
inline constexpr std::size_t kBinaryProbeBytes = 8000;

struct FileContent {
    std::string kind; // text, image, pdf, video, audio, binary, too_large
    std::optional<std::string> text;
    std::optional<std::string> data_url;
    std::optional<std::string> mime;
    std::string ext;
    std::uint64_t size = 0;
    bool no_final_newline = false;
    Json to_json() const;

    static FileContent binary(std::string ext, std::uint64_t size);
    static FileContent too_large(std::string ext, std::uint64_t size);
};

// Standard base64 with padding.
std::string base64(std::string_view bytes);

Result<FileContent> get_file_content(Runner& git, const std::string& repo, std::string_view rel);

} // namespace vm
