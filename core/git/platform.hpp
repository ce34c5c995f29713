#pragma once
// The one place that decides which system the program was built for, and the advice texts that
// differ by system: the toolchain failures of git and the install hint of gh.
#include <string_view>

namespace vm {

enum class Platform { MacOS, Linux };

#ifdef __APPLE__
inline constexpr Platform kPlatform = Platform::MacOS;
#else
inline constexpr Platform kPlatform = Platform::Linux;
#endif

struct ToolchainTexts {
    std::string_view licence;          // git refused until a licence is accepted
    std::string_view developer_tools;  // the tools git depends on are missing or broken
    std::string_view advice;           // appended to both
};

const ToolchainTexts& toolchain_texts(Platform platform = kPlatform);

// The detail of a start failure of gh because the program does not exist.
std::string_view gh_not_found_text(Platform platform = kPlatform);

} // namespace vm
