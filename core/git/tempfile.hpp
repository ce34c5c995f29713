#pragma once
// A uniquely named temporary file that lives as long as this object.
#include <filesystem>
#include <string_view>

#include "core/git/error.hpp"

namespace vm {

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
