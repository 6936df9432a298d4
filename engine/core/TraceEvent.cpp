#include "engine/core/TraceEvent.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace lootline {

namespace {

std::vector<TraceEvent>& Registered() {
    static std::vector<TraceEvent> events;
    return events;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

void RegisterTraceEvents(std::span<const TraceEvent> events) {
    for (TraceEvent e : events)
        if (!FindTraceEvent(e.Name())) Registered().push_back(e);
}

std::optional<TraceEvent> FindTraceEvent(std::string_view name) {
    for (TraceEvent e : Registered())
        if (e == name) return e;
    return std::nullopt;
}

std::span<const TraceEvent> RegisteredTraceEvents() { return Registered(); }

std::string ExpectedTraceEvent(std::string_view given) {
    for (TraceEvent e : Registered())
        if (SameIgnoringCase(e.Name(), given)) return "\"" + std::string(e.Name()) + "\" (spelt with its capitals)";
    std::string names;
    for (TraceEvent e : Registered()) names += (names.empty() ? "" : ", ") + std::string(e.Name());
    return "one of the trace's events (" + names + ")";
}

std::string_view TraceEventOf(const Json& line) {
    if (!line.is_object()) return {};
    const auto it = line.find("event");
    if (it == line.end() || !it->is_string()) return {};
    return it->get_ref<const std::string&>();
}

}  // namespace lootline
