// What each steering style (`InputType`) is, as one row: its names, its scene, how the arm is
// drawn, what the touch surface turns its gestures into, how the hand answers them, and the
// gesture its first-time hint plays. A new style is a new `InputType` member, one row in
// SteeringStyle.cpp and its scene file; nothing else asks which style it is: the option and
// round-file messages, the settings screen's buttons, the bot and the hint all walk the rows.
//
//   const SteeringStyle& style = StyleOf(hand.inputType);
//   if (style.advancesByItself) hand.MoveForward(dt);
//
// A value with no row (an authored number outside the enumeration) gets the unlisted row: it
// steers nothing, advances by itself and turns freely, as a style the code knows nothing about.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "game/arm/InputType.h"

namespace lootline {

// What a drag on the touch surface does while a finger is down.
enum class SteerGesture {
    None,         // nothing
    Shift,        // Swift by the drag since the last frame, per screen width times `dragFactor`
    FreeTurn,     // Rotate(angle): a drag across the whole surface turns by 180 degrees
    QuarterTurn,  // Rotate(toLeft) once a press, when the finger is more than 1 px from where it went down
};

// What the finger of the first-time hint (game/screens/GestureHint.h) plays, in a loop.
enum class HintGesture {
    None,      // nothing: the hint stays hidden
    Slide,     // down in the middle, a drag to one side and the other, up again
    HeldTurn,  // held down the whole loop, drifting up a little, while a drag turns one way and back
    Swipes,    // two quick swipes, to the left and then to the right, each lifted at its end
};

struct SteeringStyle {
    InputType type = InputType::Standart;
    // The identifier: round files, the store, --style and ?style= name a style by it.
    const char* name = "";
    // What the player reads for it (the settings screen's button).
    const char* label = "";
    // The game's scene in this style, relative to the assets folder (what --style, ?style= and a
    // round file's "style" play).
    const char* scene = "";
    // The arm is drawn as a chain of segments (PathManager's segment mode), not as one line.
    bool segmentedArm = false;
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
    // The first-time hint's finger: what it plays, and how far it goes sideways as a share of the
    // hint's reach (a style whose drag goes further moves the finger less).
    HintGesture hintGesture = HintGesture::None;
    float hintReach = 1;
};

// The style played when nothing names one (the one a first game is easiest in).
inline constexpr InputType kDefaultStyle = InputType::Runner;

// The row of `type`, or the unlisted row when it has none.
const SteeringStyle& StyleOf(InputType type);
// The listed row whose identifier is `name`, or null.
const SteeringStyle* StyleNamed(std::string_view name);

// Every listed row, in the order of the enumeration (for a bot or a table test to walk).
const SteeringStyle* SteeringStyles();
size_t SteeringStyleCount();

// The listed identifiers in order, each between `quote`s, joined by ", " (the last by `last`
// when given): "Standart, Runner, LerpRunner or Rotater". For the messages that name them all.
std::string StyleNameList(std::string_view quote = "", std::string_view last = ", ");

}  // namespace lootline
