/*
 * Sets the frame pacing on the Application singleton, with no scene or instance needed.
 */
#include "game/flow/GameSettings.h"

#include "engine/platform/Application.h"

namespace lootline {

void GameSettings::OnBeforeSceneLoadRuntimeMethod() {
    Application& app = Application::Get();
    app.SetTargetFrameRate(120);
    app.SetVSyncCount(0);
}

}  // namespace lootline
