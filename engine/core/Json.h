// JSON through nlohmann/json, used without exceptions: parse with Json::parse(text, nullptr,
// false) and check is_discarded(); check a value's type before reading it.
#pragma once

#include <nlohmann/json.hpp>

namespace lootline {
using Json = nlohmann::json;
}
