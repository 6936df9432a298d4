// The score arrow of a won round: created by the manager at the base of the jewel stack, it rises
// to the top of the stack while its 3D text counts up to the loot's value, then reports to the
// manager, which opens the finish screen. The next round start removes it.
//
// Height and value are fixed on its first frame from the hand's holder: it rises by the length of
// the stack + 0.25 units, counting to jewelCost × jewels held.
//
// Trace: "arrowValue" with `value` whenever the shown number changes.
#pragma once

#include "engine/render/Text3D.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace lootline {

class HandJewelPlace;

class ArrowController : public Component {
    LOOTLINE_TYPE(ArrowController)

    static constexpr float kExtraHeight = 0.25f;  // [units] above the top of the stack
    static constexpr float kPause = 0.5f;         // [s] before and after the rise

    // ---- authored ----
    Ref<SceneObject> arrow;  // the object that rises
    Ref<Text3D> textObject;  // shows the counted value
    float jewelCost = 1;     // value of one held jewel
    float animTime = 1;      // [s] duration of the rise; 0: at once
    Curve animCurve = Curve::Linear();

    void OnStart() override;

    Routine ArrowUpAnim(float deltaHeight, float maxValue);
    void ThisDestroy();  // GameStart

    // The value the arrow shows now (0 before its rise writes one): what a finish screen repeats.
    long long ShownValue() const { return shownValue_; }

private:
    // Run time: the hand's holder, taken on the first frame, and its slot 0 then.
    Ref<HandJewelPlace> handJewelPlace;
    Vec3 handJewelPosition{0};
    long long shownValue_ = 0;
    bool shown_ = false;
    Subscriptions subscriptions;  // end with the component
};

}  // namespace lootline
