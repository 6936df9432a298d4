#include "engine/render/CameraMath.h"

#include <gtest/gtest.h>

namespace lootline {
namespace {

struct PoseCase {
    const char* what;
    CameraPose pose;
};

std::vector<PoseCase> Poses() {
    CameraPose plain;
    CameraPose game;  // behind and above the thief, looking down the corridor
    game.position = {0, 9, -8};
    game.rotation = QuatFromEuler({40, 0, 0});
    game.fieldOfView = 50;
    CameraPose turned;
    turned.position = {3, -2, 7};
    turned.rotation = QuatFromEuler({-20, 135, 10});
    turned.fieldOfView = 90;
    turned.pixels = {0, 0, 1080, 1920};
    CameraPose inset;  // a viewport in the upper right of a 540 x 960 screen
    inset.pixels = {270, 480, 270, 480};
    inset.fieldOfView = 30;
    return {{"plain", plain}, {"game", game}, {"turned", turned}, {"inset", inset}};
}

TEST(CameraMath, ScreenToWorldToScreenRoundTrips) {
    for (const PoseCase& c : Poses()) {
        SCOPED_TRACE(c.what);
        const ViewRect& r = c.pose.pixels;
        const Vec2 points[] = {{r.x, r.y},
                               {r.x + r.width, r.y + r.height},
                               {r.x + r.width / 2, r.y + r.height / 2},
                               {r.x + 13.5f, r.y + r.height - 7},
                               {r.x - 50, r.y + 2 * r.height}};  // outside the view works too
        for (Vec2 p : points) {
            for (float depth : {0.3f, 1.0f, 12.5f, 400.0f}) {
                const Vec3 world = c.pose.ScreenToWorld({p.x, p.y, depth});
                const Vec3 back = c.pose.WorldToScreen(world);
                EXPECT_NEAR(back.x, p.x, 1e-2f * std::max(1.0f, depth / 50));
                EXPECT_NEAR(back.y, p.y, 1e-2f * std::max(1.0f, depth / 50));
                EXPECT_NEAR(back.z, depth, 1e-3f * depth);
                // z is the distance along the camera's forward axis.
                EXPECT_NEAR(glm::dot(world - c.pose.position, c.pose.Forward()), depth, 1e-3f * depth);
            }
        }
    }
}

TEST(CameraMath, ConversionsAgreeWithTheMatricesTheRendererDrawsWith) {
    for (const PoseCase& c : Poses()) {
        SCOPED_TRACE(c.what);
        const Mat4 clip = c.pose.ProjectionMatrix() * c.pose.ViewMatrix();
        for (Vec3 v : {Vec3{0.1f, 0.2f, 5}, Vec3{0.9f, 0.5f, 30}, Vec3{0.5f, 0.99f, 2}}) {
            const Vec3 world = c.pose.ViewportToWorld(v);
            const Vec4 p = clip * Vec4(world, 1);
            EXPECT_NEAR(p.x / p.w * 0.5f + 0.5f, v.x, 1e-4f);
            EXPECT_NEAR(p.y / p.w * 0.5f + 0.5f, v.y, 1e-4f);
            EXPECT_GT(p.w, 0);  // in front
        }
    }
}

TEST(CameraMath, ViewportCornersAndRays) {
    CameraPose pose;
    pose.position = {0, 0, -10};
    // The lower corners at the camera's depth: left of and below the view axis, symmetric.
    const Vec3 left = pose.ViewportToWorld({0, 0, 10});
    const Vec3 right = pose.ViewportToWorld({1, 0, 10});
    EXPECT_NEAR(left.z, 0, 1e-4f);
    EXPECT_LT(left.x, 0);
    EXPECT_NEAR(right.x, -left.x, 1e-4f);
    // Height of the view at depth 10 with 60 degrees: 2 * 10 * tan 30.
    EXPECT_NEAR(pose.ViewportToWorld({0.5f, 1, 10}).y, 10 * std::tan(3.14159265f / 6), 1e-3f);
    EXPECT_NEAR(right.x, 10 * std::tan(3.14159265f / 6) * 540.f / 960.f, 1e-3f);

    // A screen ray starts on the near plane and passes through the pixel at every depth.
    const Ray ray = pose.ScreenRay({100, 700});
    EXPECT_NEAR(glm::length(ray.direction), 1, 1e-5f);
    EXPECT_NEAR(pose.WorldToScreen(ray.origin).z, pose.nearClip, 1e-4f);
    const Vec3 far = ray.origin + ray.direction * 50.0f;
    EXPECT_NEAR(pose.WorldToScreen(far).x, 100, 1e-2f);
    EXPECT_NEAR(pose.WorldToScreen(far).y, 700, 1e-2f);
}

TEST(CameraMath, PointsBehindTheCameraHaveNegativeDepth) {
    CameraPose pose;
    EXPECT_LT(pose.WorldToScreen({0, 0, -3}).z, 0);
    EXPECT_GT(pose.WorldToScreen({0, 0, 3}).z, 0);
    // Straight ahead lands in the middle of the view.
    EXPECT_NEAR(pose.WorldToScreen({0, 0, 3}).x, 270, 1e-3f);
    EXPECT_NEAR(pose.WorldToScreen({0, 0, 3}).y, 480, 1e-3f);
}

}  // namespace
}  // namespace lootline
