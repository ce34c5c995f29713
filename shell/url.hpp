#pragma once
#include <string>
#include <string_view>

namespace vm::shell {

// Percent-encodes everything but the unreserved characters of a URL.
std::string percent_encode(std::string_view text);

} // namespace vm::shell
