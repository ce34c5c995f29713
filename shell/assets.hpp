#pragma once
// The interface's built files, compiled into the program (see embed_assets.cmake).
#include <span>
#include <string_view>

namespace vm::shell {

struct Asset {
    std::string_view path;     // relative to the interface's root, "/" separators: "assets/index-1a2b.js"
    std::string_view content;
};

std::span<const Asset> embedded_assets();

// Looks a request path up: a leading "/" is ignored, the empty path is "index.html"; no query.
const Asset* find_asset(std::string_view request_path);

std::string_view mime_type(std::string_view path);

} // namespace vm::shell
