// The hand: forward and sideways steps inside the borders and around obstacles, turning, path
// points, contacts, and the decided round (freeze, roll, retraction, arrest).
#include <cmath>

#include "engine/assets/Assets.h"
#include "engine/physics/Collider.h"
#include "game/Register.h"
#include "game/loot/JewelController.h"
#include "game/loot/SafeController.h"
#include "game/playfield/ObstructionController.h"
#include "game/playfield/ObstructionGenerator.h"
#include "tests/game/arm/ArmFixture.h"
#include "tests/support/Loaded.h"

namespace lootline::test {
namespace {

class HandTest : public ArmTest {
protected:
    HandTest() {
        hand->speed = 6;
        hand->currentWidth = 0.5f;  // with the walls at -3 and 3 and a wall width of 1: limits -2 and 2
        hand->generateDotDistance = 0.5f;
        hand->maxDistanceForSecond = 2;
    }
    Vec3 At() const { return hand->Xform().Position(); }
    float Yaw() const { return hand->Xform().Euler().y; }
    // Drives `frames` forward steps of one frame each, as the touch surface does.
    void Forward(int frames) {
        for (int i = 0; i < frames; ++i) hand->MoveForward(kDt);
    }
    ObstructionGenerator& AddObstacle(float x, float z, float width, float length) {
        if (!registry) {
            registry = &scene->CreateObject("Registry").AddComponent<ObstructionGenerator>();
            hand->obstructionManager = registry;
        }
        SceneObject& o = scene->CreateObject("Piece");
        o.Xform().SetPosition({x, 0.5f, z});
        o.Xform().SetLocalScale({width, 1, length});
        o.AddComponent<ObstructionController>().thisGameObject = &o;
        return *registry;
    }
    ObstructionGenerator* registry = nullptr;
};

TEST(HandFileTest, TheLoaderRefusesAForwardRangeWithNoRoomAStillSpeedAndLengthsOutOfRange) {
    RegisterGameTypes();
    AssetDatabase db(LOOTLINE_SOURCE_DIR "/assets");
    struct Row { const char* fields; const char* path; const char* expected; };
    const Row rows[] = {
        {R"("type": "HandController", "minZPos": -12, "maxZPos": 43)", "", ""},
        {R"("type": "HandController", "minZPos": 5, "maxZPos": 5)", "/components/0/maxZPos", "above minZPos (5"},
        {R"("type": "HandController", "minZPos": 6, "maxZPos": 5)", "/components/0/maxZPos", "above minZPos (6"},
        {R"("type": "HandController", "maxZPos": -2000)", "/components/0/maxZPos", "above minZPos (-1000"},  // against the default
        {R"("type": "HandController", "speed": 0)", "/components/0/speed", "above 0"},
        // Lengths beyond the authored ranges, where the borders and the path would stop being finite.
        {R"("type": "HandController", "speed": 1e38)", "/components/0/speed", "above 0 and of at most 10000"},
        {R"("type": "HandController", "minZPos": -1e6)", "/components/0/minZPos", "of at least -100000"},
        {R"("type": "HandController", "currentWidth": 1e20)", "/components/0/currentWidth", "of at most 10000"},
        {R"("type": "WallController", "width": 1e20)", "/components/0/width", "of at least 0 and of at most 10000"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.fields);
        const std::string text = std::string(R"({"components": [{)") + r.fields + "}]}";
        LoadError error;
        const bool loaded = static_cast<bool>(Loaded(db.TemplateFromText(text, "hand.json"), error));
        EXPECT_EQ(loaded, *r.path == 0) << error.Message();
        if (*r.path == 0) continue;
        EXPECT_EQ(error.file, "hand.json");
        EXPECT_EQ(error.path, r.path) << error.Message();
        EXPECT_NE(error.expected.find(r.expected), std::string::npos) << error.Message();
    }
}

TEST_F(HandTest, LimitsComeFromTheBordersAndStayCachedUntilSet) {
    StartAndShow();
    EXPECT_EQ(Lines("handBorders").size(), 1u);  // one round start, one line
    EXPECT_FLOAT_EQ(hand->LeftBorder(), -2);
    EXPECT_FLOAT_EQ(hand->RightBorder(), 2);
    GetRound().leftBorder = -5;  // a later change of the round's border does not reach the cache
    hand->Swift(-10, kDt);
    EXPECT_FLOAT_EQ(At().x, -2);
    hand->SetLeftBorder(-5);
    EXPECT_FLOAT_EQ(hand->LeftBorder(), -4);
    hand->Swift(-10, kDt);
    EXPECT_FLOAT_EQ(At().x, -4);
    const std::vector<Json> borders = Lines("handBorders");
    ASSERT_GE(borders.size(), 2u);
    EXPECT_FLOAT_EQ(borders.front()["left"].get<float>(), -2);
    EXPECT_FLOAT_EQ(borders.back()["left"].get<float>(), -4);
    EXPECT_FLOAT_EQ(borders.back()["right"].get<float>(), 2);
}

TEST_F(HandTest, ForwardStepsByStyleBeforeAndAfterBeingShown) {
    Frame();  // round start: hidden
    Forward(1);
    ExpectNear(At(), kHandAt);  // a hidden hand does not move
    hand->ActivateHand(true);
    hand->Xform().SetEuler({0, 30, 0});
    Forward(1);  // Runner: faces Forward again and advances along +z
    EXPECT_NEAR(Yaw(), 0, 1e-3);
    ExpectNear(At(), kHandAt + Vec3(0, 0, 6 * kDt));
    hand->Rotate(90.0f);  // ignored by Runner
    EXPECT_NEAR(Yaw(), 0, 1e-3);
    hand->StopHand();
    Forward(1);
    ExpectNear(At(), kHandAt + Vec3(0, 0, 6 * kDt));

    // Standart ignores the stop and is cut at the border on its way along +x.
    hand->inputType = InputType::Standart;
    hand->Rotate(90.0f);
    EXPECT_NEAR(Yaw(), 90, 1e-3);
    Forward(120);
    EXPECT_FLOAT_EQ(At().x, 2);
}

TEST_F(HandTest, AStepPastMaxZStopsThereWithoutTheObstacleTest) {
    StartAndShow();
    hand->maxZPos = kHandAt.z + 0.01f;
    AddObstacle(0, kHandAt.z + 0.01f, 2, 0.5f);  // would push the hand back were it consulted
    Frame();
    Forward(1);
    ExpectNear(At(), {0, 1, kHandAt.z + 0.01f});
    hand->minZPos = kHandAt.z + 5;  // and a step below minZPos is lifted to it
    hand->maxZPos = kHandAt.z + 10;
    Forward(1);
    EXPECT_FLOAT_EQ(At().z, kHandAt.z + 5);
}

TEST_F(HandTest, SidewaysMovesAreCutAtBordersCappedForLerpRunnerAndRefusedWholeByObstacles) {
    StartAndShow();
    hand->Swift(5, kDt);
    EXPECT_FLOAT_EQ(At().x, 2);  // Runner: applied unchanged, cut at the border
    hand->inputType = InputType::LerpRunner;
    struct Row { float delta, dt, moved; };
    const Row rows[] = {{5, 0.5f, 1}, {-5, 0.5f, -1}, {0.25f, 0.5f, 0.25f}, {0, 0.5f, 0}, {3, 0, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.delta);
        hand->Xform().SetPosition(kHandAt);
        hand->Swift(r.delta, r.dt);
        EXPECT_FLOAT_EQ(At().x, r.moved);
    }
    // An obstacle's widened footprint on the target refuses the whole move, even the free part.
    hand->inputType = InputType::Runner;
    AddObstacle(1.5f, kHandAt.z, 1, 1);  // widened x (0.5, 2.5)
    Frame();
    hand->Xform().SetPosition(kHandAt);
    hand->Swift(1, kDt);
    ExpectNear(At(), kHandAt);
    hand->Swift(0.4f, kDt);
    EXPECT_FLOAT_EQ(At().x, 0.4f);
    hand->Swift(std::nanf(""), kDt);  // not a number: no move
    EXPECT_FLOAT_EQ(At().x, 0.4f);
}

TEST_F(HandTest, QuarterTurnsFollowTheStoredHeading) {
    StartAndShow();
    hand->inputType = InputType::Rotater;
    struct Row { bool toLeft; AngleYType heading; };
    const Row rows[] = {{true, AngleYType::Left},    {true, AngleYType::Back},   {true, AngleYType::Right},
                        {true, AngleYType::Forward}, {false, AngleYType::Right}, {false, AngleYType::Back},
                        {false, AngleYType::Left},   {false, AngleYType::Forward}};
    for (const Row& r : rows) {
        hand->Rotate(r.toLeft);
        EXPECT_EQ(hand->currentAngleType, r.heading);
        EXPECT_NEAR(std::fmod(Yaw() + 360, 360.0f), static_cast<float>(r.heading), 1e-3);
    }
    hand->Rotate(false);
    Forward(1);  // Rotater advances along its facing: +x
    ExpectNear(At(), kHandAt + Vec3(6 * kDt, 0, 0));
}

TEST_F(HandTest, APathPointNeedsMoreThanTheDropDistance) {
    StartAndShow();
    hand->speed = 0.25f / kDt;  // a quarter unit a step
    Forward(2);                 // exactly 0.5 from the last point: none yet
    EXPECT_EQ(line->PositionCount(), 2);
    ExpectNear(line->GetPosition(1), At());  // the live point follows every step
    Forward(1);
    ASSERT_EQ(line->PositionCount(), 3);
    ExpectNear(line->GetPosition(1), kHandAt + Vec3(0, 0, 0.75f));
    ExpectNear(hand->lastPosition, At());
}

TEST_F(HandTest, ContactsCollectJewelsAndTheSafeWinsOnlyWhileActedUpon) {
    StartAndShow();
    SceneObject& both = scene->CreateObject("JewelInSafe");
    JewelController& jewel = both.AddComponent<JewelController>();
    SceneObject& view = scene->CreateObject("View", &both.Xform());
    jewel.viewObject = &view;
    jewel.thisMesh = &view;
    SafeController& safe = both.AddComponent<SafeController>();
    BoxCollider& box = both.AddComponent<BoxCollider>();
    safe.thisCollider = &box;
    hand->OnTriggerBegin(box);
    EXPECT_EQ(Lines("jewelCollected").size(), 1u);  // the jewel first, then the win
    EXPECT_EQ(Lines("EndRound").size(), 1u);
    EXPECT_FALSE(hand->actionForOtherObject);  // the win stops contacts
    EXPECT_TRUE(hand->freeze);
    hand->OnTriggerBegin(box);
    EXPECT_EQ(Lines("EndRound").size(), 1u);
    GetRound().OnGameStart.Raise();
    EXPECT_TRUE(hand->actionForOtherObject);
}

TEST_F(HandTest, FrozenHandKeepsPlaceAndHeadingButMayRoll) {
    StartAndShow();
    hand->inputType = InputType::Standart;
    hand->Rotate(30.0f);
    hand->Freeze(true);
    hand->Rotate(80.0f);
    Forward(10);
    hand->Xform().Rotate(kForward, 45, Space::Self);
    Frame();
    ExpectNear(At(), kHandAt);
    EXPECT_NEAR(Yaw(), 30, 1e-3);
    EXPECT_NEAR(hand->Xform().Euler().z, 45, 1e-3);
    hand->Freeze(false);
    EXPECT_EQ(Lines("handFrozen").size(), 2u);
}

TEST_F(HandTest, TheFirstJewelOfARoundRollsTheHandHalfATurnOnce) {
    StartAndShow();
    hand->HRWJ_animTime = 0.1f;
    hand->AddJewel(nullptr, false);
    hand->AddJewel(nullptr, false);
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_NEAR(hand->Xform().Euler().z, 180, 1e-2);
    GetRound().OnGameStart.Raise();  // the next round's first jewel rolls again
    hand->ActivateHand(true);
    hand->AddJewel(nullptr, false);
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_NEAR(hand->Xform().Euler().z, 180, 1e-2);  // the round start reset the angles to 0
    hand->HRWJ_animTime = 0;  // no duration: the half turn at once
    GetRound().OnGameStart.Raise();
    hand->ActivateHand(true);
    EXPECT_NEAR(hand->Xform().Euler().z, 0, 1e-3);
    hand->AddJewel(nullptr, false);
    EXPECT_NEAR(hand->Xform().Euler().z, 180, 1e-2);
    Frame();
    EXPECT_NEAR(hand->Xform().Euler().z, 180, 1e-2);
}

TEST_F(HandTest, RetractionWalksThePathBackByDistanceAndEndsAtTheStart) {
    StartAndShow();
    hand->moveBackAnimTime = 1;
    hand->distanceCurve = Curve::Linear(1, 0);
    // Along +z for 3, then along +x for 2.
    for (int i = 0; i < 60; ++i) hand->MoveForward(3.0f / 60 / hand->speed);
    hand->inputType = InputType::Standart;
    hand->Rotate(90.0f);
    for (int i = 0; i < 40; ++i) hand->MoveForward(2.0f / 40 / hand->speed);
    hand->Xform().Rotate(kForward, 180, Space::Self);  // as the jewel roll leaves it
    const float total = PathManager::GetDistancePath();
    EXPECT_GT(total, 4.5f);  // the corner is cut by the point spacing
    EXPECT_LE(total, 5.0f);
    const Vec3 half = PathManager::GetPositionForDistance(total / 2, false);
    hand->MoveBack();
    int frames = 1;
    while (Lines("HandIsReturn").empty() && frames < 400) {
        if (frames == 10) {  // on a piece along +x the hand faces -x
            EXPECT_NEAR(Yaw(), 270, 1e-2);
        }
        if (frames == 60) {  // half the time: half the length, and the drawn path ends at the hand
            // Within one piece the trimmed end runs ahead of the recorded one, by less than a piece.
            EXPECT_LT(glm::length(At() - half), hand->generateDotDistance + 0.05f);
            ExpectNear(line->GetPosition(line->PositionCount() - 1), At(), 1e-3f);
            EXPECT_NEAR(Yaw(), 0, 1e-2);  // along +z it faces +z
        }
        EXPECT_NEAR(hand->Xform().Euler().z, 180, 1e-2);  // the roll is kept throughout
        Frame();
        ++frames;
    }
    // 120 steps of 1/120 s (one more when the float sum falls short of 1), then the report a frame later.
    EXPECT_GE(frames, 121);
    EXPECT_LE(frames, 122);
    ExpectNear(At(), Round::GetStartPointPosition());
    ASSERT_EQ(Lines("handRetractStart").size(), 1u);
    EXPECT_NEAR(Lines("handRetractStart")[0]["length"].get<float>(), total, 1e-4);
    ASSERT_EQ(Lines("handRetractEnd").size(), 1u);
    EXPECT_NEAR(Lines("handRetractEnd")[0]["length"].get<float>(), 0, 1e-4);  // nothing of the arm is left out
    EXPECT_FALSE(path->lineAnimIsEnabled);
}

// What is left drawn of the arm once the retraction has reported, at one frame time.
struct RetractionEnd {
    std::vector<Vec3> points;
    float length = 0;
};

// A round of its own: 5 along +z at 1/120 s, then the retraction at `dt` until it reports.
RetractionEnd RetractAt(float dt) {
    struct Arm : HandTest {
        float dt = 0;
        RetractionEnd end;
        void TestBody() override {
            StartAndShow();
            hand->moveBackAnimTime = 1;
            hand->distanceCurve = Curve::Linear(1, 0);
            Forward(100);
            hand->MoveBack();
            for (int frames = 0; Lines("HandIsReturn").empty() && frames < 200; ++frames) Frame(dt);
            EXPECT_EQ(Lines("HandIsReturn").size(), 1u);
            end.points = line->Positions();
            for (size_t k = 1; k < end.points.size(); ++k)
                end.length += glm::length(end.points[k] - end.points[k - 1]);
        }
    } arm;
    arm.dt = dt;
    arm.TestBody();
    return arm.end;
}

TEST(HandRetractionTest, TheArmLeftDrawnAtTheEndIsTheSameAtEveryFrameTime) {
    const RetractionEnd reference = RetractAt(1.0f / 120);
    // Nothing of the arm is left beyond its start.
    EXPECT_NEAR(reference.length, 0, 1e-4);
    for (float dt : {1.0f / 30, 0.1f, 0.25f}) {
        SCOPED_TRACE(dt);
        const RetractionEnd end = RetractAt(dt);
        EXPECT_NEAR(end.length, reference.length, 1e-4);
        ASSERT_EQ(end.points.size(), reference.points.size());
        for (size_t k = 0; k < end.points.size(); ++k) ExpectNear(end.points[k], reference.points[k]);
    }
}

TEST_F(HandTest, ARetractionOfNoDurationIsBackAtTheStartAndReportsAtOnce) {
    StartAndShow();
    Forward(30);
    EXPECT_GT(glm::length(At() - Round::GetStartPointPosition()), 1);
    hand->moveBackAnimTime = 0;
    hand->MoveBack();
    EXPECT_EQ(Lines("HandIsReturn").size(), 1u);
    ExpectNear(At(), Round::GetStartPointPosition());
    ASSERT_EQ(Lines("handRetractEnd").size(), 1u);
    EXPECT_NEAR(Lines("handRetractEnd")[0]["length"].get<float>(), 0, 1e-4);  // nothing of the arm is left out
}

TEST_F(HandTest, ArrestPutsOnePairOfCuffsTurnedByTheOfficersSide) {
    auto cuffs = std::make_shared<Template>();
    cuffs->CreateObject("Cuffs");
    manager->handscuffsPrefab = cuffs;
    StartAndShow();
    SceneObject& officer = scene->CreateObject("Officer");
    Component& officerBody = officer.AddComponent<BoxCollider>();  // any component of the officer
    struct Row { float officerX, handYaw, cuffYaw; };
    const Row rows[] = {
        {-1, 0, 180},   // facing +z with the officer on the left (smaller x): turned round
        {1, 0, 0},      // on the right: not turned
        {0, 0, 0},      // straight ahead: not turned
        {1, 180, 0},    // facing -z, officer at larger x is on its left: 180 + 180
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.officerX);
        officer.Xform().SetPosition({r.officerX, 1, 3});
        hand->Xform().SetEuler({0, r.handYaw, 0});
        hand->Arest(true, &officerBody);
        Frame();
        const std::vector<SceneObject*> pairs = [&] {
            std::vector<SceneObject*> out;
            for (SceneObject* o : scene->Roots())
                if (o->Name() == "Cuffs") out.push_back(o);
            return out;
        }();
        ASSERT_EQ(pairs.size(), 1u);  // the earlier pair went
        EXPECT_NEAR(std::fmod(pairs[0]->Xform().Euler().y, 360.0f), r.cuffYaw, 1e-2);
        ExpectNear(pairs[0]->Xform().Position(), At());
    }
    EXPECT_EQ(Lines("handArrested").size(), 4u);
    GetRound().OnGameStart.Raise();  // the next round takes them off
    Frame();
    for (SceneObject* o : scene->Roots()) EXPECT_NE(o->Name(), "Cuffs");
}

}  // namespace
}  // namespace lootline::test
