// A trace event's name, typed: what a trace line's "event" says. Each layer lists the events it
// writes next to its code (the engine's beside the module that writes them, the game's in
// game/round/TraceEvents.h) and registers its list at start-up; a writing site names an entry of a
// list, and whoever reads an event from authored data (a sound cue, a buzz) looks it up among the
// registered ones, so a misspelt name is refused where it is written instead of never matching.
//
//   #define LOOTLINE_GAME_TRACE_EVENTS(X) X(GameStart) X(jewelCollected) ...
//   namespace events { LOOTLINE_TRACE_EVENT_LIST(kGameTraceEvents, LOOTLINE_GAME_TRACE_EVENTS) }
//   RegisterTraceEvents(events::kGameTraceEvents);        // in the layer's Register function
//   trace.Write(events::jewelCollected, fields);
//   if (events::GameStart == TraceEventOf(line)) ...
//
// An entry's name is its text in the trace, letter for letter.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/Json.h"

namespace lootline {

class TraceEvent {
public:
    constexpr TraceEvent() = default;  // none: no line is written with it
    // Made when the program compiles only, from a literal, so the name outlives every copy.
    consteval explicit TraceEvent(std::string_view name) : name_(name) {}

    constexpr std::string_view Name() const { return name_; }
    constexpr bool operator==(TraceEvent other) const { return name_ == other.name_; }
    // The event a line names (TraceEventOf) is this one.
    constexpr bool operator==(std::string_view lineEvent) const { return name_ == lineEvent; }

private:
    std::string_view name_;
};

// One constant per name and the list of them all, from an X-macro of names (see above).
#define LOOTLINE_TRACE_EVENT_CONSTANT(name) inline constexpr ::lootline::TraceEvent name{#name};
#define LOOTLINE_TRACE_EVENT_ENTRY(name) name,
#define LOOTLINE_TRACE_EVENT_LIST(list, EACH) \
    EACH(LOOTLINE_TRACE_EVENT_CONSTANT)       \
    inline constexpr ::lootline::TraceEvent list[] = {EACH(LOOTLINE_TRACE_EVENT_ENTRY)};

// Adds a layer's events to those authored data may name. A name registered twice is kept once.
// Call at start-up, before the first scene loads.
void RegisterTraceEvents(std::span<const TraceEvent> events);
inline void RegisterTraceEvents(std::initializer_list<TraceEvent> events) {
    RegisterTraceEvents(std::span<const TraceEvent>(events.begin(), events.size()));
}
// The registered event spelt `name`, letter for letter; none when no list has it.
std::optional<TraceEvent> FindTraceEvent(std::string_view name);
// Every registered event, in the order registered.
std::span<const TraceEvent> RegisteredTraceEvents();
// What a reader expected instead of `given`, an unregistered name: the registered name it differs
// from only in its capitals, or else the whole list.
std::string ExpectedTraceEvent(std::string_view given);

// The "event" of a written line; empty for a line without one.
std::string_view TraceEventOf(const Json& line);

}  // namespace lootline
