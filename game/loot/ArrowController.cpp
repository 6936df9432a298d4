/*
 * Raises the score arrow along the jewel stack while its text counts up, then tells the round's
 * host. OnStart measures the stack and the loot once and passes both to the ArrowUpAnim routine,
 * which pauses, tweens height and number from the same curve value, pauses again and reports. A
 * game start destroys the owner object.
 */
#include "game/loot/ArrowController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/scene/Scene.h"
#include "game/loot/HandJewelPlace.h"
#include "game/loot/JewelHand.h"
#include "game/round/Round.h"
#include "game/round/TraceEvents.h"

namespace lootline {

void ArrowController::Describe(TypeBuilder<ArrowController>& t) {
    t.Field("arrow", &ArrowController::arrow);
    t.Field("textObject", &ArrowController::textObject);
    t.Field("jewelCost", &ArrowController::jewelCost);
    t.Field("animTime", &ArrowController::animTime).AtLeast(0).Unit("s");
    t.Field("animCurve", &ArrowController::animCurve);
}

void ArrowController::OnStart() {
    subscriptions.Add<&ArrowController::ThisDestroy>(Round::Of(*this).OnGameStart, this);
    JewelHand* hand = JewelHand::Of(*this);
    handJewelPlace = hand ? hand->GetCurrentJewelPlace() : nullptr;
    const HandJewelPlace* holder = handJewelPlace.Get();
    if (!holder)
        GetLog().WarnOnce("arrow:no-holder", "score arrow \"" + OwnerName() +
                                                 "\": the hand has no jewel holder: it counts no jewels");
    if (!textObject)
        GetLog().WarnOnce("arrow:no-text", "score arrow \"" + OwnerName() + "\" has no 3D text: it shows no value");
    // Without a holder both points coincide and the count is 0, so the arrow still rises 0.25
    // units, shows 0 and reports to the host.
    handJewelPosition = holder ? holder->GetStartPoint() : Xform().Position();
    const Vec3 last = holder ? holder->GetLastJewelWorldPosition() : handJewelPosition;
    // The straight distance between the two points, whatever its direction, becomes a vertical
    // rise: 1.5 units apart gives 1.75.
    const float deltaHeight = glm::length(last - handJewelPosition) + kExtraHeight;
    const float maxValue = jewelCost * static_cast<float>(holder ? holder->GetCurrentJewelInHand() : 0);
    StartRoutine(ArrowUpAnim(deltaHeight, maxValue));
}

Routine ArrowController::ArrowUpAnim(float deltaHeight, float maxValue) {
    SceneObject* rising = arrow.Get();
    const HandJewelPlace* holder = handJewelPlace.Get();
    Vec3 start = rising ? rising->Xform().Position() : Xform().Position();
    // Only the height comes from the holder; x and z stay the arrow's own.
    start.y = holder ? holder->Xform().Position().y : start.y;
    if (rising) rising->Xform().SetPosition(start);
    co_await Seconds{kPause};
    co_await Tween(animTime, animCurve, [&](float a) {
        // The arrow is fetched again at each step because it may have been destroyed since the
        // routine began.
        if (SceneObject* r = arrow.Get()) r->Xform().SetPosition({start.x, start.y + a * deltaHeight, start.z});
        // The product in single precision, as every value here; truncated towards zero, written
        // as a plain decimal number.
        const float product = a * maxValue;
        const double shown = std::trunc(static_cast<double>(product));
        // Converting a non-finite or out-of-range double to an integer is undefined, so the first
        // becomes 0 and the second is clamped just inside the 64-bit range. An ordinary 37.5 has
        // already become 37.
        const long long value = std::isfinite(shown) ? static_cast<long long>(std::clamp(shown, -9.0e18, 9.0e18)) : 0;
        if (Text3D* text = textObject.Get()) text->SetText(std::to_string(value));
        // shown_ lets a first value of 0 be traced although shownValue_ already starts at 0.
        if (!shown_ || value != shownValue_) {
            shown_ = true;
            shownValue_ = value;
            GetScene().GetTrace().Write(events::arrowValue, Json{{"value", value}});
        }
    });
    co_await Seconds{kPause};
    if (RoundHost* m = Round::Of(*this).Host()) m->ArrowHasUp();
}

void ArrowController::ThisDestroy() { GetScene().Destroy(&Owner()); }

}  // namespace lootline
