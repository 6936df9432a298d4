// The arm path: recording, samples, distance queries, trimming, segments and the travelling wave.
#include <cmath>

#include "tests/game/arm/ArmFixture.h"

namespace lootline::test {
namespace {

class PathTest : public ArmTest {
protected:
    // A line whose samples are rebuilt from these points on the next read.
    void UseLine(std::vector<Vec3> points) {
        line->SetPositions(std::move(points));
        path->distanceItems.clear();
    }
    // Thief's end (0,1,0) -> 2 along +z -> 2 along +x -> live point 1 further along +z.
    void UseBentLine() { UseLine({{0, 1, 0}, {0, 1, 2}, {2, 1, 2}, {2, 1, 3}}); }
    // As the hand moves itself: it hands its new position to the path.
    void MoveHand(Vec3 to) {
        hand->Xform().SetPosition(to);
        path->SetHandPosition(to);
    }
};

TEST_F(PathTest, RoundStartLeavesOnePointAndStartPointsAddOneBehindTheHand) {
    Frame();
    line->SetPositions({{5, 1, 5}, {5, 1, 6}, {5, 1, 7}});
    PathManager::GetDistancePath();
    PathManager::DisableAnimation();
    GetRound().OnGameStart.Raise();
    ASSERT_EQ(line->PositionCount(), 1);
    ExpectNear(line->GetPosition(0), {5, 1, 5});  // kept where it was
    EXPECT_TRUE(path->distanceItems.empty());
    EXPECT_TRUE(path->lineAnimIsEnabled);
    hand->ActivateHand(true);  // asks for the start points again
    ASSERT_EQ(line->PositionCount(), 2);
    ExpectNear(line->GetPosition(1), kHandAt - Vec3(0, 0, 0.1f));

    // On an empty line both points come from the hand; on two or more nothing changes.
    line->SetPositionCount(0);
    PathManager::CheckStartPoints();
    ASSERT_EQ(line->PositionCount(), 2);
    ExpectNear(line->GetPosition(0), kHandAt);
    ExpectNear(line->GetPosition(1), kHandAt - Vec3(0, 0, 0.1f));
    PathManager::CheckStartPoints();
    EXPECT_EQ(line->PositionCount(), 2);
}

TEST_F(PathTest, AddPointWithoutSamplesChangesOnlyTheLine) {
    StartAndShow();
    MoveHand({0, 1, 1.5f});
    PathManager::AddPoint({0, 1, 1});
    ASSERT_EQ(line->PositionCount(), 3);
    ExpectNear(line->GetPosition(1), {0, 1, 1});    // the former live point, now fixed
    ExpectNear(line->GetPosition(2), {0, 1, 1.5f}); // the new live point, at the hand
    EXPECT_TRUE(path->distanceItems.empty());
    const std::vector<Json> traced = Lines("pathPoint");
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_EQ(traced[0]["index"], 1);
    EXPECT_NEAR(traced[0]["distance"].get<float>(), 1.0f, 1e-5);
}

TEST_F(PathTest, RebuiltLineSamplesFollowThePoints) {
    StartAndShow();
    UseBentLine();
    EXPECT_FLOAT_EQ(PathManager::GetDistancePath(), 5);
    const std::vector<DistanceItem>& s = path->distanceItems;
    ASSERT_EQ(s.size(), 4u);
    struct Row { float distance; Vec3 position, direction; };
    const Row rows[] = {
        {0, {0, 1, 0}, Normalized(Vec3(0, 1, 1))},  // the first point plus forward, normalised
        {2, {0, 1, 2}, {0, 0, -1}},
        {4, {2, 1, 2}, {-1, 0, 0}},
        {5, {2, 1, 3}, {0, 0, -1}},
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(s[i].distance, rows[i].distance);
        ExpectNear(s[i].position, rows[i].position);
        ExpectNear(s[i].direction, rows[i].direction);
    }
}

// The searches read the samples' distances from a copy kept beside them; a sample edited from
// outside (anything but clearing the samples, which rebuilds them) breaks it, and the next read
// says so.
using PathDeathTest = PathTest;
TEST_F(PathDeathTest, ASampleEditedBesideItsDistanceIsCaughtOnTheNextRead) {
    StartAndShow();
    UseBentLine();
    EXPECT_FLOAT_EQ(PathManager::GetDistancePath(), 5);
    path->distanceItems.back().distance = 9;
#if defined(LOOTLINE_SANITIZE)
    EXPECT_DEATH(PathManager::GetDistancePath(), "check failed: path samples edited beside their distances");
#else
    testing::internal::CaptureStderr();
    EXPECT_FLOAT_EQ(PathManager::GetDistancePath(), 5);  // the line's length does not read it
    EXPECT_NE(testing::internal::GetCapturedStderr().find("path samples edited"), std::string::npos);
#endif
    path->distanceItems.clear();  // cleared samples are rebuilt: no complaint
    EXPECT_FLOAT_EQ(PathManager::GetDistancePath(), 5);
}

TEST_F(PathTest, AddPointExtendsSamplesAndCorrectsOnlyTheLastOne) {
    StartAndShow();
    // Exactly one sample: the next point is appended, the first left as it was.
    UseLine({{0, 1, 0}});
    EXPECT_EQ(PathManager::GetDistancePath(), 0);  // one sample is no path yet
    ASSERT_EQ(path->distanceItems.size(), 1u);
    MoveHand({0, 1, 3});
    PathManager::AddPoint({0, 1, 1});
    ASSERT_EQ(path->distanceItems.size(), 2u);
    ExpectNear(path->distanceItems[0].position, {0, 1, 0});
    EXPECT_FLOAT_EQ(path->distanceItems[1].distance, 2);  // |point 0 (now at z 1) - live point|
    ExpectNear(path->distanceItems[1].direction, {0, 0, -1});

    // Two points at the hand's own position: the second's sample keeps the first's distance and
    // the zero direction, and no later point changes it.
    UseLine({{0, 1, 0}, {0, 1, 2}});
    MoveHand({0, 1, 2});
    PathManager::GetDistancePath();
    PathManager::AddPoint({0, 1, 2});
    PathManager::AddPoint({0, 1, 2});
    MoveHand({0, 1, 5});
    PathManager::AddPoint({0, 1, 5});
    const std::vector<DistanceItem>& s = path->distanceItems;
    ASSERT_EQ(s.size(), 5u);
    EXPECT_FLOAT_EQ(s[1].distance, 2);
    EXPECT_FLOAT_EQ(s[2].distance, 2);
    ExpectNear(s[2].direction, Vec3(0));
    EXPECT_FLOAT_EQ(s[3].distance, 5);  // corrected by the last AddPoint
    ExpectNear(s[3].position, {0, 1, 5});
    ExpectNear(s[3].direction, {0, 0, -1});
}

TEST_F(PathTest, PositionAndDirectionForDistance) {
    StartAndShow();
    UseBentLine();
    struct Row { float d; Vec3 position, direction; };
    const Vec3 start = Round::GetStartPointPosition();
    const Vec3 startDirection = Round::GetStartPointDirection();
    const Row rows[] = {
        {-1, start, startDirection},                   // before the path: the thief
        {0, start, Normalized(Vec3(0, 1, 1))},         // at the start: sample 0's direction
        {1, {0, 1, 1}, Normalized(Vec3(0, 1, 1))},     // inside the first piece
        {2, {0, 1, 2}, {0, 0, -1}},                    // at sample 1: point 1, its direction
        {3, {1, 1, 2}, {0, 0, -1}},
        {4, {2, 1, 2}, {-1, 0, 0}},
        {4.5f, {2, 1, 2.5f}, {-1, 0, 0}},
        {5, {2, 1, 3}, {-1, 0, 0}},                    // the end: the live point
        {99, {2, 1, 3}, {-1, 0, 0}},                   // beyond the end: as the end
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.d);
        ExpectNear(PathManager::GetPositionForDistance(r.d, false), r.position);
        ExpectNear(PathManager::GetDirectionForDistance(r.d), r.direction);
    }
    EXPECT_EQ(line->PositionCount(), 4);  // nothing trimmed without asking
}

TEST_F(PathTest, TrimmingKeepsThePointsBeforeAndEndsTheLineAtTheAnswer) {
    StartAndShow();
    UseBentLine();
    ExpectNear(PathManager::GetPositionForDistance(3, true), {1, 1, 2});
    ASSERT_EQ(line->PositionCount(), 3);
    ExpectNear(line->GetPosition(1), {0, 1, 2});
    ExpectNear(line->GetPosition(2), {1, 1, 2});
    // Same piece again: t is measured on the piece's recorded length, from the shortened end.
    ExpectNear(PathManager::GetPositionForDistance(2.5f, true), {0.25f, 1, 2});
    ASSERT_EQ(line->PositionCount(), 3);
    ExpectNear(line->GetPosition(1), {0, 1, 2});
    ExpectNear(line->GetPosition(2), {0.25f, 1, 2});
    EXPECT_EQ(path->distanceItems.size(), 4u);  // the samples still describe the whole path
    // At the start nothing is left drawn beyond the first point.
    ExpectNear(PathManager::GetPositionForDistance(0, true), Round::GetStartPointPosition());
    ASSERT_EQ(line->PositionCount(), 2);
    ExpectNear(line->GetPosition(1), line->GetPosition(0));

    // A piece shorter than 0.005 answers its first sample and trims nothing.
    UseLine({{0, 1, 0}, {0, 1, 2}, {0, 1, 2.003f}, {0, 1, 3}});
    ExpectNear(PathManager::GetPositionForDistance(2.002f, true), {0, 1, 2});
    EXPECT_EQ(line->PositionCount(), 4);
}

TEST_F(PathTest, TakingBackAPointNeedsThreeLinePoints) {
    StartAndShow();
    EXPECT_FALSE(PathManager::TryDeletePrevPoint());
    EXPECT_EQ(line->PositionCount(), 2);
    UseBentLine();
    ExpectNear(PathManager::GetLastPosition(), {2, 1, 2});
    EXPECT_TRUE(PathManager::TryDeletePrevPoint());
    EXPECT_EQ(line->PositionCount(), 3);
    ExpectNear(PathManager::GetLastPosition(), {0, 1, 2});
}

TEST_F(PathTest, WithoutAnInstanceTheStaticsAnswerTheirFallbacks) {
    StartAndShow();
    scene->DestroyNow(&path->Owner());
    PathManager::AddPoint({1, 1, 1});
    PathManager::SetLastPointPosition({1, 1, 1});
    PathManager::CheckStartPoints();
    PathManager::DisableAnimation();
    PathManager::SetShowPath(true);
    EXPECT_EQ(PathManager::GetDistancePath(), 0);
    EXPECT_FALSE(PathManager::TryDeletePrevPoint());
    ExpectNear(PathManager::GetLastPosition(), kThiefAt);
    ExpectNear(PathManager::GetPositionForDistance(3, true), kThiefAt);
    ExpectNear(PathManager::GetDirectionForDistance(3), kForward);
}

TEST_F(PathTest, WaveDisplacesFixedPointsAcrossThePathWithoutAccumulating) {
    path->maxDelta = 0.5f;
    path->wayTime = 2;
    path->wayCurve = Curve::Linear(0, 1);
    path->intensiveDeltaCurve = Curve::Constant(1);
    path->minDistnaceChangeCurve = Curve::Constant(1);
    StartAndShow();
    UseBentLine();
    MoveHand({2, 1, 3});
    for (int frame = 0; frame < 2; ++frame) {  // a second frame must not add to the first
        Frame();
        const float phase = path->currentWayTime / path->wayTime;
        const float length = 5;
        auto wave = [&](float distance) { return 0.5f * Mod(phase + distance / length, 1.0f); };
        ExpectNear(line->GetPosition(1), Vec3(0, 1, 2) + wave(2) * Vec3(1, 0, 0));   // direction (0,0,-1)
        ExpectNear(line->GetPosition(2), Vec3(2, 1, 2) + wave(4) * Vec3(0, 0, -1));  // direction (-1,0,0)
        ExpectNear(line->GetPosition(3), {2, 1, 3});  // the live point is never displaced
    }
    EXPECT_NEAR(path->currentWayTime, 3 * kDt, 1e-6);  // the round start's frame counted too

    // While disabled the line keeps its shape and the live point stays.
    PathManager::DisableAnimation();
    MoveHand({2, 1, 4});
    const Vec3 kept = line->GetPosition(1);
    Frame();
    ExpectNear(line->GetPosition(1), kept);
    ExpectNear(line->GetPosition(3), {2, 1, 3});
}

TEST_F(PathTest, WaveOnAShortLineOnlyMovesTheLivePoint) {
    StartAndShow();
    const Vec3 first = line->GetPosition(0);
    MoveHand({0, 1, 0.7f});
    const float clock = path->currentWayTime;
    Frame();
    ExpectNear(line->GetPosition(0), first);
    ExpectNear(line->GetPosition(1), {0, 1, 0.7f});
    EXPECT_NEAR(path->currentWayTime, clock + kDt, 1e-6);
}

// The wave's divisions: a zero period, a zero full-power length and a path of zero length answer
// a still wave (period), full strength (length) and the start of the wave (u = 0), never NaN.
TEST_F(PathTest, WaveStaysFiniteOnZeroPeriodZeroLengthAndZeroPath) {
    struct Row { float wayTime, fullPower; bool zeroPath; };
    const Row rows[] = {{0, 1, false}, {1, 0, false}, {1, 1, true}, {0, 0, true}};
    path->maxDelta = 0.5f;
    path->wayCurve = Curve::Constant(1);
    StartAndShow();
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.wayTime << " " << r.fullPower << " " << r.zeroPath);
        path->wayTime = r.wayTime;
        path->minDistanceForAllPowerAnim = r.fullPower;
        if (r.zeroPath) {
            UseLine({{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}});
            MoveHand({0, 1, 0});
        } else {
            UseBentLine();
            MoveHand({2, 1, 3});
        }
        Frame();
        EXPECT_TRUE(std::isfinite(path->currentWayTime));
        for (const Vec3& p : line->Positions())
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
}

// ---- segment mode ----

class SegmentPathTest : public PathTest {
protected:
    SegmentPathTest() {
        // Segment (pivot) -> Body (stretches along its z; 1 unit at scale 1) -> End at its far end.
        auto t = std::make_shared<Template>();
        SceneObject& root = t->CreateObject("Segment");
        SceneObject& body = t->CreateObject("Body", &root);
        SceneObject& end = t->CreateObject("End", &body);
        end.Xform().SetLocalPosition({0, 0, 1});
        ShoulderController& s = root.AddComponent<ShoulderController>();
        s.thisRotatePoint = &root;
        s.scaleObject = &body;
        s.endPoint = &end;
        s.firstPoint = &t->CreateObject("First", &root);
        s.secondPoint = &t->CreateObject("Second", &root);
        s.delitel = 1;
        s.amplitudeAngle = 0;
        path->shoulderPrefab.asset = t;
        path->isLineRenderer = false;
    }
    ShoulderController* Segment(size_t i) const { return path->path[i].Get(); }
    // Points at (0,1,0), (0,1,2), (3,1,2); the hand ends at (3,1,4): lengths 2, 3, 2.
    void RecordBentArm() {
        const Vec3 points[] = {{0, 1, 0}, {0, 1, 2}, {3, 1, 2}};
        const Vec3 handAfter[] = {{0, 1, 2}, {3, 1, 2}, {3, 1, 4}};
        for (int i = 0; i < 3; ++i) {
            MoveHand(points[i]);
            PathManager::AddPoint(points[i]);
            MoveHand(handAfter[i]);
            Frame();
        }
    }
};

TEST_F(SegmentPathTest, EachPointStartsASegmentAndFreezesThePreviousOne) {
    StartAndShow();
    RecordBentArm();
    ASSERT_EQ(path->path.size(), 3u);
    EXPECT_EQ(path->currentShoulder.Get(), Segment(2));
    EXPECT_FALSE(Segment(0)->target);
    EXPECT_FALSE(Segment(1)->target);
    EXPECT_EQ(Segment(2)->target.Get(), &hand->Owner());
    ExpectNear(Segment(0)->GetEndPosition(), {0, 1, 2});
    ExpectNear(Segment(1)->GetEndPosition(), {3, 1, 2});
    ExpectNear(Segment(2)->GetEndPosition(), {3, 1, 4});
    EXPECT_TRUE(path->distanceItems.empty());  // nothing read them during the forward phase
    // Traced at their distance along the chain, which starts at the first segment.
    const std::vector<Json> traced = Lines("pathPoint");
    ASSERT_EQ(traced.size(), 3u);
    const float along[] = {0, 2, 5};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(traced[i]["index"], i);
        EXPECT_NEAR(traced[i]["distance"].get<float>(), along[i], 1e-5);
    }
}

TEST_F(SegmentPathTest, SamplesAndTrimmingOnSegments) {
    StartAndShow();
    RecordBentArm();
    EXPECT_FLOAT_EQ(PathManager::GetDistancePath(), 7);
    const std::vector<DistanceItem>& s = path->distanceItems;
    ASSERT_EQ(s.size(), 4u);  // n + 1
    ExpectNear(s[0].position, s[1].position);
    EXPECT_FLOAT_EQ(s[2].distance, 5);
    ExpectNear(s[2].direction, {-1, 0, 0});

    // Within the newest segment nothing is removed.
    ExpectNear(PathManager::GetPositionForDistance(6, true), {3, 1, 3});
    EXPECT_EQ(path->path.size(), 3u);
    // Within segment 1: the newer one goes, segment 1 is shortened to reach the answer.
    ShoulderController* newest = Segment(2);
    ExpectNear(PathManager::GetPositionForDistance(3.5f, true), {1.5f, 1, 2});
    ASSERT_EQ(path->path.size(), 2u);
    ExpectNear(Segment(1)->GetEndPosition(), {1.5f, 1, 2});
    EXPECT_TRUE(newest->Owner().DestroyPending());
    // At the start only the first segment is left, of no length.
    PathManager::GetPositionForDistance(0, true);
    ASSERT_EQ(path->path.size(), 1u);
    ExpectNear(Segment(0)->GetEndPosition(), Segment(0)->GetStartPosition());

    // A round start destroys every segment and empties the samples.
    GetRound().OnGameStart.Raise();
    EXPECT_TRUE(path->path.empty());
    EXPECT_TRUE(path->distanceItems.empty());
    Frame();
    EXPECT_FALSE(path->currentShoulder);  // its segment is destroyed
}

TEST_F(SegmentPathTest, TakingBackASegmentNeedsTwo) {
    StartAndShow();
    MoveHand({0, 1, 0});
    PathManager::AddPoint({0, 1, 0});
    EXPECT_FALSE(PathManager::TryDeletePrevPoint());
    EXPECT_EQ(path->path.size(), 1u);
    PathManager::AddPoint({0, 1, 1});
    EXPECT_TRUE(PathManager::TryDeletePrevPoint());
    EXPECT_EQ(path->path.size(), 1u);
}

}  // namespace
}  // namespace lootline::test
