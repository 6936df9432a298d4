// OfficerSigns: a sign over every officer that is following the hand, from the moment it starts
// until it gives up (or the round ends). The sign is a copy of `sign` placed `height` above the
// officer's moving object, bobbing a little; one copy per officer, hidden while it does not follow.
// It reads the officers' state only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Template.h"

namespace lootline {

class PoliceController;

class OfficerSigns : public Component {
    LOOTLINE_TYPE(OfficerSigns)

public:
    std::shared_ptr<Template> sign;
    float height = 2.6f;    // units above the officer's object
    float bob = 0.12f;      // units up and down
    float bobTime = 0.8f;   // s for one bob

    void OnAfterUpdate() override;

private:
    struct Shown {
        Ref<PoliceController> officer;
        Ref<SceneObject> sign;
    };
    std::vector<Shown> shown_;
    std::vector<Ref<PoliceController>> officers_;  // every officer, active or not, in hierarchy order
    size_t objectsSeen_ = SIZE_MAX;                // the scene's object count when they were found
};

}  // namespace lootline
