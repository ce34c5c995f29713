#pragma once
// Records keep the member order they are written in, so every JSON value of the core is ordered.
#include <nlohmann/json.hpp>

namespace vm {
using Json = nlohmann::ordered_json;
}
