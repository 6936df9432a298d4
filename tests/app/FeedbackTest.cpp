// What a player sees besides the rules: a hand that runs into an obstacle gives one short shake of
// its look (and the "handBump" line the sound and the buzz follow), however long it is held there;
// an officer that follows the hand carries a sign over its head exactly while it follows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/FrameDriver.h"
#include "app/Setup.h"
#include "game/arm/HandController.h"
#include "game/police/PoliceController.h"

using namespace lootline;

namespace {

const std::string kAssets = std::string(LOOTLINE_SOURCE_DIR) + "/assets";

// Plays `scene` with the feedback template added, from the stored level, steered by `script`
// (the text of an input script); `afterFrame` looks at the scene after each frame.
std::unique_ptr<Session> Play(const std::string& scene, int level, const std::string& script, int64_t frames,
                              const std::function<void(Scene&, int64_t)>& afterFrame) {
    const auto dir = std::filesystem::temp_directory_path() / ("lootline-feedback-" + std::to_string(level));
    std::filesystem::create_directories(dir);
    RunOptions o;
    o.headless = true;
    o.assets = kAssets;
    o.scene = scene;
    o.input = (dir / "input.json").string();
    o.store = (dir / "store.json").string();
    std::ofstream(o.input) << script;
    std::ofstream(o.store) << "{\"LevelIndex\": " << level << "}";
    Result<std::unique_ptr<Session>> made = SetUpRun(o);
    if (!made) {
        ADD_FAILURE() << made.Error().Message();
        return nullptr;
    }
    std::unique_ptr<Session> session = std::move(*made);
    Scene& s = *session->scene;
    s.GetTrace().Capture(true);
    if (!s.FindObject("Feedback", true)) {
        Result<std::shared_ptr<Template>> feedback = session->assets->LoadTemplate("feedback/feedback.json");
        if (!feedback) {
            ADD_FAILURE() << feedback.Error().Message();
            return nullptr;
        }
        s.Spawn(**feedback);
    }
    FrameDriver driver(s, Application::Get(), &*session->script);
    for (int64_t f = 1; f <= frames; ++f) {
        driver.Run(f, static_cast<float>(o.dt));
        afterFrame(s, f);
    }
    std::filesystem::remove_all(dir);
    return session;
}

TEST(Feedback, AHandHeldAgainstTheObstacleShakesItsLookOnceAndStaysWhereItStopped) {
    // Straight ahead from the start, into the fixture's one obstacle, and held there.
    const std::string hold = R"({"screen": [540, 960], "events": [{"frame": 300, "pointer": "down", "x": 270, "y": 480},
                                                             {"frame": 301, "pointer": "move", "x": 270, "y": 481}]})";
    Vec3 palmRest{0}, stoppedAt{0};
    float widest = 0;
    int64_t bumpFrame = 0;
    HandController* hand = nullptr;
    SceneObject* palm = nullptr;
    std::unique_ptr<Session> session = Play("arm/fixture.json", 0, hold, 900, [&](Scene& scene, int64_t f) {
        if (f == 1) {
            hand = scene.FindFirst<HandController>(true);
            palm = scene.FindObject("Palm", true);
            ASSERT_TRUE(hand && palm);
            palmRest = palm->Xform().LocalPosition();
        }
        if (!bumpFrame)
            for (const Json& l : scene.GetTrace().Captured())
                if (l["event"] == "handBump") {
                    bumpFrame = f;
                    stoppedAt = hand->Xform().Position();
                }
        if (bumpFrame) widest = std::max(widest, glm::length(palm->Xform().LocalPosition() - palmRest));
    });
    ASSERT_TRUE(session && hand && palm);
    int bumps = 0;
    for (const Json& l : session->scene->GetTrace().Captured()) bumps += l["event"] == "handBump";
    EXPECT_EQ(bumps, 1);  // held there for seconds: one bump
    ASSERT_GT(bumpFrame, 300);
    EXPECT_GT(widest, 0.02f);                               // it shook ...
    EXPECT_EQ(palm->Xform().LocalPosition(), palmRest);     // ... and came back
    EXPECT_EQ(hand->Xform().Position(), stoppedAt);         // the hand itself did not move
    session->scene->End();
}

TEST(Feedback, AnOfficerCarriesASignExactlyWhileItFollowsTheHand) {
    std::ifstream route(kAssets + "/game/routes/lost.json");
    const std::string script((std::istreambuf_iterator<char>(route)), std::istreambuf_iterator<char>());
    int followingFrames = 0;
    std::unique_ptr<Session> session = Play("game/runner.json", 2, script, 1150, [&](Scene& scene, int64_t f) {
        std::vector<SceneObject*> signs;
        if (SceneObject* feedback = scene.FindObject("Feedback", true))
            for (Transform* c : feedback->Xform().Children())
                if (c->Owner().ActiveInHierarchy()) signs.push_back(&c->Owner());
        size_t following = 0;
        for (PoliceController* officer : scene.FindAll<PoliceController>()) {
            if (officer->CurrentState() != PoliceState::Following) continue;
            ++following;
            const Vec3 head = officer->thisGameObject.Get()->Xform().Position();
            const bool above = std::any_of(signs.begin(), signs.end(), [&](SceneObject* s) {
                const Vec3 p = s->Xform().Position();
                return std::abs(p.x - head.x) < 1e-4f && std::abs(p.z - head.z) < 1e-4f && p.y > head.y + 2;
            });
            EXPECT_TRUE(above) << "frame " << f;
        }
        EXPECT_EQ(signs.size(), following) << "frame " << f;
        followingFrames += following > 0;
    });
    ASSERT_TRUE(session);
    EXPECT_GT(followingFrames, 10);  // the route is caught: the officer followed for a while
    session->scene->End();
}

}  // namespace
