// JSON through nlohmann/json, used without exceptions: parse outside text with ParseJson (or
// Json::parse(text, nullptr, false) and check is_discarded()); check a value's type before
// reading it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Problem.h"

namespace lootline {
using Json = nlohmann::json;

// Parses `text`; a syntax error is a Problem naming `name`, the line and column (from 1) and
// what was found there: "my.json: line 3, column 9: expected valid JSON (...)".
Result<Json> ParseJson(const std::string& text, const std::string& name);

// As ParseJson, but the elements of one list are handed over as they are read instead of being
// kept: the array at `listPath` (the keys from the root through objects, {"input", "events"} for
// /input/events) stays in the answer, empty, and `take` gets each element with its index (from 0
// for each such array), so that a list of a million events costs one event's tree, not a
// million. Without an array there (not an object on the way, or another type), nothing is taken
// and the answer holds what the text does.
Result<Json> ParseJsonTakingList(const std::string& text, const std::string& name, const std::vector<std::string>& listPath,
                                 const std::function<void(size_t index, Json&& element)>& take);
}
