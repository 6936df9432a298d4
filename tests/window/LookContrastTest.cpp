// Each of the four looks in the game's own window, on the start screen of its first level: the
// lit floor, an obstacle's front face and a side wall's top must differ clearly in brightness, so
// that the pieces read against the floor by more than their edges and shadows, and the lit floor
// must not wash out to white (the first-time hint's white ring has to show on it).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/render/Image.h"
#include "tests/window/WindowRun.h"

namespace lootline::test {
namespace {

namespace fs = std::filesystem;

// Mean luminance (Rec. 709 weights) of the 5 x 5 pixels round (x, y), counted from the top left.
double Luminance(const Image& im, int x, int y) {
    double sum = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            sum += 0.2126 * im.At(x + dx, y + dy, 0) + 0.7152 * im.At(x + dx, y + dy, 1) + 0.0722 * im.At(x + dx, y + dy, 2);
    return sum / 25;
}

struct Point {
    int x = 0, y = 0;
};

class LookWindow : public WindowRun {
protected:
    LookWindow() : WindowRun("lootline-looks-") {}
};

TEST_F(LookWindow, FloorObstacleFacesAndWallTopsDifferInBrightnessAndTheFloorIsNotWashedOut) {
    // Levels 1 to 4 carry the four looks. The start screen is a still picture (see the level one
    // window test): the places below are the floor ahead of the thief, the front face of the
    // nearest obstacle on that level, and the top of the left side wall.
    const struct {
        int level;
        const char* look;
        Point floor, face, wallTop;
    } looks[] = {
        {1, "Museum", {270, 470}, {350, 395}, {48, 600}},
        {2, "Mansion", {270, 470}, {365, 455}, {48, 600}},
        {3, "Vault", {270, 470}, {365, 455}, {48, 600}},
        {4, "Gallery", {270, 470}, {170, 455}, {48, 600}},
    };
    constexpr double kStep = 30;  // of 255: the least difference that reads at a glance on a phone
    for (const auto& l : looks) {
        SCOPED_TRACE(l.look);
        const Image im = Play("--level " + std::to_string(l.level), 480);
        ASSERT_EQ(im.width, 540);
        ASSERT_EQ(im.height, 960);

        const double floor = Luminance(im, l.floor.x, l.floor.y), face = Luminance(im, l.face.x, l.face.y),
                     top = Luminance(im, l.wallTop.x, l.wallTop.y);
        EXPECT_GE(std::fabs(floor - face), kStep) << "floor " << floor << ", obstacle face " << face;
        EXPECT_GE(std::fabs(floor - top), kStep) << "floor " << floor << ", wall top " << top;
        EXPECT_GE(std::fabs(face - top), kStep) << "obstacle face " << face << ", wall top " << top;

        // The lit floor ahead of the thief: no channel clipped.
        int clipped = 0;
        for (int y = 440; y < 470; ++y)
            for (int x = 230; x < 310; ++x)
                for (int c = 0; c < 3; ++c) clipped += im.At(x, y, c) >= 255 ? 1 : 0;
        EXPECT_EQ(clipped, 0);
        // Nor the wall's lit top, the brightest surface of every look.
        for (int c = 0; c < 3; ++c) EXPECT_LT(im.At(l.wallTop.x, l.wallTop.y, c), 255) << "channel " << c;
    }
}

}  // namespace
}  // namespace lootline::test
