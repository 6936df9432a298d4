// Arm segments: following the hand, stretching in the horizontal plane, and the joints' wobble.
#include "tests/game/arm/ArmFixture.h"

namespace lootline::test {
namespace {

class ShoulderTest : public ArmTest {
protected:
    ShoulderTest() {
        SceneObject& root = scene->CreateObject("Segment");
        SceneObject& body = scene->CreateObject("Body", &root.Xform());
        SceneObject& end = scene->CreateObject("End", &body.Xform());
        end.Xform().SetLocalPosition({0, 0, 1});
        first = &scene->CreateObject("First", &root.Xform());
        second = &scene->CreateObject("Second", &root.Xform());
        segment = &root.AddComponent<ShoulderController>();
        segment->thisRotatePoint = &root;
        segment->scaleObject = &body;
        segment->endPoint = &end;
        segment->firstPoint = first;
        segment->secondPoint = second;
        segment->delitel = 2;  // the body is 2 units long at scale 1
        segment->amplitudeAngle = 10;
        segment->amplitudeTime = 0.1f;
        segment->startFirstPointXAngle = 5;
    }
    // Euler x of a joint in (-180, 180].
    static float JointAngle(const SceneObject* o) {
        const float x = o->Xform().LocalEuler().x;
        return x > 180 ? x - 360 : x;
    }
    ShoulderController* segment = nullptr;
    SceneObject* first = nullptr;
    SceneObject* second = nullptr;
};

TEST_F(ShoulderTest, FollowsTheHandAndStretchesToItsHorizontalDistance) {
    hand->Xform().SetPosition({3, 4, 4});  // 5 units away in x-z, higher up
    segment->SetTargetHand(hand);
    Frame();
    EXPECT_FLOAT_EQ(segment->pointDistance, 5);
    EXPECT_NEAR(segment->scaleObject->Xform().LocalScale().z, 2.5f, 1e-5);
    EXPECT_NEAR(segment->Xform().Forward().x, 3.0f / std::sqrt(3 * 3 + 4 * 4 + 4 * 4), 1e-4);

    // Frozen: heading and length stay while the hand moves on.
    segment->Cookied();
    hand->Xform().SetPosition({-6, 1, 0});
    const Vec3 end = segment->GetEndPosition();
    Frame();
    ExpectNear(segment->GetEndPosition(), end);

    // Straight above the body: no horizontal distance, a zero length.
    segment->SetTargetHand(hand);
    hand->Xform().SetPosition({0, 9, 0});
    Frame();
    EXPECT_FLOAT_EQ(segment->scaleObject->Xform().LocalScale().z, 0);

    // An end point behind the start still gives a positive length along the heading.
    segment->Cookied();
    segment->SetEndPosition({0, 1, -4});
    EXPECT_FLOAT_EQ(segment->pointDistance, 4);
    EXPECT_GT(segment->scaleObject->Xform().LocalScale().z, 0);
}

TEST_F(ShoulderTest, JointsWobbleInATriangleWaveFromTheMiddle) {
    Frame(0.0f);  // first frame: the clock starts at T/2 moving towards +A
    EXPECT_FLOAT_EQ(segment->currentAmplitudeTime, 0.05f);
    struct Step { float dt, angle; bool direction; };
    const Step steps[] = {
        {0.025f, 5, true},     // t 0.075: s = 15, angle = s - A
        {0.02f, 9, true},      // t 0.095
        {0.03f, 5, false},     // past T: flipped, t 0.025, angle = A - s
        {0.05f, -5, false},    // t 0.075
        {0.25f, 35, true},     // a frame longer than T flips once and leaves t above T: beyond A
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.angle);
        Frame(s.dt);
        EXPECT_EQ(segment->direction, s.direction);
        EXPECT_NEAR(JointAngle(first), s.angle + 5, 1e-3);
        EXPECT_NEAR(JointAngle(second), -2 * s.angle, 1e-3);
    }
}

}  // namespace
}  // namespace lootline::test
