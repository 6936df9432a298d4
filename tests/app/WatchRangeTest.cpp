// A player who keeps out of the watch ranges drawn on the floor is never caught: the bot, whose
// route keeps clear of every officer's range, plays each shipped level with officers in each
// steering style, and on every frame of the round the hand lies outside every ring as drawn (the
// farthest point of the officer's ring from the officer), no officer leaves its watch, and the
// round is won.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/FrameDriver.h"
#include "app/Options.h"
#include "app/Setup.h"
#include "engine/render/LineRenderer.h"
#include "game/arm/HandController.h"
#include "game/arm/SteeringStyle.h"
#include "game/police/PoliceController.h"
#include "game/police/PoliceRangeView.h"
#include "game/round/Round.h"

namespace lootline::test {
namespace {

// How far the ring drawn round `officer` reaches (ground plane); 0 when nothing is drawn.
float DrawnRadius(const PoliceRangeView& view, Vec3 officer) {
    const LineRenderer* line = view.line.Get();
    if (!line || !line->Enabled() || !line->Owner().ActiveInHierarchy()) return 0;
    float r = 0;
    for (const Vec3& p : line->Positions()) r = std::max(r, std::hypot(p.x - officer.x, p.z - officer.z));
    return r;
}

class WatchRange : public ::testing::TestWithParam<int> {};

TEST_P(WatchRange, TheBotKeepsOutOfTheDrawnRangesAndIsNeverSeen) {
    const int level = GetParam();
    for (size_t i = 0; i < SteeringStyleCount(); ++i) {
        const char* style = SteeringStyles()[i].name;
        const char* sceneFile = SteeringStyles()[i].scene;
        SCOPED_TRACE(style);
        const std::string store =
            (std::filesystem::temp_directory_path() / ("lootline-range-" + std::to_string(::getpid()) + "-" + std::to_string(level)))
                .string();
        std::filesystem::remove(store);
        RunOptions o;
        o.headless = true;
        o.assets = std::string(LOOTLINE_SOURCE_DIR) + "/assets";
        o.scene = sceneFile;
        o.level = level;
        o.store = store;
        o.bot = "win";
        Result<std::unique_ptr<Session>> made = SetUpRun(o);
        ASSERT_TRUE(made) << made.Error().Message();
        std::unique_ptr<Session> session = std::move(*made);
        ASSERT_TRUE(session->bot);
        Scene& scene = *session->scene;
        scene.GetLog().SetEcho(false, false);
        FrameDriver driver(scene, Application::Get(), nullptr);
        driver.SetBot(session->bot.get());
        float nearest = 1e9f;  // the hand's least margin outside a drawn ring
        int officers = 0, framesWatched = 0;
        for (int f = 1; f <= 3000 && !session->bot->Finished(); ++f) {
            driver.Run(f, static_cast<float>(o.dt));
            const HandController* hand = scene.FindFirst<HandController>(true);
            if (!hand || !hand->Owner().ActiveInHierarchy() || !Round::Of(*hand).startRoundClicked) continue;
            const Vec3 h = hand->Xform().Position();
            const std::vector<PoliceRangeView*> views = scene.FindAll<PoliceRangeView>();
            officers = static_cast<int>(views.size());
            for (const PoliceRangeView* v : views) {
                const PoliceController* p = v->police.Get();
                ASSERT_NE(p, nullptr);
                ASSERT_EQ(p->CurrentState(), PoliceState::Idle) << p->Owner().Name() << " saw the hand, frame " << f;
                const Vec3 c = p->thisGameObject->Xform().Position();
                const float drawn = DrawnRadius(*v, c);
                if (drawn == 0) continue;  // a won round has put the ring away
                EXPECT_NEAR(drawn, p->showDistance, 1e-3f);
                nearest = std::min(nearest, std::hypot(h.x - c.x, h.z - c.z) - drawn);
            }
            ++framesWatched;
        }
        EXPECT_EQ(session->bot->Outcome(), BotOutcome::Won);
        EXPECT_GT(officers, 0);
        EXPECT_GT(framesWatched, 600);
        EXPECT_GT(nearest, 0) << "the hand came within a drawn ring";
        std::filesystem::remove(store);
    }
}

// Levels 1 and 2 have no officer.
INSTANTIATE_TEST_SUITE_P(Levels, WatchRange, ::testing::Range(3, 13),
                         [](const ::testing::TestParamInfo<int>& i) { return "Level" + std::to_string(i.param); });

}  // namespace
}  // namespace lootline::test
