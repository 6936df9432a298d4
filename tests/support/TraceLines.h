// Reading a captured trace in tests (Trace::Capture(true)): the lines of one event, in order, and
// how many there are.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Trace.h"

namespace lootline {

inline std::vector<Json> TraceLines(const Trace& trace, const std::string& event) {
    std::vector<Json> out;
    for (const Json& j : trace.Captured())
        if (j.value("event", "") == event) out.push_back(j);
    return out;
}

inline std::size_t TraceCount(const Trace& trace, const std::string& event) {
    std::size_t n = 0;
    for (const std::string& e : trace.CapturedEvents()) n += e == event ? 1 : 0;
    return n;
}

}  // namespace lootline
