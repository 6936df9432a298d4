// Level 1 in the game's own window: the program opens its 540 x 960 window, plays until the start
// screen waits for the first touch (a still picture: nothing moves before it) and saves what the
// window shows. Pixels at known places must show the thief (its red beanie, its purple suit, the
// yellow glove of the hand), the corridor (the floor's cool grey between two warm side walls) and
// the screens (the level badge and the start screen's hint, white text on dark panels) and, on a
// first game, the finger that shows the gesture once.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/render/Image.h"
#include "tests/window/WindowRun.h"

namespace lootline::test {
namespace {

namespace fs = std::filesystem;

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// Pixel (x, y) counted from the top-left corner, as in the picture file.
Rgb At(const Image& im, int x, int y) { return {im.At(x, y, 0), im.At(x, y, 1), im.At(x, y, 2)}; }

// How many pixels of the box (left, top, width, height) pass `test`.
template <typename Test>
int Count(const Image& im, int left, int top, int w, int h, Test test) {
    int n = 0;
    for (int y = top; y < top + h; ++y)
        for (int x = left; x < left + w; ++x) n += test(At(im, x, y)) ? 1 : 0;
    return n;
}

bool White(Rgb c) { return c.r > 215 && c.g > 215 && c.b > 215; }
bool Dark(Rgb c) { return c.r + c.g + c.b < 3 * 90; }
bool BeanieRed(Rgb c) { return c.r > 140 && c.r > 2 * c.g && c.r > 2 * c.b; }
bool SuitPurple(Rgb c) { return c.b > c.r + 10 && c.r > c.g + 5 && c.b < 170; }
bool GloveYellow(Rgb c) { return c.r > 180 && c.g > 130 && c.b < c.g - 70; }
bool FingerSkin(Rgb c) { return c.r > 230 && c.g > 200 && c.b > 170 && c.b < 225 && c.r > c.b + 25; }

class GameWindow : public WindowRun {
protected:
    GameWindow() : WindowRun("lootline-window-") {}
};

TEST_F(GameWindow, LevelOneShowsTheThiefTheCorridorAndTheScreens) {
    // 480 game frames of 1/120 s shown 10 a second: each shown frame runs twelve (a tenth of a
    // second of game time, the most one shown frame runs, so a slow machine gets there too), 4 s
    // in all: past the arm's stretch (1.6 s) and the end of the camera's opening move, when the
    // start screen shows (2.4 s).
    const Image im = Play("", 480);
    ASSERT_EQ(im.width, 540);
    ASSERT_EQ(im.height, 960);

    // The screens are laid out for 1080 x 1920 and drawn at half that here.
    // The level badge, top left (18 px in, 165 x 56): "Level: 1" in white on its dark panel.
    EXPECT_TRUE(Dark(At(im, 22, 22)));
    EXPECT_GT(Count(im, 18, 18, 165, 56, White), 100);
    // The start screen's hint across the width (252 px above the bottom, 65 high), between the
    // gesture's finger and the thief's head: white text on a panel that dims the floor under it.
    EXPECT_GT(Count(im, 0, 648, 540, 56, White), 400);
    const Rgb open = At(im, 445, 615), dimmed = At(im, 445, 690);
    EXPECT_LT(dimmed.r + dimmed.g + dimmed.b, (open.r + open.g + open.b) / 2);

    // A first game in this style: the gesture's finger, sliding to and fro across the corridor
    // under a ring.
    EXPECT_GT(Count(im, 60, 515, 420, 120, FingerSkin), 1500);

    // The corridor: its floor (cool grey, lit) ahead of the thief, above the finger's ring,
    // between two side walls whose tops are bright and whose inner faces are warmer than the floor.
    for (int y : {450, 490}) {
        const Rgb floor = At(im, 270, y);
        EXPECT_GT(floor.b, floor.r + 20) << "y " << y << ": " << floor.r << " " << floor.g << " " << floor.b;
        EXPECT_GT(floor.r, 120) << "y " << y;
    }
    for (int x : {48, 492}) {
        const Rgb top = At(im, x, 600);
        EXPECT_GE(top.r, top.b + 5) << "x " << x;
        EXPECT_GT(top.r, 215) << "x " << x;
    }
    for (int x : {75, 465}) {
        const Rgb face = At(im, x, 600);
        EXPECT_GT(face.r, face.b) << "x " << x << ": " << face.r << " " << face.g << " " << face.b;
    }

    // The thief from behind at the bottom: its red beanie just below the hint (nothing over it), its purple suit
    // lower down, and the yellow glove of the hand it holds out on its right.
    EXPECT_GT(Count(im, 190, 796, 70, 20, BeanieRed), 150);
    EXPECT_GT(Count(im, 200, 900, 60, 50, SuitPurple), 200);
    EXPECT_GT(Count(im, 250, 805, 50, 45, GloveYellow), 150);
}

bool CapNavy(Rgb c) { return c.r < 50 && c.b > c.r + 35 && c.b > c.g + 25; }
bool ArrowYellow(Rgb c) { return c.r > 220 && c.g > 170 && c.g < 225 && c.b < 85; }
bool ScoreGold(Rgb c) { return c.r > 235 && c.g > 218 && c.b > 92 && c.b < 170; }

// The screens over the round's end lie where the camera shows floor or the far wall, never over a
// figure: the officer's cap under "Caught!", the thief's beanie and suit under "Next level", and
// the score beside the arrow, read whole.
TEST_F(GameWindow, TheEndScreensLeaveTheFiguresAndTheScoreInSight) {
    // Level 3, caught: the close-up's officer stands above the hand, its cap at the top.
    {
        const Image im = Play("--bot lose --level 3", 1100);
        ASSERT_EQ(im.width, 540);
        EXPECT_GT(Count(im, 250, 215, 100, 40, CapNavy), 2500);
    }
    // Level 12 won, the finish screen open (the finish event comes at frame 2444): the thief's
    // head and suit at the bottom left, clear of the button and the banner.
    {
        const Image im = Play("--bot win --level 12", 2470);
        ASSERT_EQ(im.width, 540);
        EXPECT_GT(Count(im, 150, 700, 90, 50, BeanieRed), 2500);
        EXPECT_GT(Count(im, 110, 790, 130, 110, SuitPurple), 3500);
        // The score to the right of the arrow: every column of its digits right of the arrow's
        // box, and three digits ("225") apart from each other.
        // A digit's columns run on until three columns without its edge pixels.
        int arrowRight = -1, textLeft = 540, runs = 0, gap = 99;
        for (int x = 200; x < 540; ++x) {
            if (Count(im, x, 330, 1, 150, ArrowYellow) > 0) arrowRight = x;
            if (Count(im, x, 396, 1, 68, ScoreGold) > 0) {
                textLeft = std::min(textLeft, x);
                if (gap >= 3) ++runs;
                gap = 0;
            } else {
                ++gap;
            }
        }
        EXPECT_GT(arrowRight, 250);
        EXPECT_GT(textLeft, arrowRight) << "the score starts behind the arrow";
        EXPECT_EQ(runs, 3);
    }
}

}  // namespace
}  // namespace lootline::test
