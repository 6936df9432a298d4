#include "game/round/TraceEvents.h"
#include "game/screens/GestureHint.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Scene.h"
#include "game/arm/HandController.h"
#include "game/arm/SteeringStyle.h"
#include "game/input/InputController.h"
#include "game/round/Round.h"
#include "game/settings/PlayerSettings.h"

namespace lootline {

namespace {

constexpr float kPi = 3.14159265f;

float Smooth(float a) {
    a = std::clamp(a, 0.0f, 1.0f);
    return a * a * (3 - 2 * a);
}

// Fades in over the first `edge` of [from, to] and out over its last.
float Fade(float u, float from, float to, float edge) {
    if (u < from || u > to) return 0;
    return std::min(Smooth((u - from) / edge), Smooth((to - u) / edge));
}

}  // namespace

void GestureHint::Describe(TypeBuilder<GestureHint>& t) {
    t.Field("group", &GestureHint::group).Required();
    t.Field("finger", &GestureHint::finger).Required();
    t.Field("fingerImage", &GestureHint::fingerImage).Required();
    t.Field("ring", &GestureHint::ring).Required();
    t.Field("ringImage", &GestureHint::ringImage).Required();
    t.Field("surface", &GestureHint::surface).Required();
    t.Field("reach", &GestureHint::reach).Above(0).Unit("canvas px");
    t.Field("period", &GestureHint::period).Above(0).Unit("s");
}

GestureHint::Pose GestureHint::PoseOf(const SteeringStyle& style, float u, float reach) {
    Pose p;
    u -= std::floor(u);
    const float r = style.hintReach * reach;
    switch (style.hintGesture) {
        case HintGesture::Slide: {
            // Down in the middle, a drag to one side and the other, up again.
            p.alpha = Fade(u, 0, 1, 0.08f);
            p.pressed = u > 0.08f && u < 0.92f;
            const float a = std::clamp((u - 0.12f) / 0.76f, 0.0f, 1.0f);
            p.offset = Vec2(r * std::sin(2 * kPi * a), 0);
            break;
        }
        case HintGesture::HeldTurn: {
            // Held down the whole time (the hand moves only then), drifting up a little, while a
            // drag sideways turns it one way and back.
            p.alpha = Fade(u, 0, 1, 0.08f);
            p.pressed = u > 0.06f && u < 0.94f;
            const float a = std::clamp((u - 0.2f) / 0.7f, 0.0f, 1.0f);
            p.offset = Vec2(r * std::sin(2 * kPi * a), 40 * Smooth(u / 0.2f));
            break;
        }
        case HintGesture::Swipes: {
            // Two quick swipes, to the left and then to the right, each lifted at its end.
            const bool second = u >= 0.5f;
            const float v = (u - (second ? 0.5f : 0.0f)) / 0.5f;
            p.alpha = Fade(v, 0, 0.9f, 0.12f);
            p.pressed = v > 0.15f && v < 0.6f;
            const float a = Smooth((v - 0.2f) / 0.35f);
            p.offset = Vec2((second ? 1 : -1) * r * a, 0);
            break;
        }
        case HintGesture::None:
            p.alpha = 0;
            break;
    }
    return p;
}

void GestureHint::OnStart() {
    fingerRest_ = finger->position;
    ringRest_ = ring->position;
    ringSize_ = ring->size;
    Show(false);
    subscriptions.Add<&GestureHint::Arm>(Round::Of(*this).OnGameStart, this);
}

void GestureHint::Arm() {
    RoundHost* host = Round::Of(*this).Host();
    const HandController* hand = host ? host->Hand() : nullptr;
    if (!hand || StyleOf(hand->GetCurrentInputType()).type != hand->GetCurrentInputType()) return;
    const InputType style = hand->GetCurrentInputType();
    if (showing_ && style != style_) Show(false);
    style_ = style;
    armed_ = !PlayerSettings::HintSeen(GetScene(), style);
}

void GestureHint::Show(bool on) {
    if (showing_ != on && HasScene() && (on || armed_))
        GetScene().GetTrace().Write(events::gestureHint, Json{{"style", StyleOf(style_).name}, {"shown", on}});
    showing_ = on;
    time_ = 0;
    group->SetActive(on);
}

void GestureHint::OnUpdate() {
    if (!armed_) return;
    const InputController& s = *surface;
    // The round waits for the surface's first press only while none has come; the press (also a
    // tap lifted within its frame) starts the round, and the hint never plays over a running one.
    if (!s.firstTouch) {
        if (showing_) {
            Show(false);
            PlayerSettings::MarkHintSeen(GetScene(), style_);
        }
        armed_ = false;
        return;
    }
    const UiImage* touch = s.thisImage.Get();
    const bool waiting = touch && touch->AcceptsPointer();
    if (showing_ != waiting) Show(waiting);
    if (!showing_) return;
    time_ += DeltaTime();
    const Pose pose = PoseOf(StyleOf(style_), time_ / period, reach);
    finger->position = fingerRest_ + pose.offset + Vec2(0, pose.pressed ? -10.0f : 0.0f);
    fingerImage->SetColor(Color{1, 1, 1, pose.alpha});
    ring->position = ringRest_ + pose.offset;
    ring->size = ringSize_ * (pose.pressed ? 1.0f : 0.6f);
    ringImage->SetColor(Color{1, 1, 1, pose.pressed ? 0.85f * pose.alpha : 0});
}

}  // namespace lootline
