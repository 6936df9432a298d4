// HandBump: a refused move, made visible. When the hand, moving, stops dead while the finger stays
// down (it ran into a wall or an obstacle), its look (`visual`, a child that only draws: the
// palm) gives a short shake, and the trace line "handBump" tells the sound cues and the phone's
// buzz. At most once per `interval`, so a hand held against a wall does not bump every frame.
// Only the look moves: the hand itself, its path and every rule of the round are untouched.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace lootline {

class HandBump : public Component {
    LOOTLINE_TYPE(HandBump)

public:
    Ref<SceneObject> visual;     // the hand's drawn child; found by the name "Palm" when not set
    float interval = 0.6f;       // s: the least time between two bumps
    float shakeTime = 0.18f;     // s
    float shakeDistance = 0.08f; // units: the largest sideways offset of the look

    void OnUpdate() override;

private:
    Routine Shake();  // moves look_ about rest_

    bool tracked_ = false;
    Vec3 lastPosition_{0};
    float lastSpeed_ = 0;
    double lastBump_ = -1e9;
    bool shaking_ = false;
    Ref<SceneObject> look_;
    Vec3 rest_{0};
};

}  // namespace lootline
