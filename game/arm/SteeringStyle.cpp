/*
 * Holds the steering styles as one constant table and answers lookups over it. Searches by type or
 * by name walk the rows in order, and the count and the name list are derived from the same array,
 * so an added row reaches them all. The results point into static storage, so callers may keep
 * them and never free them.
 */
#include "game/arm/SteeringStyle.h"

namespace lootline {

namespace {

// Fields a row leaves out take the defaults of the struct, so `turnsFreely` is true except where
// Runner clears it. Designated initializers must follow the declaration order of the fields.
constexpr SteeringStyle kStyles[] = {
    {.type = InputType::Standart,
     .name = "Standart",
     .label = "Hold and turn",
     .scene = "game/standart.json",
     .advancesByItself = false,
     .advancesWhileDown = true,
     .gesture = SteerGesture::FreeTurn,
     .hint = "Hold to move, drag sideways to turn",
     .description = "Moves while you hold; drag to turn",
     .hintGesture = HintGesture::HeldTurn,
     .hintReach = 0.8f},
    {.type = InputType::Runner,
     .name = "Runner",
     .label = "Runner",
     .scene = "game/runner.json",
     .advancesByItself = true,
     .gesture = SteerGesture::Shift,
     .dragFactor = 15,
     .facesForward = true,
     .turnsFreely = false,
     .hint = "Drag left and right to steer",
     .description = "Runs by itself; drag to slide",
     .hintGesture = HintGesture::Slide},
    {.type = InputType::LerpRunner,
     .name = "LerpRunner",
     .label = "Smooth runner",
     .scene = "game/lerprunner.json",
     .advancesByItself = true,
     .gesture = SteerGesture::Shift,
     .dragFactor = 28,
     .facesForward = true,
     .capsShift = true,
     .hint = "Slide left and right to steer",
     .description = "Runs by itself; slides further, smoothly",
     .hintGesture = HintGesture::Slide,
     .hintReach = 0.6f},
    {.type = InputType::Rotater,
     .name = "Rotater",
     .label = "Quarter turns",
     .scene = "game/rotater.json",
     .segmentedArm = true,
     .advancesByItself = true,
     .gesture = SteerGesture::QuarterTurn,
     .hint = "Swipe left or right to turn a corner",
     .description = "Runs by itself; swipe to turn a corner",
     .hintGesture = HintGesture::Swipes},
};

// Kept outside the table, so it is neither counted nor listed, and looking up "unlisted" by name
// gives null.
constexpr SteeringStyle kUnlisted{.type = static_cast<InputType>(-1), .name = "unlisted", .advancesByItself = true};

}  // namespace

const SteeringStyle& StyleOf(InputType type) {
    for (const SteeringStyle& s : kStyles)
        if (s.type == type) return s;
    return kUnlisted;
}

// Compares the text exactly, case included, and only against `name`, not `label`.
const SteeringStyle* StyleNamed(std::string_view name) {
    for (const SteeringStyle& s : kStyles)
        if (name == s.name) return &s;
    return nullptr;
}

const SteeringStyle* SteeringStyles() { return kStyles; }
size_t SteeringStyleCount() { return sizeof(kStyles) / sizeof(kStyles[0]); }

std::string StyleNameList(std::string_view quote, std::string_view last) {
    std::string list;
    const size_t n = SteeringStyleCount();
    for (size_t i = 0; i < n; ++i) {
        // No separator goes before the first name, and `last` goes only before the final one. With
        // four rows, i = 1 and 2 add ", " and i = 3 adds `last`, which brings its own spaces, as
        // in " or ".
        if (i > 0) list += i + 1 == n ? last : ", ";
        list.append(quote).append(kStyles[i].name).append(quote);
    }
    return list;
}

}  // namespace lootline
