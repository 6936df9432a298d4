// The camera's framing for the screen's shape: from a tall phone (9:21) to a 3:4 tablet, the
// corridor's full width and the glove of a hand running along either wall stay on screen where
// the follow keeps a running hand; the desktop's 9:16 window keeps the authored lens.
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/Application.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "game/camera/AspectFraming.h"

namespace lootline::test {
namespace {

TEST(AspectFraming, TheCorridorAndTheHandAtEitherWallStayOnScreenAtEveryShape) {
    // The game's play pose (base.json: the start pose less the opening move) and lens. A running
    // hand stays at the far edge of the follow window (11 ahead of the camera); there the walls'
    // inner faces (x = 3: 3.15 less half their 0.3 width) and the hand's half width (0.35) beyond
    // them are on screen, at the hand's height. At its start (8.5 ahead) a hand at a border
    // (2.65) shows at least its centre.
    const Vec3 cameraAt{0, 9, -20};
    const float handY = 1;
    const struct {
        float ahead, halfWidth;
    } points[] = {{11, 3.0f + 0.35f}, {8.5f, 2.65f}};
    struct Shape {
        int width, height;
        bool authoredLens;  // the screen is wide enough for the authored 50 degrees
    };
    const Shape shapes[] = {{900, 2100, false}, {1170, 2532, false}, {1080, 2340, false}, {540, 960, true}, {768, 1024, true}};
    for (const Shape& s : shapes) {
        Application::Get().Reset();
        auto scene = std::make_unique<Scene>();
        scene->Input().SetScreenSize(s.width, s.height);
        SceneObject& o = scene->CreateObject("Camera");
        o.Xform().SetPosition(cameraAt);
        o.Xform().SetEuler({24, 0, 0});
        Camera& camera = o.AddComponent<Camera>();
        camera.fieldOfView = 50;
        o.AddComponent<AspectFraming>();
        scene->Frame(1.0f / 120);
        const std::string shape = std::to_string(s.width) + "x" + std::to_string(s.height);
        if (s.authoredLens) {
            EXPECT_FLOAT_EQ(camera.fieldOfView, 50) << shape;
        }
        for (const auto& p : points)
            for (float x : {-p.halfWidth, p.halfWidth}) {
                const Vec3 v = camera.WorldToViewport({x, handY, cameraAt.z + p.ahead});
                EXPECT_GE(v.x, 0) << shape << " x " << x << " ahead " << p.ahead;
                EXPECT_LE(v.x, 1) << shape << " x " << x << " ahead " << p.ahead;
                EXPECT_GT(v.y, 0) << shape << " ahead " << p.ahead;  // and not under the screen
            }
    }
    // A tall screen gets a wider lens, a wide one the authored lens; nothing past a straight angle.
    EXPECT_GT(AspectFraming::FieldOfViewFor(50, 29, 9.0f / 21), 50);
    EXPECT_FLOAT_EQ(AspectFraming::FieldOfViewFor(50, 29, 3.0f / 4), 50);
    EXPECT_LE(AspectFraming::FieldOfViewFor(50, 29, 0.01f), 150);
}

}  // namespace
}  // namespace lootline::test
