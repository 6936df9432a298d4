// GestureHint: the first round in each steering style shows the style's gesture once, as a finger
// drawn on the UI layer that moves as the style's row wants (its `hintGesture`,
// game/arm/SteeringStyle.h), with a ring under it while it presses. It appears when the touch
// surface starts taking touches and the style's hint is not yet marked seen in the store
// (game/settings), loops until the player's first press on the surface (the round's start), then
// goes and is marked seen; it never plays over a running round. Only the UI moves; no rule of the
// round knows of it. Trace: "gestureHint" (style, shown: true / false).
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Ref.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "game/arm/SteeringStyle.h"

namespace lootline {

class InputController;

class GestureHint : public Component {
    LOOTLINE_TYPE(GestureHint)

public:
    Ref<SceneObject> group;          // shown while the hint plays
    Ref<UiRect> finger;              // its pivot is the fingertip
    Ref<UiImage> fingerImage;
    Ref<UiRect> ring;
    Ref<UiImage> ringImage;
    Ref<InputController> surface;    // the touch surface
    float reach = 240;               // canvas px: the widest sideways move of the finger
    float period = 2.4f;             // s: one loop of the gesture

    void OnStart() override;
    void OnUpdate() override;

    // Where the finger is at `u` (0..1 of a loop) of `style`'s hint gesture: canvas px from its
    // rest point, pressed or not, and how visible (0..1).
    struct Pose {
        Vec2 offset{0};
        bool pressed = false;
        float alpha = 1;
    };
    static Pose PoseOf(const SteeringStyle& style, float u, float reach);

private:
    void Arm();
    void Show(bool on);

    bool armed_ = false;
    bool showing_ = false;
    InputType style_ = kDefaultStyle;
    float time_ = 0;
    Vec2 fingerRest_{0}, ringRest_{0}, ringSize_{0};
    Subscriptions subscriptions;
};

}  // namespace lootline
