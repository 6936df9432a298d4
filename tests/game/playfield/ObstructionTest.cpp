// The obstacle registry and the pieces' footprints: the collision test's stop and slide cases
// (for each way of authoring one footprint), long pieces, side-wall pieces, registration,
// clearing and the random rows; the footprint read from the collider, and its drawn outline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>

#include "engine/physics/Collider.h"
#include "engine/scene/Scene.h"
#include "game/playfield/ObstructionController.h"
#include "game/playfield/ObstructionGenerator.h"

namespace lootline::test {
namespace {

class ObstructionTest : public ::testing::Test {
protected:
    // A piece whose footprint is its own scale: centre (x, z), width along x, length along z.
    ObstructionController& AddPiece(float x, float z, float width, float length, bool sideWall = false) {
        SceneObject& o = scene->CreateObject("Piece");
        o.Xform().SetPosition({x, 0.5f, z});
        o.Xform().SetLocalScale({width, 1, length});
        auto& piece = o.AddComponent<ObstructionController>();
        piece.thisGameObject = &o;
        piece.itIsSideWall = sideWall;
        return piece;
    }
    void Frame() { scene->Frame(1.0f / 120); }

    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    ObstructionGenerator& generator = scene->CreateObject("Registry").AddComponent<ObstructionGenerator>();
};

// One piece at x 0, z 10, width 2, length 1, clearance 0.5: its drawn box is x [-1, 1], z [9.5, 10.5];
// the hand's centre is held off it by 0.5, so off the faces at x -1.5 and 1.5, z 9 and 11, and off
// the corners by 0.5 all round (the widened box with its corners rounded). The same footprint
// authored three ways stops the hand the same: a unit box scaled, a kind whose collider is not a
// unit box and sits off the object's origin, and custom sizes over a scale that is not the size.
TEST_F(ObstructionTest, StepsStopWhereTheGloveWouldTouchAndSlideAlongTheFace) {
    const struct Authoring {
        const char* what;
        std::function<ObstructionController&()> add;
    } authorings[] = {
        {"unit box", [&]() -> ObstructionController& { return AddPiece(0, 10, 2, 1); }},
        {"collider of its own size and centre",
         [&]() -> ObstructionController& {
             // Collider 0.5 by 2 at (0.25, -0.5), scale 4 by 0.5: 2 by 1 at (1, -0.25) from the object.
             ObstructionController& piece = AddPiece(-1, 10.25f, 4, 0.5f);
             auto& box = piece.Owner().AddComponent<BoxCollider>();
             box.size = Vec3(0.5f, 1, 2);
             box.center = {0.25f, 0, -0.5f};
             return piece;
         }},
        {"custom sizes",
         [&]() -> ObstructionController& {
             ObstructionController& piece = AddPiece(0, 10, 7, 3);
             piece.customLenghtAndWidth = true;
             piece.customWidth = 2;
             piece.customLenght = 1;
             return piece;
         }},
    };
    struct Case {
        const char* what;
        Vec3 prev, now, expected;
    } cases[] = {
        {"straight into the near face stops on it", {0, 1, 8.9f}, {0, 1, 9.2f}, {0, 1, 9}},
        {"diagonal into the near face keeps x", {0.5f, 1, 8.8f}, {0.7f, 1, 9.3f}, {0.7f, 1, 9}},
        {"into the side face keeps z", {-2, 1, 10}, {-1.4f, 1, 10}, {-1.5f, 1, 10}},
        {"into the corner from beyond both faces stops at the corner", {-2, 1, 8.8f}, {-1.2f, 1, 9.4f}, {-1.5f, 1, 9}},
        {"a point on the widened edge is outside", {-2, 1, 10}, {-1.5f, 1, 10}, {-1.5f, 1, 10}},
        {"a hand already inside moves freely", {0, 1, 10}, {0, 1, 10.2f}, {0, 1, 10.2f}},
        {"from the far side stops at the far face", {0, 1, 11.1f}, {0, 1, 10.8f}, {0, 1, 11}},
        {"a sideways step from the near face is free", {0, 1, 9}, {0.3f, 1, 9}, {0.3f, 1, 9}},
        {"a free step is unchanged, y kept", {3, 2, 5}, {3.1f, 7, 5.2f}, {3.1f, 7, 5.2f}},
        // The corners are round: only a hand within 0.5 of the drawn corner is held.
        {"forward just past the corner is free", {-1.42f, 1, 8.95f}, {-1.42f, 1, 9.1f}, {-1.42f, 1, 9.1f}},
        {"sideways just past the corner is free", {-1.6f, 1, 9.08f}, {-1.3f, 1, 9.08f}, {-1.3f, 1, 9.08f}},
        {"forward beside the side face is free", {-1.5f, 1, 10}, {-1.5f, 1, 10.2f}, {-1.5f, 1, 10.2f}},
        {"forward into the corner stops just touching it", {-1.3f, 1, 8.9f}, {-1.3f, 1, 9.3f}, {-1.3f, 1, 9.1f}},
        {"sideways into the corner stops just touching it", {-2, 1, 9.2f}, {-1.2f, 1, 9.2f}, {-1.4f, 1, 9.2f}},
        // Past the far face the piece lies behind the hand: it never holds it again.
        {"sideways behind the far face is free", {-1.6f, 1, 10.7f}, {-1, 1, 10.7f}, {-1, 1, 10.7f}},
        {"forward off the far corner is free", {-1.3f, 1, 10.6f}, {-1.3f, 1, 10.8f}, {-1.3f, 1, 10.8f}},
        {"back from just behind the far face stays there", {0, 1, 10.7f}, {0, 1, 10.6f}, {0, 1, 10.7f}},
        // A finger that crosses the screen in one frame drags the hand that far.
        {"a step across the whole piece stops on the near face", {0, 1, 8.5f}, {0, 1, 11.5f}, {0, 1, 9}},
        {"a step across it from beside stops on the side face", {-2, 1, 10}, {2, 1, 10.1f}, {-1.5f, 1, 10.1f}},
    };
    for (const Authoring& a : authorings) {
        SCOPED_TRACE(a.what);
        ObstructionController& piece = a.add();
        Frame();
        const Footprint f = piece.GetFootprint();
        EXPECT_EQ(f.Outline()[0], (GroundPoint{-1, 9.5f}));
        EXPECT_EQ(f.Outline()[2], (GroundPoint{1, 10.5f}));
        for (const Case& c : cases) {
            const Vec3 r = generator.CheckWallInWay(c.prev, c.now, 0.5f);
            EXPECT_NEAR(r.x, c.expected.x, 1e-5f) << c.what;
            EXPECT_FLOAT_EQ(r.y, c.expected.y) << c.what;
            EXPECT_NEAR(r.z, c.expected.z, 1e-5f) << c.what;
            // A step from outside that is held is held on the edge: not touching, beyond rounding.
            if (r != c.now && !f.Touches({c.prev.x, c.prev.z}, 0.5f)) {
                EXPECT_FALSE(f.Touches({r.x, r.z}, 0.5f - 1e-4f)) << c.what;
            }
        }
        scene->DestroyNow(&piece.Owner());
    }
}

// A hand held on the rounded corner lies on its edge up to a rounding error; step after step it
// must stay held there, not count as inside and go on through the piece.
TEST_F(ObstructionTest, AHandHeldOnACornerStaysHeldStepAfterStep) {
    AddPiece(0, 10, 2, 1);
    Frame();
    for (const float x : {-1.3f, -1.05f, 1.17f, 1.4999f}) {
        SCOPED_TRACE(x);
        const float edge = 9.5f - std::sqrt(0.25f - (std::fabs(x) - 1) * (std::fabs(x) - 1));
        Vec3 p{x, 1, 8.5f};
        for (int k = 0; k < 60; ++k) p = generator.CheckWallInWay(p, p + Vec3(0, 0, 0.042f), 0.5f);
        EXPECT_NEAR(p.z, edge, 1e-4f);
    }
}

TEST_F(ObstructionTest, ALongPieceBlocksAlongItsWholeLengthHoweverFarItsCentre) {
    AddPiece(0, 14, 2, 10);  // widened footprint x (-1.5, 1.5), z (8.5, 19.5)
    Frame();
    const struct { Vec3 from, to, expected; } cases[] = {
        {{0, 1, 8}, {0, 1, 9.6f}, {0, 1, 8.5f}},         // centre 4.4 away: stopped at the near face
        {{0, 1, 8}, {0, 1, 10.1f}, {0, 1, 8.5f}},        // centre 3.9 away: the same
        {{-2, 1, 18}, {-1.4f, 1, 18}, {-1.5f, 1, 18}},   // into its side 4 from the centre: slides
        {{-2, 1, 19}, {-1.4f, 1, 19}, {-1.5f, 1, 19}},   // and near its far end
        {{0, 1, 21}, {0, 1, 19.4f}, {0, 1, 19.5f}},      // from beyond its far end: stopped there
        {{0, 1, 21}, {0, 1, 19.6f}, {0, 1, 19.6f}},      // short of the widened far face: free
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to.z);
        const Vec3 r = generator.CheckWallInWay(c.from, c.to, 0.5f);
        EXPECT_FLOAT_EQ(r.x, c.expected.x);
        EXPECT_FLOAT_EQ(r.z, c.expected.z);
    }
}

TEST_F(ObstructionTest, SideWallPiecesAndDestroyedPiecesNeverBlock) {
    AddPiece(0, 10, 2, 1, /*sideWall=*/true);
    ObstructionController& gone = AddPiece(0, 10, 2, 1);
    Frame();
    ASSERT_EQ(generator.walls.size(), 1u);
    scene->Destroy(&gone.Owner());
    EXPECT_FLOAT_EQ(generator.CheckWallInWay({0, 1, 8.9f}, {0, 1, 9.2f}, 0.5f).z, 9);  // until the frame ends
    Frame();
    EXPECT_TRUE(generator.walls.empty());
    EXPECT_FLOAT_EQ(generator.CheckWallInWay({0, 1, 8.9f}, {0, 1, 9.2f}, 0.5f).z, 9.2f);
}

// Corrections apply piece after piece, a later one testing the corrected point against the same P.
TEST_F(ObstructionTest, LaterPiecesTestTheAlreadyCorrectedPoint) {
    AddPiece(0, 10, 2, 1);    // stops the step at z 9
    AddPiece(0, 8.5f, 4, 1);  // widened z (7.5, 9.5), x (-2.5, 2.5): contains (0, 9)
    Frame();
    // The given N.z 9.2 lies inside the second piece's z range, P.z 8.9 too: z stays 9; P.x inside:
    // x stays. A hand coming from inside the second piece is not corrected by it.
    EXPECT_EQ(generator.CheckWallInWay({0, 1, 8.9f}, {0, 1, 9.2f}, 0.5f), Vec3(0, 1, 9));
}

// The footprint is the collider's box times the object's scale, moved by the collider's scaled
// centre; custom sizes replace its size; SetWidth makes the footprint (not the scale) that wide.
TEST_F(ObstructionTest, TheFootprintComesFromTheColliderAndTheScale) {
    const struct Case {
        const char* what;
        Vec3 scale;
        bool collider;
        Vec3 size, center;
        bool custom;
        Footprint expected;   // the piece's object at x 3, z 10
        float widthAfterSet;  // the scale's x after SetWidth(6)
    } cases[] = {
        {"no collider: a unit box", {2, 1, 0.5f}, false, {}, {}, false, {3, 10, 1, 0.25f}, 6},
        {"a unit collider", {2, 1, 0.5f}, true, {1, 1, 1}, {0, 0, 0}, false, {3, 10, 1, 0.25f}, 6},
        {"a collider of its own size", {2, 1, 0.5f}, true, {0.5f, 3, 4}, {0, 0, 0}, false, {3, 10, 0.5f, 1}, 12},
        {"a collider off the origin", {2, 1, 0.5f}, true, {1, 1, 1}, {0.5f, 2, -1}, false, {4, 9.5f, 1, 0.25f}, 6},
        {"custom sizes keep the collider's centre", {2, 1, 0.5f}, true, {0.5f, 1, 4}, {0.5f, 0, 0}, true, {4, 10, 2, 1.5f}, 12},
        {"a mirrored piece", {-2, 1, 0.5f}, false, {}, {}, false, {3, 10, 1, 0.25f}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject& o = scene->CreateObject("Piece");
        o.Xform().SetPosition({3, 0.5f, 10});
        o.Xform().SetLocalScale(c.scale);
        if (c.collider) {
            auto& box = o.AddComponent<BoxCollider>();
            box.size = c.size;
            box.center = c.center;
        }
        auto& piece = o.AddComponent<ObstructionController>();
        piece.thisGameObject = &o;
        piece.customLenghtAndWidth = c.custom;
        piece.customWidth = 4;
        piece.customLenght = 3;
        const Footprint f = piece.GetFootprint();
        EXPECT_FLOAT_EQ(f.x, c.expected.x);
        EXPECT_FLOAT_EQ(f.z, c.expected.z);
        EXPECT_FLOAT_EQ(f.halfWidth, c.expected.halfWidth);
        EXPECT_FLOAT_EQ(f.halfLength, c.expected.halfLength);
        EXPECT_FLOAT_EQ(std::fabs(piece.GetWidth()), 2 * c.expected.halfWidth);
        EXPECT_FLOAT_EQ(std::fabs(piece.GetLenght()), 2 * c.expected.halfLength);
        piece.customLenghtAndWidth = false;
        piece.SetWidth(6);
        EXPECT_FLOAT_EQ(o.Xform().LocalScale().x, c.widthAfterSet);
        EXPECT_EQ(o.Xform().LocalScale().z, c.scale.z);
        EXPECT_FLOAT_EQ(piece.GetWidth(), 6);
        scene->DestroyNow(&o);
    }
}

// The drawn edge of the held shape is where the hand stops: every point of it is just outside,
// a hair inwards (towards the box) is inside, and the loop is closed.
TEST_F(ObstructionTest, TheHeldOutlineIsTheEdgeTheHandStopsOn) {
    const Footprint f{0, 10, 1, 0.5f};
    for (const float clearance : {0.5f, 0.0f}) {
        SCOPED_TRACE(clearance);
        const std::vector<GroundPoint> loop = f.HeldOutline(clearance, 6);
        ASSERT_EQ(loop.size(), clearance > 0 ? 4u * 7 + 1 : 5u);
        EXPECT_EQ(loop.front(), loop.back());
        for (const GroundPoint& p : loop) {
            const float gx = std::max({f.MinX() - p.x, p.x - f.MaxX(), 0.0f});
            const float gz = std::max({f.MinZ() - p.z, p.z - f.MaxZ(), 0.0f});
            EXPECT_NEAR(std::sqrt(gx * gx + gz * gz), clearance, 1e-5f) << p.x << ", " << p.z;
            if (clearance == 0) continue;
            EXPECT_FALSE(f.Touches(p, clearance - 1e-4f)) << p.x << ", " << p.z;
            const GroundPoint in{p.x + (f.x - p.x) * 1e-3f, p.z + (f.z - p.z) * 1e-3f};
            EXPECT_TRUE(f.Touches(in, clearance)) << p.x << ", " << p.z;
        }
    }
    // The planner's square box holds the whole held shape of the same reach.
    for (const GroundPoint& p : f.HeldOutline(0.5f, 6)) EXPECT_TRUE(f.InWidenedBox(p, 0.5f + 1e-5f));
}

TEST_F(ObstructionTest, ASecondRegistryRemovesItselfAndTheFirstKeepsItsList) {
    AddPiece(0, 10, 2, 1);
    Frame();
    SceneObject& second = scene->CreateObject("Second");
    second.AddComponent<ObstructionGenerator>();
    Frame();
    EXPECT_EQ(scene->FindObject("Second"), nullptr);
    EXPECT_EQ(ObstructionGenerator::Instance(), &generator);
    EXPECT_EQ(generator.walls.size(), 1u);
}

class RowsTest : public ObstructionTest {
protected:
    RowsTest() {
        auto t = std::make_shared<Template>();
        SceneObject& proto = t->CreateObject("Row");
        proto.Xform().SetLocalScale({1, 1.2f, 0.5f});
        auto& piece = proto.AddComponent<ObstructionController>();
        piece.thisGameObject = &proto;
        generator.wallObstructionPrefab = TemplateRef<ObstructionController>{t};
        SceneObject& start = scene->CreateObject("Start");
        start.Xform().SetPosition({0, 0, -5});
        generator.startGameObject = &start;
        generator.distanceWall = 4;
        generator.pathObject = &scene->CreateObject("Walls");
    }
    std::vector<float> Lanes() const {
        std::vector<float> xs;
        for (const auto& w : generator.walls) xs.push_back(w->Xform().Position().x);
        return xs;
    }
};

TEST_F(RowsTest, TenRowsInThreeLanesBetweenTheBorders) {
    generator.GenerateWallObstruction();
    ASSERT_EQ(generator.walls.size(), 10u);
    std::set<float> lanes;
    for (int k = 1; k <= 10; ++k) {
        const ObstructionController& piece = *generator.walls[static_cast<size_t>(k - 1)];
        const Vec3 p = piece.Xform().Position();
        EXPECT_EQ(piece.GetIndex(), k);
        EXPECT_FLOAT_EQ(piece.GetWidth(), 2);  // borders -3 and 3: lane width 2
        EXPECT_FLOAT_EQ(p.y, 0.6f);
        EXPECT_FLOAT_EQ(p.z, -5 + 4.0f * static_cast<float>(k));
        EXPECT_TRUE(p.x == -2 || p.x == 0 || p.x == 2) << p.x;
        EXPECT_EQ(piece.Xform().Parent(), &generator.pathObject->Xform());
        lanes.insert(p.x);
    }
    EXPECT_GT(lanes.size(), 1u);
    Frame();  // their own registration finds them listed
    EXPECT_EQ(generator.walls.size(), 10u);
}

// A kind whose model (and collider) is not a unit box still fills one lane.
TEST_F(RowsTest, APieceOfAnotherSizeIsScaledToFillItsLane) {
    auto t = std::make_shared<Template>();
    SceneObject& proto = t->CreateObject("Row");
    proto.Xform().SetLocalScale({1, 1, 1});
    proto.AddComponent<BoxCollider>().size = Vec3(4, 1.2f, 0.4f);
    proto.AddComponent<ObstructionController>().thisGameObject = &proto;
    generator.wallObstructionPrefab = TemplateRef<ObstructionController>{t};
    generator.GenerateWallObstruction();
    ASSERT_EQ(generator.walls.size(), 10u);
    for (const auto& w : generator.walls) {
        const Footprint f = w->GetFootprint();
        EXPECT_FLOAT_EQ(2 * f.halfWidth, 2);
        EXPECT_FLOAT_EQ(2 * f.halfLength, 0.4f);
        EXPECT_FLOAT_EQ(w->Owner().Xform().LocalScale().x, 0.5f);
        EXPECT_TRUE(f.x == -2 || f.x == 0 || f.x == 2) << f.x;
    }
}

TEST_F(RowsTest, TheSameSeedLaysTheSameRows) {
    scene->Rng().Seed(7);
    generator.GenerateWallObstruction();
    const std::vector<float> first = Lanes();
    generator.ClearImmediate();
    EXPECT_TRUE(generator.walls.empty());
    EXPECT_EQ(scene->FindAll<ObstructionController>().size(), 0u);
    scene->Rng().Seed(7);
    generator.GenerateWallObstruction();
    EXPECT_EQ(Lanes(), first);
}

TEST_F(RowsTest, ClearDestroysAtTheEndOfTheFrame) {
    generator.GenerateWallObstruction();
    Frame();
    generator.Clear();
    EXPECT_TRUE(generator.walls.empty());
    EXPECT_EQ(scene->FindAll<ObstructionController>().size(), 10u);
    Frame();
    EXPECT_EQ(scene->FindAll<ObstructionController>().size(), 0u);
}

}  // namespace
}  // namespace lootline::test
