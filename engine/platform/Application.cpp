/*
 * Holds the process's one Application and its start-up hooks, which run in registration order and
 * outlast Reset.
 */
#include "engine/platform/Application.h"

namespace lootline {

Application& Application::Get() {
    static Application app;
    return app;
}

std::vector<Application::Hook>& Application::Hooks() {
    // Built on first use, so static initialisers elsewhere can register hooks in whatever order
    // they run.
    static std::vector<Hook> hooks;
    return hooks;
}

void Application::AddBeforeSceneLoad(Hook hook) {
    for (Hook h : Hooks())
        if (h == hook) return;
    Hooks().push_back(hook);
}

void Application::RunBeforeSceneLoad() {
    if (beforeSceneLoadDone_) return;
    beforeSceneLoadDone_ = true;
    for (Hook h : Hooks()) h();
}

void Application::Reset() {
    quitRequested_ = false;
    beforeSceneLoadDone_ = false;
    targetFrameRate_ = -1;
    vsyncCount_ = 1;
    vibrator_ = nullptr;
    sharer_ = nullptr;
}

}  // namespace lootline
