#pragma once
// Records keep the member order they are written in, so every JSON value of the core is ordered.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vm {
using Json = nlohmann::ordered_json;

// Compact JSON text for the wire. File contents and git output can carry bytes that are not UTF-8;
// they become U+FFFD instead of throwing while the answer is written.
inline std::string wire_text(const Json& v) {
    return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

inline Json optional_json(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }
}
