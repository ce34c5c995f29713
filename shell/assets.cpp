/*
 * Finds an embedded interface file by its request path and derives a MIME type from a path's
 * ending.
 */
#include "shell/assets.hpp"

#include <array>
#include <utility>

namespace vm::shell {

// Returns a pointer into the embedded table, or null when no path matches exactly, case included.
const Asset* find_asset(std::string_view request_path) {
    while (request_path.starts_with('/')) request_path.remove_prefix(1);
    // Reached for "/" as well, since the slashes are already gone.
    if (request_path.empty()) request_path = "index.html";
    for (const Asset& a : embedded_assets())
        if (a.path == request_path) return &a;
    return nullptr;
}

// Endings are compared with their dot and in lower case: "a.mjs" does not match ".js", and "A.PNG"
// gets the generic binary type.
std::string_view mime_type(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kTypes{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".ttf", "font/ttf"},
        {".txt", "text/plain; charset=utf-8"},
    }};
    for (const auto& [ext, type] : kTypes)
        if (path.ends_with(ext)) return type;
    return "application/octet-stream";
}

} // namespace vm::shell
