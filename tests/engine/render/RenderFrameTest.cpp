#include "engine/render/RenderFrame.h"

#include <gtest/gtest.h>

namespace lootline {
namespace {

TEST(RenderFrameSort, GroupsBatchesNearToFarAndTransparentFarToNear) {
    auto box = std::make_shared<const Mesh>(MakeBox());
    auto ball = std::make_shared<const Mesh>(MakeSphere());
    Material red, blue;
    RenderFrame f;
    auto draw = [](std::shared_ptr<const Mesh> mesh, const Material* m, float distance, bool through = false) {
        MeshDraw d;
        d.mesh = std::move(mesh);
        d.material = m;
        d.distance = distance;
        d.throughWalls = through;
        return d;
    };
    // The floor: one far draw of its own; boxes near and far; a see-through jewel nearest of all.
    f.opaque = {draw(box, &blue, 40), draw(box, &red, 9), draw(ball, &red, 3, true), draw(box, &red, 2),
                draw(ball, &red, 5), draw(box, &red, 30)};
    f.transparent = {draw(box, &red, 1), draw(box, &red, 7), draw(box, &red, 4)};
    f.Sort();
    // Batches: red boxes (nearest 2), red ball (5), blue box (40), then the see-through ball.
    ASSERT_EQ(f.opaque.size(), 6u);
    EXPECT_EQ(f.opaque[0].mesh, box);
    EXPECT_EQ(f.opaque[0].material, &red);
    EXPECT_TRUE(SameBatch(f.opaque[0], f.opaque[2]));
    // Inside the batch near to far too: its instances are drawn in that order.
    EXPECT_EQ(f.opaque[0].distance, 2);
    EXPECT_EQ(f.opaque[1].distance, 9);
    EXPECT_EQ(f.opaque[2].distance, 30);
    EXPECT_EQ(f.opaque[3].mesh, ball);
    EXPECT_FALSE(f.opaque[3].throughWalls);
    EXPECT_EQ(f.opaque[4].material, &blue);
    EXPECT_TRUE(f.opaque[5].throughWalls);
    // The three transparent boxes are neighbours of one kind: one batch.
    EXPECT_EQ(f.BatchCount(), 4 + 1);
    EXPECT_EQ(f.transparent[0].distance, 7);
    EXPECT_EQ(f.transparent[1].distance, 4);
    EXPECT_EQ(f.transparent[2].distance, 1);
}

}  // namespace
}  // namespace lootline
