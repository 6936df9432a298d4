// The trace events the game writes, one entry each, spelt as the trace has them (the flow's own
// events keep their capitals). Every subsystem writes its lines with these constants, and
// RegisterGameTypes registers the list, so the sound cues and the buzz (which name events in
// authored files) refuse a name not in it, and the run's readers (the round summary, the validator)
// compare against the same entries. A new event is one entry here and its Write where it happens;
// docs/sound.md says how a cue then plays it. The engine's own events sit beside the modules that
// write them (`click` in engine/ui/UiButton.h, `sound` in engine/audio/AudioSystem.h).
#pragma once

#include "engine/core/TraceEvent.h"

// X(name): one entry per event; the order is written nowhere.
#define LOOTLINE_GAME_TRACE_EVENTS(X)                                                                 \
    /* the flow (game/flow): the level, its text, the round's phases, the store's level index */     \
    X(level) X(levelEnd) X(levelText) X(store) X(GameStart) X(GameOver) X(EndRound) X(StartHide)                 \
    X(ThiefHandForward) X(CameraAnimStartComplete) X(CameraHasBringCloserGameOver)                  \
    X(AllJewelFromSafeCollect) X(HandIsReturn) X(CameraIsMoving) X(ArrowHasUp) X(AllJewelInScene)    \
    X(MainUI)                                                                                         \
    /* the publisher's reports (game/publisher) */                                                    \
    X(OnGameStarted) X(OnGameFinished)                                                                \
    /* the hand and its path (game/arm) */                                                            \
    X(handPosition) X(handBorders) X(handFrozen) X(handRetractStart) X(handRetractEnd)               \
    X(handArrested) X(pathPoint)                                                                      \
    /* loot, officers and the camera */                                                               \
    X(jewelCollected) X(arrowValue) X(safeHandOver) X(officerState) X(cameraMove)                    \
    /* the screens and the player's settings */                                                       \
    X(finishSkipped) X(gestureHint) X(settings) X(steeringStyle) X(roundReplaced) X(setting)         \
    X(progressReset) X(levelCodeRefused)                                                              \
    /* what the player feels (game/feedback) */                                                       \
    X(handBump) X(vibrate)                                                                            \
    /* the bot (game/bot) */                                                                          \
    X(botPlan) X(botGesture) X(botStuck) X(botEnd)

namespace lootline::events {

LOOTLINE_TRACE_EVENT_LIST(kGameTraceEvents, LOOTLINE_GAME_TRACE_EVENTS)

}  // namespace lootline::events
