// The trace events the program itself writes around the game's (game/round/TraceEvents.h): the
// run's start, the log's lines, the end of the run and each round of a bot series. Registered with
// the types (RegisterAllTypes), so every line's event is a registered one.
#pragma once

#include "engine/core/TraceEvent.h"

#define LOOTLINE_RUN_TRACE_EVENTS(X) X(start) X(log) X(quit) X(botRound)

namespace lootline::events {

LOOTLINE_TRACE_EVENT_LIST(kRunTraceEvents, LOOTLINE_RUN_TRACE_EVENTS)

}  // namespace lootline::events
