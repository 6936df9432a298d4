// The recorded path of the arm. For now only its registration and the path clean-up it hooks
// into every round start.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace lootline {

class PathManager : public Component {
    LOOTLINE_TYPE(PathManager)

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

    // The live instance, or null.
    static PathManager* Instance() { return instance.Get(); }

private:
    void ClearPath();  // GameStart

    static inline Ref<PathManager> instance;
};

}  // namespace lootline
