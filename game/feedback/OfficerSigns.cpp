/*
 * Keeps a list pairing each officer with its sign, and updates it after the frame's updates. Each
 * pass first drops pairs whose officer is gone, then refreshes the officer list if the object
 * count changed, and finally shows, hides and places the signs. A sign is made when its officer is
 * first seen following, and reused after that.
 */
#include "game/feedback/OfficerSigns.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Scene.h"
#include "game/police/PoliceController.h"

namespace lootline {

void OfficerSigns::Describe(TypeBuilder<OfficerSigns>& t) {
    t.Field("sign", &OfficerSigns::sign);
    t.Field("height", &OfficerSigns::height).Unit("units");
    t.Field("bob", &OfficerSigns::bob).AtLeast(0).Unit("units");
    t.Field("bobTime", &OfficerSigns::bobTime).Above(0).Unit("s");
}

void OfficerSigns::OnAfterUpdate() {
    if (!sign) return;
    Scene& scene = GetScene();
    // Officers come and go with the levels: forget the signs of those gone.
    shown_.erase(std::remove_if(shown_.begin(), shown_.end(),
                                [&](const Shown& s) {
                                    if (s.officer) return false;
                                    if (SceneObject* o = s.sign.Get()) scene.Destroy(o);
                                    return true;
                                }),
                 shown_.end());
    // With a bob of 0.12 and a bobTime of 0.8, the lift peaks at 0.12 when the clock reads 0.2 s.
    const float lift = bob * std::sin(static_cast<float>(scene.Clock().time) * 2 * 3.14159265f / bobTime);
    // A search of the whole scene every frame costs more than the rest of the signs: the officers
    // are looked for again only when objects have come or gone.
    if (scene.ObjectCount() != objectsSeen_) {
        objectsSeen_ = scene.ObjectCount();
        officers_.clear();
        // Inactive officers are listed too, since activating one later need not change the object
        // count; the loop below skips them meanwhile.
        for (PoliceController* officer : scene.FindAll<PoliceController>(true)) officers_.emplace_back(officer);
    }
    for (const Ref<PoliceController>& ref : officers_) {
        PoliceController* officer = ref.Get();
        if (!officer || !officer->Owner().ActiveInHierarchy()) continue;
        auto it = std::find_if(shown_.begin(), shown_.end(), [&](const Shown& s) { return s.officer.Get() == officer; });
        const bool following = officer->CurrentState() == PoliceState::Following;
        if (it == shown_.end()) {
            if (!following) continue;
            SceneObject* made = scene.Spawn(*sign, &Xform());
            if (!made) return;
            shown_.push_back({officer, made});
            // The iterator is taken afresh because push_back may have moved the vector's storage.
            it = shown_.end() - 1;
        }
        SceneObject* s = it->sign.Get();
        if (!s) continue;
        if (s->ActiveSelf() != following) s->SetActive(following);
        if (!following) continue;
        // The sign follows the officer's separate moving object, or the component's own object
        // when none is set.
        const SceneObject* body = officer->thisGameObject.Get();
        const Vec3 at = (body ? body->Xform().Position() : officer->Xform().Position()) + Vec3(0, height + lift, 0);
        s->Xform().SetPosition(at);
    }
}

}  // namespace lootline
