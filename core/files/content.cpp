/*
 * Turns one worktree file into a FileContent for display. get_file_content resolves the path,
 * rejects folders, and then lets the extension choose between media, SVG and plain text, each with
 * a size check before any byte is read. Media becomes a base64 data URL, SVG carries both its text
 * and a data URL, and other files count as text unless their bytes say otherwise. Oversized and
 * binary files are answers with a kind of their own, while path and system failures come back as
 * errors.
 */
#include "core/files/content.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/files/support.hpp"
#include "core/git/paths.hpp"
#include "core/git/text.hpp"

namespace vm {

namespace {

struct Media {
    std::string_view ext, kind, mime;
};

// The extensions are in lower case and without the dot, as extension_of returns them. "svg" is
// left out because it is also editable text and takes its own branch in get_file_content.
constexpr std::array<Media, 19> kMedia{{
    {"png", "image", "image/png"},         {"jpg", "image", "image/jpeg"},     {"jpeg", "image", "image/jpeg"},
    {"gif", "image", "image/gif"},         {"webp", "image", "image/webp"},    {"bmp", "image", "image/bmp"},
    {"ico", "image", "image/x-icon"},      {"avif", "image", "image/avif"},    {"pdf", "pdf", "application/pdf"},
    {"mp4", "video", "video/mp4"},         {"mov", "video", "video/quicktime"}, {"m4v", "video", "video/x-m4v"},
    {"webm", "video", "video/webm"},       {"mp3", "audio", "audio/mpeg"},     {"wav", "audio", "audio/wav"},
    {"ogg", "audio", "audio/ogg"},         {"oga", "audio", "audio/ogg"},      {"m4a", "audio", "audio/mp4"},
    {"flac", "audio", "audio/flac"},
}};

const Media* media_of(std::string_view ext) {
    for (const auto& m : kMedia)
        if (m.ext == ext) return &m;
    return nullptr;
}

// Rests on lossy_utf8 giving valid text back unchanged, so a difference means at least one invalid
// sequence.
bool is_utf8(std::string_view bytes) { return lossy_utf8(bytes) == bytes; }

// The lower-case extension of the path's last name; empty for none, for a leading dot only, and for
// one that is not UTF-8.
std::string extension_of(std::string_view rel) {
    const auto names = path_names(rel);
    if (names.empty()) return {};
    // std::filesystem does the splitting: "a/Photo.PNG" gives "png", "archive.tar.gz" gives "gz",
    // and "name." gives an empty extension.
    const std::filesystem::path name(names.back());
    if (!name.has_extension()) return {};
    const std::string ext = name.extension().string().substr(1);
    return is_utf8(ext) ? ascii_lower(ext) : std::string();
}

// Reads at most `limit` bytes; the caller has checked the size, so this only guards a growing file.
Result<std::string> read_file(const std::filesystem::path& p, std::uint64_t limit) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(files::system_failure(errno));
    // The buffer gets its full size up front and is cut to what was read, so a file that shrank
    // since the size check gives a shorter result, and one that grew is cut at `limit`.
    std::string data(limit, '\0');
    std::size_t got = 0;
    while (got < data.size()) {
        const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first because close may overwrite errno.
            const int err = errno;
            ::close(fd);
            return fail(files::system_failure(err));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    data.resize(got);
    return data;
}

// An empty file lacks nothing: it has no last line to end.
bool lacks_final_newline(std::string_view text) { return !text.empty() && text.back() != '\n'; }

FileContent text_content(std::string text, std::string ext, std::uint64_t size) {
    // Must be worked out before `text` is moved into the result on the next line.
    const bool no_newline = lacks_final_newline(text);
    return {"text", std::move(text), std::nullopt, std::nullopt, std::move(ext), size, no_newline};
}

std::string data_url(std::string_view mime, std::string_view bytes) {
    return "data:" + std::string(mime) + ";base64," + base64(bytes);
}

} // namespace

Json FileContent::to_json() const {
    return Json{{"kind", kind},
                {"text", text ? Json(*text) : Json(nullptr)},
                {"data_url", data_url ? Json(*data_url) : Json(nullptr)},
                {"mime", mime ? Json(*mime) : Json(nullptr)},
                {"ext", ext},
                {"size", size},
                {"no_final_newline", no_final_newline}};
}

FileContent FileContent::binary(std::string ext, std::uint64_t size) {
    return {"binary", std::nullopt, std::nullopt, std::nullopt, std::move(ext), size, false};
}

FileContent FileContent::too_large(std::string ext, std::uint64_t size) {
    return {"too_large", std::nullopt, std::nullopt, std::nullopt, std::move(ext), size, false};
}

// Three bytes become four digits of six bits each. A rest of one or two bytes is padded with "=":
// "M" gives "TQ==" and "Ma" gives "TWE=".
std::string base64(std::string_view bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        out += {kDigits[v >> 18], kDigits[v >> 12 & 63], kDigits[v >> 6 & 63], kDigits[v & 63]};
    }
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        const unsigned v = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0u);
        out += {kDigits[v >> 18], kDigits[v >> 12 & 63], rest == 2 ? kDigits[v >> 6 & 63] : '=', '='};
    }
    return out;
}

Result<FileContent> get_file_content(Runner& git, const std::string& repo, std::string_view rel) {
    auto path = existing_worktree_path(git, repo, rel);
    if (!path) return fail(path.error());
    struct stat st {};
    if (::stat(path->c_str(), &st) != 0) return fail(files::system_failure(errno));
    if (S_ISDIR(st.st_mode)) return fail(GitError::parse("that path is a folder"));
    const auto size = static_cast<std::uint64_t>(st.st_size);
    std::string ext = extension_of(rel);
    // A pipe or device would block the read or never end: it has no content to show.
    if (!S_ISREG(st.st_mode)) return FileContent::binary(std::move(ext), size);

    // Media is decided by extension alone and comes before the text limit, so a 5 MB "png" is
    // shown while a 5 MB "txt" is too large. A file of exactly the limit still passes.
    if (const Media* media = media_of(ext)) {
        if (size > kMaxMediaBytes) return FileContent::too_large(std::move(ext), size);
        auto bytes = read_file(*path, size);
        if (!bytes) return fail(bytes.error());
        return FileContent{std::string(media->kind), std::nullopt, data_url(media->mime, *bytes),
                           std::string(media->mime), std::move(ext), size, false};
    }
    if (size > kMaxTextBytes) return FileContent::too_large(std::move(ext), size);
    auto bytes = read_file(*path, size);
    if (!bytes) return fail(bytes.error());
    if (ext == "svg") {
        if (!is_utf8(*bytes)) return FileContent::binary(std::move(ext), size);
        constexpr std::string_view kSvg = "image/svg+xml";
        // The bytes are copied here, not moved, since the data URL below is built from them too.
        FileContent svg = text_content(*bytes, std::move(ext), size);
        svg.data_url = data_url(kSvg, *bytes);
        svg.mime = std::string(kSvg);
        return svg;
    }
    // A NUL is looked for in the first 8000 bytes only, but the UTF-8 check covers the whole file.
    // A NUL further on in valid UTF-8 therefore still counts as text.
    const std::string_view probe = std::string_view(*bytes).substr(0, kBinaryProbeBytes);
    if (probe.find('\0') != std::string_view::npos || !is_utf8(*bytes)) return FileContent::binary(std::move(ext), size);
    return text_content(std::move(*bytes), std::move(ext), size);
}

} // namespace vm
