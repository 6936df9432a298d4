/*
 * Describes the endless difficulty table to the type system, checks it on load and answers the
 * difficulty for a given step. The loader reads the fields against the ranges declared in the
 * Describe methods, then applies the rules that span several fields or rows. At relies on those
 * rules: it walks the rows in order and divides by the distance between neighbours. RecipeFor in
 * the generator turns the answer into whole counts and a look.
 */
#include "game/generate/DifficultyCurve.h"

#include <cmath>

#include "engine/assets/Assets.h"

namespace lootline {

void DifficultyStep::Describe(TypeBuilder<DifficultyStep>& t) {
    t.Field("step", &DifficultyStep::step).AtLeast(0).AtMost(1000000);
    t.Field("length", &DifficultyStep::length).AtLeast(30).AtMost(400).Unit("units");
    t.Field("rowsPer10", &DifficultyStep::rowsPer10).AtLeast(0).AtMost(2.4);
    t.Field("laneWidth", &DifficultyStep::laneWidth).AtLeast(1.5).AtMost(3).Unit("units");
    t.Field("officers", &DifficultyStep::officers).AtLeast(0).AtMost(20);
    t.Field("sight", &DifficultyStep::sight).AtLeast(1).AtMost(8).Unit("units");
    t.Field("officerSpeed", &DifficultyStep::officerSpeed).AtLeast(1).AtMost(20).Unit("units/s");
    t.Field("officerGap", &DifficultyStep::officerGap).AtLeast(1).AtMost(50).Unit("units");
    t.Field("jewels", &DifficultyStep::jewels).AtLeast(0).AtMost(40);
    t.Field("jewelsOffRoute", &DifficultyStep::jewelsOffRoute).AtLeast(0).AtMost(40);
}

void LevelLook::Describe(TypeBuilder<LevelLook>& t) {
    t.Field("name", &LevelLook::name);
    t.Field("skyColor", &LevelLook::skyColor).AtLeast(0).AtMost(1);
    t.Field("equatorColor", &LevelLook::equatorColor).AtLeast(0).AtMost(1);
    t.Field("groundColor", &LevelLook::groundColor).AtLeast(0).AtMost(1);
    t.Field("shadowColor", &LevelLook::shadowColor).AtLeast(0).AtMost(1);
}

void DifficultyCurve::Describe(TypeBuilder<DifficultyCurve>& t) {
    t.Field("steps", &DifficultyCurve::steps);
    t.Field("looks", &DifficultyCurve::looks);
}

DifficultyStep DifficultyCurve::At(int32_t step) const {
    // A curve without rows, which the loader would refuse, gives the struct's defaults, with step
    // 0 and not the one asked for.
    if (steps.empty()) return {};
    if (step <= steps.front().step) {
        DifficultyStep s = steps.front();
        s.step = step;
        return s;
    }
    for (size_t i = 0; i + 1 < steps.size(); ++i) {
        const DifficultyStep& a = steps[i];
        const DifficultyStep& b = steps[i + 1];
        // A step that falls exactly on row b goes to the next pair, where f is 0; on the last row
        // no pair takes it and the code after the loop answers.
        if (step >= b.step) continue;
        // Strictly rising rows keep the divisor above zero. Between rows at 0 and 10, step 3 gives
        // f = 0.3, so a length going from 50 to 60 becomes 53.
        const float f = static_cast<float>(step - a.step) / static_cast<float>(b.step - a.step);
        auto mix = [f](float x, float y) { return x + (y - x) * f; };
        // RecipeFor cuts counts to int, so 1 to 4 officers at f = 0.3, which mixes to 1.9, would
        // give 1 without rounding instead of 2.
        auto count = [&mix](float x, float y) { return std::round(mix(x, y)); };
        DifficultyStep s;
        s.step = step;
        s.length = mix(a.length, b.length);
        s.rowsPer10 = mix(a.rowsPer10, b.rowsPer10);
        s.laneWidth = mix(a.laneWidth, b.laneWidth);
        s.officers = count(a.officers, b.officers);
        s.sight = mix(a.sight, b.sight);
        s.officerSpeed = mix(a.officerSpeed, b.officerSpeed);
        s.officerGap = mix(a.officerGap, b.officerGap);
        s.jewels = count(a.jewels, b.jewels);
        s.jewelsOffRoute = count(a.jewelsOffRoute, b.jewelsOffRoute);
        return s;
    }
    // Reached from the last row's step onwards, or past the only row of a one-row table: the
    // values stop changing, and only step follows the caller.
    DifficultyStep s = steps.back();
    s.step = step;
    s.officers = std::round(s.officers);
    s.jewels = std::round(s.jewels);
    s.jewelsOffRoute = std::round(s.jewelsOffRoute);
    return s;
}

// Reads the fields as any described record would, then refuses a table that leaves a step
// without a row or rows out of order.
static std::shared_ptr<void> LoadDifficultyCurve(const Json& json, ReadContext& ctx) {
    auto curve = std::make_shared<DifficultyCurve>();
    // "about" is the table's note to its reader.
    if (!TypeOf<DifficultyCurve>().ReadFields(curve.get(), json, ctx, {"about"})) return nullptr;
    // The pushed names and indices lead to the place a failure reports, so each level is popped
    // once its checks pass.
    ctx.Push("steps");
    if (curve->steps.empty()) {
        ctx.Fail("a list of at least one row");
        return nullptr;
    }
    for (size_t i = 0; i < curve->steps.size(); ++i) {
        const DifficultyStep& s = curve->steps[i];
        ctx.Push(i);
        if (i == 0 && s.step != 0) {
            ctx.Push("step");
            ctx.Fail("0 (the first row is the first endless level's)");
            return nullptr;
        }
        // Equal steps are refused as well as falling ones, since At would have no distance to
        // divide by.
        if (i > 0 && s.step <= curve->steps[i - 1].step) {
            ctx.Push("step");
            ctx.Fail("a step above the row before's (" + std::to_string(curve->steps[i - 1].step) + ")");
            return nullptr;
        }
        // Two neighbouring rows that keep this also keep it on the straight line between them, so
        // only the rows need checking.
        if (s.jewelsOffRoute > s.jewels) {
            ctx.Push("jewelsOffRoute");
            ctx.Fail("at most the row's jewels");
            return nullptr;
        }
        ctx.Pop();
    }
    ctx.Pop();
    ctx.Push("looks");
    if (curve->looks.empty()) {
        ctx.Fail("a list of at least one look");
        return nullptr;
    }
    for (size_t i = 0; i < curve->looks.size(); ++i) {
        // The generator builds material paths from the name; an empty one would give paths such as
        // game/materials/-floor.json.
        if (!curve->looks[i].name.empty()) continue;
        ctx.Push(i);
        ctx.Push("name");
        ctx.Fail("the name of a material set (game/materials/NAME-*.json)");
        return nullptr;
    }
    ctx.Pop();
    return curve;
}

void DifficultyCurve::RegisterLoader() { AssetDatabase::RegisterLoader<DifficultyCurve>(&LoadDifficultyCurve); }

}  // namespace lootline
