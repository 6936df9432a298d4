// Routines that await routines, and the timed move (Tween) built on them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"

using namespace lootline;

namespace {

using Marks = std::vector<std::string>;

// Each mark is "what@frame", so that a test reads when each step ran. The marks and the count
// live outside the component, which a test may destroy.
struct Steps : Component {
    Marks* marks = nullptr;
    int* ended = nullptr;  // awaited routines whose frame has gone, counted by a guard in each
    void Mark(const std::string& what) { marks->push_back(what + "@" + std::to_string(GetScene().Clock().frame)); }

    struct Guard {
        int* ended;
        ~Guard() { ++*ended; }
    };

    Routine Inner(std::string name, int frames) {
        Guard guard{ended};
        Mark(name + ".begin");
        for (int i = 0; i < frames; ++i) co_await NextFrame{};
        Mark(name + ".end");
    }
    Routine Middle() {
        Mark("middle.begin");
        co_await Inner("inner", 2);
        Mark("middle.between");
        co_await Seconds{0.5};
        Mark("middle.end");
    }
    Routine Outer() {
        Mark("outer.begin");
        co_await Inner("quick", 0);  // returns without waiting: no frame passes
        co_await Middle();
        Mark("outer.end");
        co_await NextFrame{};
        Mark("outer.last");
    }
};

class RoutineAwaitTest : public ::testing::Test {
protected:
    void SetUp() override {
        steps = &scene.CreateObject("steps").AddComponent<Steps>();
        steps->marks = &marks;
        steps->ended = &ended;
        scene.Frame(dt);  // frame 1
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Frame(dt);
    }
    Scene scene;
    Marks marks;
    int ended = 0;
    Steps* steps = nullptr;
    const float dt = 0.25f;
};

TEST_F(RoutineAwaitTest, AnAwaitedRoutineRunsInPlaceAndTheAwaitingOneGoesOnInTheSameStep) {
    steps->StartRoutine(steps->Outer());
    // Everything up to the first wait ran inside StartRoutine, three routines deep.
    EXPECT_EQ(marks, (Marks{"outer.begin@1", "quick.begin@1", "quick.end@1", "middle.begin@1", "inner.begin@1"}));
    EXPECT_EQ(scene.RoutineCount(), 1u);  // one routine for the scene, however deep
    Frames(10);
    EXPECT_EQ(marks, (Marks{"outer.begin@1", "quick.begin@1", "quick.end@1", "middle.begin@1", "inner.begin@1",
                            "inner.end@3", "middle.between@3",  // two frames, then on at once
                            "middle.end@5",                     // 0.5 s at 0.25 s a frame
                            "outer.end@5", "outer.last@6"}));
    EXPECT_EQ(ended, 2);  // each awaited routine freed when it returned
    EXPECT_EQ(scene.RoutineCount(), 0u);
}

TEST_F(RoutineAwaitTest, AwaitedRoutinesEndWithTheAwaitingOne) {
    struct Case {
        const char* what;
        void (*end)(Scene&, Steps&, RoutineId);
    };
    const Case cases[] = {
        {"object destroyed", [](Scene& s, Steps& c, RoutineId) { s.DestroyNow(&c.Owner()); }},
        {"object deactivated", [](Scene&, Steps& c, RoutineId) { c.Owner().SetActive(false); }},
        {"routine stopped", [](Scene&, Steps& c, RoutineId id) { c.StopRoutine(id); }},
    };
    for (const Case& c : cases) {
        Scene s;
        Marks log;
        int freed = 0;
        Steps& st = s.CreateObject("steps").AddComponent<Steps>();
        st.marks = &log;
        st.ended = &freed;
        s.Frame(dt);
        const RoutineId id = st.StartRoutine(st.Outer());
        s.Frame(dt);  // inner is half-way: outer > middle > inner
        EXPECT_EQ(freed, 1) << c.what;  // quick only
        c.end(s, st, id);
        EXPECT_EQ(freed, 2) << c.what;  // inner's frame went with outer's (middle holds no guard)
        s.Frame(dt);
        s.Frame(dt);
        EXPECT_EQ(log.size(), 5u) << c.what;  // nothing after inner.begin
        EXPECT_EQ(s.RoutineCount(), 0u) << c.what;
    }
}

// ---- Tween ----

struct Mover : Component {
    std::vector<float> applied;
    Marks marks;
    void Mark(const std::string& what) { marks.push_back(what + "@" + std::to_string(GetScene().Clock().frame)); }
    Routine Move(float duration, const Curve* curve, float startClock) {
        Mark("begin");
        auto apply = [this](float v) { applied.push_back(v); };
        if (curve) {
            co_await Tween(duration, *curve, apply, startClock);
        } else {
            co_await Tween(duration, apply, startClock);
        }
        Mark("end");
    }
};

class TweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        mover = &scene.CreateObject("mover").AddComponent<Mover>();
        scene.Frame(dt);  // frame 1: the clock's frame time is dt from here on
    }
    Scene scene;
    Mover* mover = nullptr;
    const float dt = 0.25f;
};

TEST_F(TweenTest, NoDurationAppliesTheEndValueOnceAndEndsAtOnce) {
    const Curve toFive = Curve::Linear(2, 5);
    struct Case {
        const char* what;
        float duration;
        const Curve* curve;
        float end;
    };
    const Case cases[] = {
        {"0, no curve", 0, nullptr, 1},
        {"-1, no curve", -1, nullptr, 1},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), nullptr, 1},
        {"0, the curve's end", 0, &toFive, 5},
        {"-0.5, the curve's end", -0.5f, &toFive, 5},
    };
    for (const Case& c : cases) {
        mover->applied.clear();
        mover->marks.clear();
        mover->StartRoutine(mover->Move(c.duration, c.curve, 0));
        EXPECT_EQ(mover->applied, (std::vector<float>{c.end})) << c.what;
        EXPECT_EQ(mover->marks, (Marks{"begin@1", "end@1"})) << c.what;
        EXPECT_EQ(scene.RoutineCount(), 0u) << c.what;
    }
}

TEST_F(TweenTest, ValuesFollowTheClampedClockAndTheEndComesOneStepLater) {
    // 0.6 s in steps of 0.25 s: 0.25, 0.5, then the clock stops at 0.6.
    mover->StartRoutine(mover->Move(0.6f, nullptr, 0));
    for (int i = 0; i < 5; ++i) scene.Frame(dt);
    EXPECT_EQ(mover->applied, (std::vector<float>{0.25f / 0.6f, 0.5f / 0.6f, 1.0f}));
    EXPECT_EQ(mover->marks, (Marks{"begin@1", "end@4"}));  // applied at 1, 2, 3; on at 4

    const Curve ease = Curve::EaseInOut(0, 10);
    mover->applied.clear();
    mover->StartRoutine(mover->Move(1.0f, &ease, 0));
    for (int i = 0; i < 5; ++i) scene.Frame(dt);
    EXPECT_EQ(mover->applied,
              (std::vector<float>{ease.Evaluate(0.25f), ease.Evaluate(0.5f), ease.Evaluate(0.75f), 10.0f}));
    EXPECT_EQ(mover->applied[1], 5.0f);  // half-way on a symmetric ease
}

TEST_F(TweenTest, AStartClockBeginsPartWayAndOneAtTheEndAppliesNothing) {
    mover->StartRoutine(mover->Move(1.0f, nullptr, 0.5f));
    for (int i = 0; i < 4; ++i) scene.Frame(dt);
    EXPECT_EQ(mover->applied, (std::vector<float>{0.75f, 1.0f}));
    mover->applied.clear();
    mover->marks.clear();
    mover->StartRoutine(mover->Move(1.0f, nullptr, 1.0f));
    EXPECT_TRUE(mover->applied.empty());
    EXPECT_EQ(mover->marks, (Marks{"begin@5", "end@5"}));
}

// A chain of moves and waits, hurried part-way through the first move: that move applies its end
// on the next step, the wait is due on the frame after, the second move ends at once too, and
// every step keeps its order. Ended again, the scene's moves take their time.
struct Chain : Component {
    std::vector<float> first, second;
    Marks marks;
    void Mark(const std::string& what) { marks.push_back(what + "@" + std::to_string(GetScene().Clock().frame)); }
    Routine Run() {
        co_await Tween(2.0f, [this](float v) { first.push_back(v); });
        Mark("first");
        co_await Seconds{5};
        Mark("waited");
        co_await Tween(3.0f, [this](float v) { second.push_back(v); });
        Mark("second");
    }
};

TEST_F(TweenTest, AHurryRunsAChainOfMovesAndWaitsToItsEndInOrder) {
    Chain& chain = scene.CreateObject("chain").AddComponent<Chain>();
    chain.StartRoutine(chain.Run());            // frame 1: 0.125
    scene.Frame(dt);                            // frame 2: 0.25
    scene.SetHurry(true);
    for (int i = 0; i < 5; ++i) scene.Frame(dt);  // frames 3 to 7
    EXPECT_EQ(chain.first, (std::vector<float>{0.125f, 0.25f, 1.0f}));
    EXPECT_EQ(chain.second, (std::vector<float>{1.0f}));
    EXPECT_EQ(chain.marks, (Marks{"first@4", "waited@5", "second@6"}));
    EXPECT_EQ(scene.RoutineCount(), 0u);

    scene.SetHurry(false);
    mover->applied.clear();
    mover->StartRoutine(mover->Move(0.5f, nullptr, 0));
    scene.Frame(dt);
    EXPECT_EQ(mover->applied, (std::vector<float>{0.5f, 1.0f}));
}

}  // namespace
