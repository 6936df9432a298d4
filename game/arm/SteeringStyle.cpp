#include "game/arm/SteeringStyle.h"

namespace lootline {

namespace {

// clang-format off
constexpr SteeringStyle kStyles[] = {
    //  type                  name / label                     by itself while down  gesture                     drag  faces fwd  turns  caps
    {InputType::Standart,   "Standart",   "Hold and turn", false,    true,       SteerGesture::FreeTurn,     0,    false,     true,  false,
     "Hold to move, drag sideways to turn",
     "Moves while you hold; drag to turn"},
    {InputType::Runner,     "Runner",     "Runner",        true,     false,      SteerGesture::Shift,        15,   true,      false, false,
     "Drag left and right to steer",
     "Runs by itself; drag to slide"},
    {InputType::LerpRunner, "LerpRunner", "Smooth runner", true,     false,      SteerGesture::Shift,        28,   true,      true,  true,
     "Slide left and right to steer",
     "Runs by itself; slides further, smoothly"},
    {InputType::Rotater,    "Rotater",    "Quarter turns", true,     false,      SteerGesture::QuarterTurn,  0,    false,     true,  false,
     "Swipe left or right to turn a corner",
     "Runs by itself; swipe to turn a corner"},
};
// clang-format on

constexpr SteeringStyle kUnlisted{static_cast<InputType>(-1), "unlisted", "", true, false, SteerGesture::None, 0, false, true, false, "", ""};

}  // namespace

const SteeringStyle& StyleOf(InputType type) {
    for (const SteeringStyle& s : kStyles)
        if (s.type == type) return s;
    return kUnlisted;
}

const SteeringStyle* SteeringStyles() { return kStyles; }
size_t SteeringStyleCount() { return sizeof(kStyles) / sizeof(kStyles[0]); }

}  // namespace lootline
