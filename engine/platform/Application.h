// The application: quitting, frame pacing settings and the start-up hook.
//
// There is one application per process (Application::Get()). Start-up code registers hooks that
// run once before the first scene is loaded (RunBeforeSceneLoad, called by the app); the frame
// loop honours TargetFrameRate and VSyncCount; Quit() asks the loop to stop after the current
// frame, and the loop then notifies every component (OnQuit). A quit request belongs to one run:
// the app calls BeginRun() as each run starts, so a run that quit cannot end the next one in the
// same process (tests run several).
//
// Vibration: a phone's short buzz. The platform that can vibrate installs its vibrator (the web
// page: navigator.vibrate); without one (the desktop, headless) Vibrate does nothing.
//
// Sharing: the platform that can pass something on to another person installs its sharer (the
// web page makes a link of what it is given and offers it through the browser's share sheet, or
// copies it); without one Share does nothing and CanShare answers false.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace lootline {

class Application {
public:
    static Application& Get();

    void Quit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }
    // A run starts: forgets the quit request of the run before.
    void BeginRun() { quitRequested_ = false; }
    // Withdraws a quit the platform cannot carry out (a browser tab stays open): the page shows
    // that the game has stopped and starts it again from there.
    void CancelQuit() { quitRequested_ = false; }

    // Frames per second the loop aims at; -1 leaves pacing to the platform.
    int TargetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    // 0: frames are not tied to the display's refresh; 1: every refresh.
    int VSyncCount() const { return vsyncCount_; }
    void SetVSyncCount(int count) { vsyncCount_ = count; }

    using Hook = void (*)();
    // Registers a hook run once before the first scene loads (safe from static initialisers).
    static void AddBeforeSceneLoad(Hook hook);
    // Runs every registered hook once; later calls do nothing.
    void RunBeforeSceneLoad();
    bool BeforeSceneLoadDone() const { return beforeSceneLoadDone_; }

    // Milliseconds of buzz; nothing without a vibrator.
    using Vibrator = void (*)(int milliseconds);
    void SetVibrator(Vibrator vibrator) { vibrator_ = vibrator; }
    bool CanVibrate() const { return vibrator_ != nullptr; }
    void Vibrate(int milliseconds) const {
        if (vibrator_ && milliseconds > 0) vibrator_(milliseconds);
    }

    using Sharer = void (*)(const char* text);
    void SetSharer(Sharer sharer) { sharer_ = sharer; }
    bool CanShare() const { return sharer_ != nullptr; }
    void Share(const std::string& text) const {
        if (sharer_) sharer_(text.c_str());
    }

    // Back to a fresh start (tests).
    void Reset();

private:
    static std::vector<Hook>& Hooks();
    bool quitRequested_ = false;
    bool beforeSceneLoadDone_ = false;
    int targetFrameRate_ = -1;
    int vsyncCount_ = 1;
    Vibrator vibrator_ = nullptr;
    Sharer sharer_ = nullptr;
};

}  // namespace lootline
