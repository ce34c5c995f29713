#pragma once
// A uniquely named temporary file that lives as long as this object.
#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "core/git/error.hpp"

namespace vm {

// A file that did not exist before, open for writing (close-on-exec): dir/<prefix><random><suffix>.
// The random part is unpredictable and the creation exclusive, so neither a planted link nor a file
// that happens to have the name is ever written through or replaced.
struct NewFile {
    int fd;
    std::filesystem::path path;
};
Result<NewFile> create_new_file(const std::filesystem::path& dir, std::string_view prefix, std::string_view suffix,
                                mode_t mode);

class TempFile {
public:
    // Creates the file (mode 0600) in the system temporary folder with the given contents.
    static Result<TempFile> create(std::string_view prefix, std::string_view contents);
    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&&) = delete;
    TempFile(const TempFile&) = delete;
    ~TempFile();
    const std::filesystem::path& path() const { return path_; }

private:
    explicit TempFile(std::filesystem::path p) : path_(std::move(p)) {}
    std::filesystem::path path_;
};

} // namespace vm
