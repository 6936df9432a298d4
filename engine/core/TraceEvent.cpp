/*
 * Keeps one process-wide list of event names, filled by registration and searched linearly by
 * lookups and the error text. Nothing here locks it, so registration must not overlap with other
 * use.
 */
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
               // tolower is undefined for negative values, which a plain char may hold, hence the
               // casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// Looking up each name just before adding it also drops repeats within `events` itself.
void RegisterTraceEvents(std::span<const TraceEvent> events) {
    for (TraceEvent e : events)
        if (!FindTraceEvent(e.Name())) Registered().push_back(e);
}

std::optional<TraceEvent> FindTraceEvent(std::string_view name) {
    for (TraceEvent e : Registered())
        if (e == name) return e;
    return std::nullopt;
}

// The span points into the growing vector: a later registration may reallocate it and leave the
// span dangling.
std::span<const TraceEvent> RegisteredTraceEvents() { return Registered(); }

// With GameStart registered, "gamestart" yields "GameStart" (spelt with its capitals).
std::string ExpectedTraceEvent(std::string_view given) {
    // Appended piece by piece: GCC 12 sees a false overlap in "..." + std::string(...).
    std::string text;
    for (TraceEvent e : Registered())
        if (SameIgnoringCase(e.Name(), given)) return text.append("\"").append(e.Name()).append("\" (spelt with its capitals)");
    text = "one of the trace's events (";
    for (size_t i = 0; i < Registered().size(); ++i) text.append(i ? ", " : "").append(Registered()[i].Name());
    return text.append(")");
}

std::string_view TraceEventOf(const Json& line) {
    if (!line.is_object()) return {};
    const auto it = line.find("event");
    if (it == line.end() || !it->is_string()) return {};
    // Binding by reference avoids a copy; the view lasts only while `line` is alive and unchanged.
    return it->get_ref<const std::string&>();
}

}  // namespace lootline
