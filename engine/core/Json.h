// JSON through nlohmann/json, used without exceptions: parse outside text with ParseJson (or
// Json::parse(text, nullptr, false) and check is_discarded()); check a value's type before
// reading it.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Problem.h"

namespace lootline {
using Json = nlohmann::json;

// Parses `text`; a syntax error is a Problem naming `name`, the line and column (from 1) and
// what was found there: "my.json: line 3, column 9: expected valid JSON (...)".
Result<Json> ParseJson(const std::string& text, const std::string& name);
}
