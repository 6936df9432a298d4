// A drag shown at a low frame rate: each shown frame runs several fixed frames, and the finger's
// way over it is spread over them, so the frames see (and a recording keeps) the same curve as at
// 120 shown frames a second. A press and a release stay where they were polled.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/FrameDriver.h"
#include "app/InputScript.h"

using namespace lootline;

namespace {

// A finger that presses at x = 100 and sways over 300 px, for 1.2 s.
Vec2 Finger(double t) { return {100 + 300 * std::sin(3.14159265 * t / 1.2), 400}; }

struct Played {
    std::vector<Vec2> seen;       // the pointer each fixed frame had
    std::vector<Vec2> recorded;   // the pointer a replay of the recording gives each frame
};

Played Drag(int shownPerSecond) {
    Application::Get().Reset();
    Scene scene;
    InputRecorder recorder;
    FrameDriver driver(scene, Application::Get(), nullptr);
    driver.SetRecorder(&recorder);
    const int steps = 120 / shownPerSecond;
    Played out;
    int64_t frame = 1;
    for (int shown = 1; frame <= 144; ++shown) {
        const double t = static_cast<double>(shown * steps) / 120;
        if (shown == 1) scene.Input().PointerDown(Finger(0));
        scene.Input().PointerMove(Finger(t));
        driver.SpreadPointer(steps);
        for (int k = 0; k < steps; ++k, ++frame) {
            driver.Run(frame, 1.0f / 120);
            out.seen.push_back(scene.Input().PointerPosition());
        }
    }
    // The recording replayed frame by frame, as the desktop replays a page's round.
    InputScript script = recorder.Script(scene.Input().ScreenPoints());
    Scene replayed;
    FrameDriver replay(replayed, Application::Get(), &script);
    for (int64_t f = 1; f < frame; ++f) {
        replay.Run(f, 1.0f / 120);
        out.recorded.push_back(replayed.Input().PointerPosition());
    }
    return out;
}

TEST(PointerSpread, ADragShownAt20_60Or120FramesASecondLeavesTheSameWay) {
    const Played reference = Drag(120);
    for (int rate : {20, 60, 120}) {
        const Played p = Drag(rate);
        ASSERT_EQ(p.seen.size(), reference.seen.size()) << rate;
        float worst = 0;
        for (size_t i = 0; i < p.seen.size(); ++i) worst = std::max(worst, glm::length(p.seen[i] - reference.seen[i]));
        // The chord of a shown frame's arc: under a pixel at 20 a second (all of a shown frame's
        // way in its first frame would be up to 39 px off).
        EXPECT_LT(worst, 1.5f) << rate << " shown frames a second";
        ASSERT_EQ(p.recorded.size(), p.seen.size());
        for (size_t i = 0; i < p.seen.size(); ++i) EXPECT_LT(glm::length(p.recorded[i] - p.seen[i]), 1e-3f) << rate << " frame " << i + 1;
    }
}

// A press polled in a shown frame of six steps lands in its first one, and a release too.
TEST(PointerSpread, APressAndAReleaseStayInTheFirstFrameOfTheirShownFrame) {
    Application::Get().Reset();
    Scene scene;
    FrameDriver driver(scene, Application::Get(), nullptr);
    scene.Input().PointerDown({50, 50});
    scene.Input().PointerMove({110, 50});
    driver.SpreadPointer(6);
    driver.Run(1, 1.0f / 120);
    EXPECT_TRUE(scene.Input().PointerPressed());
    EXPECT_NEAR(scene.Input().PointerPosition().x, 60, 1e-3f);
    for (int64_t f = 2; f <= 6; ++f) driver.Run(f, 1.0f / 120);
    EXPECT_NEAR(scene.Input().PointerPosition().x, 110, 1e-3f);
    scene.Input().PointerMove({170, 50});
    scene.Input().PointerUp();
    driver.SpreadPointer(6);
    driver.Run(7, 1.0f / 120);
    EXPECT_TRUE(scene.Input().PointerReleased());
    EXPECT_NEAR(scene.Input().PointerPosition().x, 170, 1e-3f);  // a finger that lifted is not spread
}

}  // namespace
