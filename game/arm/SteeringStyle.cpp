/*
 * Holds the table of steering styles and finds the row for an input type. The rows are constants
 * that live as long as the program, so callers may keep the references and pointers handed out
 * here.
 */
#include "game/arm/SteeringStyle.h"

namespace lootline {

namespace {

// clang-format off
constexpr SteeringStyle kStyles[] = {
    //  type                  name          by itself while down  gesture                     drag  faces fwd  turns  caps
    {InputType::Standart,   "Standart",   false,    true,       SteerGesture::FreeTurn,     0,    false,     true,  false,
     "Hold to move, drag sideways to turn",
     "Moves only while you hold; drag to turn"},
    {InputType::Runner,     "Runner",     true,     false,      SteerGesture::Shift,        15,   true,      false, false,
     "Drag left and right to steer",
     "Runs by itself; drag to slide it sideways"},
    {InputType::LerpRunner, "LerpRunner", true,     false,      SteerGesture::Shift,        28,   true,      true,  true,
     "Slide left and right to steer",
     "As Runner, slides twice as far, smoothed"},
    {InputType::Rotater,    "Rotater",    true,     false,      SteerGesture::QuarterTurn,  0,    false,     true,  false,
     "Swipe left or right to turn a corner",
     "Runs by itself; a swipe turns a quarter turn"},
};
// clang-format on

constexpr SteeringStyle kUnlisted{static_cast<InputType>(-1), "unlisted", true, false, SteerGesture::None, 0, false, true, false, "", ""};

}  // namespace

// Falls through to kUnlisted when no row matches, so every value gets an answer; that row's own
// type is -1, not the value asked for.
const SteeringStyle& StyleOf(InputType type) {
    for (const SteeringStyle& s : kStyles)
        if (s.type == type) return s;
    return kUnlisted;
}

const SteeringStyle* SteeringStyles() { return kStyles; }
// Taken from the table's size, so an added row is counted by itself; kUnlisted stands outside the
// table.
size_t SteeringStyleCount() { return sizeof(kStyles) / sizeof(kStyles[0]); }

}  // namespace lootline
