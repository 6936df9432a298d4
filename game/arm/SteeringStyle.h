// What each steering style (`InputType`) does, as one row of traits: the touch surface reads the
// gestures it turns into calls on the hand, the hand reads how it answers them. A new style is a
// new `InputType` member and one row in SteeringStyle.cpp; nothing else asks which style it is.
//
//   const SteeringStyle& style = StyleOf(hand.inputType);
//   if (style.advancesByItself) hand.MoveForward(dt);
//
// A value with no row (an authored number outside the enumeration) gets the unlisted row: it
// steers nothing, advances by itself and turns freely, as a style the code knows nothing about.
#pragma once

#include <cstddef>

#include "game/arm/InputType.h"

namespace lootline {

// What a drag on the touch surface does while a finger is down.
enum class SteerGesture {
    None,         // nothing
    Shift,        // Swift by the drag since the last frame, per screen width times `dragFactor`
    FreeTurn,     // Rotate(angle): a drag across the whole surface turns by 180 degrees
    QuarterTurn,  // Rotate(toLeft) once a press, when the finger is more than 1 px from where it went down
};

struct SteeringStyle {
    InputType type = InputType::Standart;
    // The identifier: round files, the store, --style and ?style= name a style by it.
    const char* name = "";
    // What the player reads for it (the settings screen's button).
    const char* label = "";
    // Surface: MoveForward every frame from the first press on, finger down or not. Hand: a
    // stopped hand (StopHand) refuses it; without this trait the hand advances only while the
    // surface asks, and StopHand does not concern it.
    bool advancesByItself = false;
    // Surface: MoveForward every frame a finger is down, after the gesture.
    bool advancesWhileDown = false;
    SteerGesture gesture = SteerGesture::None;
    float dragFactor = 0;  // world units per screen width dragged (Shift only)
    // Hand: every forward step sets the yaw back to 0 (Forward).
    bool facesForward = false;
    // Hand: Rotate(toAngle) takes effect (it is ignored otherwise).
    bool turnsFreely = true;
    // Hand: a sideways move is capped at maxDistanceForSecond times the frame time.
    bool capsShift = false;
    // What the player does, in one short line (the start screen's hint).
    const char* hint = "";
    // How the style plays, in one short line (under its label on the settings screen's button).
    const char* description = "";
};

// The row of `type`, or the unlisted row when it has none.
const SteeringStyle& StyleOf(InputType type);

// Every listed row, in the order of the enumeration (for a bot or a table test to walk).
const SteeringStyle* SteeringStyles();
size_t SteeringStyleCount();

}  // namespace lootline
