#pragma once
// Records keep the member order they are written in, so every JSON value of the core is ordered.
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace vm {
using Json = nlohmann::ordered_json;

// Compact JSON text for the wire. File contents and git output can carry bytes that are not UTF-8;
// they become U+FFFD instead of throwing while the answer is written.
inline std::string wire_text(const Json& v) {
    return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A value as the core sends it: a record by its to_json (member, or a free one that takes the value
// over), lists and optionals element by element, plain values as they are.
template <class T>
Json json_of(T&& v) {
    using V = std::remove_cvref_t<T>;
    if constexpr (requires { to_json(std::forward<T>(v)); }) return to_json(std::forward<T>(v));
    else if constexpr (requires { v.to_json(); }) return v.to_json();
    else if constexpr (requires { typename V::value_type; v.has_value(); *v; })
        return v ? json_of(*v) : Json(nullptr);
    else if constexpr (requires { typename V::value_type; v.begin(); } && !std::is_convertible_v<V, std::string_view>) {
        Json list = Json::array();
        for (auto& item : v) list.push_back(json_of(item));
        return list;
    } else return Json(std::forward<T>(v));
}

} // namespace vm
