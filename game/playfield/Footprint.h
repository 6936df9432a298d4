// An obstacle piece's footprint: the upright box it stands on, seen from above (world x and z;
// height plays no part), and the one answer to "does the hand touch it". ObstructionController
// builds it from the piece's BoxCollider (GetFootprint); the obstacle test
// (ObstructionGenerator::CheckWallInWay), the bot's planner and whatever lays out or draws pieces
// read it from there, so a piece's size is authored once, in its collider and scale.
//
// The hand is round: its centre is held off the box by its clearance and no more, so off the
// faces by the clearance and off the corners by the clearance all round (the box widened by the
// clearance with its corners rounded: the held shape). The held shape's edge is outside it.
//
// A plain value: no scene, nothing but the numbers below, cheap to copy and to keep in a list.
#pragma once

#include <array>
#include <vector>

namespace lootline {

// A point on the ground: world x and z.
struct GroundPoint {
    float x = 0, z = 0;
    friend bool operator==(const GroundPoint&, const GroundPoint&) = default;
};

struct Footprint {
    float x = 0, z = 0;                   // [units] centre, world
    float halfWidth = 0, halfLength = 0;  // [units] half the box along x and along z, >= 0

    float MinX() const { return x - halfWidth; }
    float MaxX() const { return x + halfWidth; }
    float MinZ() const { return z - halfLength; }
    float MaxZ() const { return z + halfLength; }

    // Whether a hand whose centre stands at `p` touches the piece: nearer than `clearance` to the
    // box (inside the held shape, its edge excluded). A clearance of 0 or less touches nothing.
    bool Touches(GroundPoint p, float clearance) const;
    // Whether the step from `from` to `to` runs through the held shape.
    bool StepTouches(GroundPoint from, GroundPoint to, float clearance) const;
    // Where a hand at `from` that wants to go to `to` ends as far as this piece is concerned: `to`
    // when the step is free, else held back on the held shape's edge on the side it came from
    // (a step into a face keeps its run along the face: the hand slides), or at `from`. Rules the
    // hand relies on:
    //   - a hand already touching moves freely (it may only not go back into a piece it has
    //     reached sideways behind the far face);
    //   - a hand past the far face (larger z) is never held while it goes on or sideways: what
    //     is beside the piece there is the arm, which the piece does not stop;
    //   - a step that jumps across the piece, or that comes from beyond both widened faces into a
    //     corner, stops on the widened faces it came from.
    GroundPoint Stop(GroundPoint from, GroundPoint to, float clearance) const;

    // Whether `p` lies in the box widened by `grow` on every side with square corners, its edge
    // included: a test that holds everything the held shape of the same reach holds, and more
    // near the corners (the bot's planner keeps its route outside it).
    bool InWidenedBox(GroundPoint p, float grow) const;

    // The box's corners: (MinX, MinZ), (MaxX, MinZ), (MaxX, MaxZ), (MinX, MaxZ).
    std::array<GroundPoint, 4> Outline() const;
    // The held shape's edge for `clearance`, a closed loop (first point repeated last) in the
    // order of Outline(): along the near face from its min-x end, up the max-x side, back along
    // the far face, down the min-x side; the faces moved out by the clearance, joined by quarter
    // circles of `pointsPerCorner` (at least 1) segments. Outline() closed when the clearance is
    // 0 or less.
    std::vector<GroundPoint> HeldOutline(float clearance, int pointsPerCorner = 8) const;
};

}  // namespace lootline
