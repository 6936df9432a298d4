// The frame pacing, fixed once before the first scene loads: 120 frames per second, frames not
// tied to the display's refresh. RegisterGameTypes() installs it as a before-scene-load hook.
#pragma once

namespace lootline {

class GameSettings {
public:
    static void OnBeforeSceneLoadRuntimeMethod();
};

}  // namespace lootline
