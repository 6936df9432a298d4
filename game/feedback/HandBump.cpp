/*
 * Compares the hand's speed from one frame to the next, and when it drops from moving to almost
 * still with the pointer held, writes a trace line and starts a coroutine that swings the look
 * sideways. OnUpdate keeps the last position and speed for that comparison and forgets them
 * whenever the hand is not in play.
 */
#include "game/feedback/HandBump.h"

#include <cmath>

#include "engine/scene/Scene.h"
#include "game/arm/HandController.h"
#include "game/round/Round.h"
#include "game/round/TraceEvents.h"

namespace lootline {

void HandBump::Describe(TypeBuilder<HandBump>& t) {
    t.Field("visual", &HandBump::visual);
    t.Field("interval", &HandBump::interval).AtLeast(0).Unit("s");
    t.Field("shakeTime", &HandBump::shakeTime).Above(0).Unit("s");
    t.Field("shakeDistance", &HandBump::shakeDistance).AtLeast(0).Unit("units");
}

void HandBump::OnUpdate() {
    Round& round = Round::Of(*this);
    HandController* hand = round.HostHand();
    const float dt = DeltaTime();
    if (!hand || !round.startRoundClicked || hand->freeze || !hand->Owner().ActiveInHierarchy() || dt <= 0) {
        // Forgetting the position makes the next measured speed 0, so a jump of the hand between
        // rounds cannot count as movement.
        tracked_ = false;
        lastSpeed_ = 0;
        return;
    }
    const Vec3 position = hand->Xform().Position();
    const float speed = tracked_ ? glm::length(position - lastPosition_) / dt : 0;
    tracked_ = true;
    lastPosition_ = position;
    // Moving at a good part of its speed one frame, still the next, the finger still down.
    const double now = GetScene().Clock().time;
    // With a hand speed of 10, the last frame must exceed 3 and this one stay below 0.2.
    const bool refused = lastSpeed_ > 0.3f * hand->speed && speed < 0.02f * hand->speed && GetScene().Input().PointerHeld();
    lastSpeed_ = speed;
    if (!refused || now - lastBump_ < interval) return;
    lastBump_ = now;
    GetScene().GetTrace().Write(events::handBump, Json{{"x", position.x}, {"z", position.z}});
    SceneObject* look = visual.Get();
    if (!look)
        for (Transform* c : hand->Xform().Children())
            if (c->Owner().Name() == "Palm") look = &c->Owner();
    // A shake still running keeps its rest position; reading it again mid-swing would leave the
    // look displaced.
    if (look && !shaking_) {
        look_ = look;
        rest_ = look->Xform().LocalPosition();
        StartRoutine(Shake());
    }
}

Routine HandBump::Shake() {
    shaking_ = true;
    co_await Tween(shakeTime, [this](float a) {
        if (SceneObject* o = look_.Get()) {
            // Three swings that die away.
            const float offset = shakeDistance * (1 - a) * std::sin(a * 6 * 3.14159265f);
            o->Xform().SetLocalPosition(rest_ + Vec3(offset, 0, 0));
        }
    });
    // Ends exactly at rest, without the sine's rounding error.
    if (SceneObject* o = look_.Get()) o->Xform().SetLocalPosition(rest_);
    shaking_ = false;
}

}  // namespace lootline
