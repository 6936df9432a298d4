#include "game/playfield/Footprint.h"

#include <algorithm>
#include <cmath>

namespace lootline {

namespace {

// Whether the step from (ax, az) to (bx, bz) runs through the inside of the box (its faces are
// outside, as for the end of a step).
bool StepCrosses(float ax, float az, float bx, float bz, float xMin, float xMax, float zMin, float zMax) {
    float enter = 0, leave = 1;
    const float from[2] = {ax, az}, d[2] = {bx - ax, bz - az}, lo[2] = {xMin, zMin}, hi[2] = {xMax, zMax};
    for (int k = 0; k < 2; ++k) {
        if (d[k] == 0) {
            if (!(lo[k] < from[k] && from[k] < hi[k])) return false;
            continue;
        }
        const float ta = (lo[k] - from[k]) / d[k], tb = (hi[k] - from[k]) / d[k];
        enter = std::max(enter, std::min(ta, tb));
        leave = std::min(leave, std::max(ta, tb));
        if (!(enter < leave)) return false;
    }
    return true;
}

constexpr float kEdgeTolerance = 1e-3f;  // [units]

float Gap(float v, float lo, float hi) { return v < lo ? lo - v : v > hi ? v - hi : 0.0f; }

// The held shape of one box for one clearance (the glove, round, touches a corner only at the
// clearance's distance).
struct Held {
    float x0, x1, z0, z1;  // the box
    float r;               // the hand's clearance, >= 0
    Held(const Footprint& f, float clearance)
        : x0(f.MinX()), x1(f.MaxX()), z0(f.MinZ()), z1(f.MaxZ()), r(std::max(0.0f, clearance)) {}
    bool Contains(float x, float z, float within = 0) const {
        const float gx = Gap(x, x0, x1), gz = Gap(z, z0, z1), reach = r - within;
        return reach > 0 && gx * gx + gz * gz < reach * reach;
    }
    // The edge of the held shape along z at x, on the near (side < 0) or far side.
    float EdgeZ(float x, int side) const {
        const float gx = Gap(x, x0, x1);
        const float d = std::sqrt(std::max(0.0f, r * r - gx * gx));
        return side < 0 ? z0 - d : z1 + d;
    }
    float EdgeX(float z, int side) const {
        const float gz = Gap(z, z0, z1);
        const float d = std::sqrt(std::max(0.0f, r * r - gz * gz));
        return side < 0 ? x0 - d : x1 + d;
    }
    // Whether the step from a to b passes through the held shape: the cross of the box widened
    // along each axis, or a corner's disc.
    bool Crossed(float ax, float az, float bx, float bz) const {
        if (StepCrosses(ax, az, bx, bz, x0 - r, x1 + r, z0, z1) || StepCrosses(ax, az, bx, bz, x0, x1, z0 - r, z1 + r)) return true;
        const float dx = bx - ax, dz = bz - az, len2 = dx * dx + dz * dz;
        for (const float cx : {x0, x1})
            for (const float cz : {z0, z1}) {
                const float t = len2 > 0 ? std::clamp(((cx - ax) * dx + (cz - az) * dz) / len2, 0.0f, 1.0f) : 0.0f;
                const float ex = ax + dx * t - cx, ez = az + dz * t - cz;
                if (ex * ex + ez * ez < r * r) return true;
            }
        return false;
    }
};

// Footprint::Stop for one held shape.
GroundPoint StopOn(const Held& held, GroundPoint from, GroundPoint to) {
    const float px = from.x, pz = from.z;
    float x = to.x, z = to.z;
    const float xMin = held.x0 - held.r, xMax = held.x1 + held.r;
    const float zMin = held.z0 - held.r, zMax = held.z1 + held.r;
    const bool ends = held.Contains(x, z);
    if (!ends && !held.Crossed(px, pz, x, z)) return to;
    // Past the far face: what is beside the piece is the arm.
    if (pz > held.z1 && z > held.z1 && z >= pz) return to;
    // A hand held on the edge last step may lie a rounding error inside it: that is not inside,
    // or it would go on freely.
    if (held.Contains(px, pz, kEdgeTolerance)) {
        // Already too near: free, except that one beside the far face (which it reached
        // sideways, behind the piece) may not go back into the piece.
        if (pz > held.z1 && z < pz) z = pz;
        return {x, z};
    }
    const int sideZ = pz < held.z0 ? -1 : pz > held.z1 ? 1 : 0;
    const int sideX = px < held.x0 ? -1 : px > held.x1 ? 1 : 0;
    const bool outsideZ = pz <= zMin || pz >= zMax, outsideX = px <= xMin || px >= xMax;
    if (!ends || (sideZ != 0 && sideX != 0 && outsideZ && outsideX)) {
        // A step that jumps across the piece (a finger that crosses the screen in one frame
        // drags the hand that far), or one from beyond both widened faces into the corner: it
        // stops on the widened faces it came from.
        if (pz >= zMax) {
            z = zMax;
        } else if (pz <= zMin) {
            z = zMin;
        }
        if (px >= xMax) {
            x = xMax;
        } else if (px <= xMin) {
            x = xMin;
        }
        return {x, z};
    }
    if (sideX == 0 || (sideZ != 0 && x == px)) {
        // From in front of (or behind) the piece, or straight along z past its corner: the hand
        // goes on along z until it touches, keeping its x (it slides along the face).
        z = held.EdgeZ(x, sideZ);
    } else if (sideZ == 0 || z == pz) {
        x = held.EdgeX(z, sideX);
    } else {
        // Diagonally from the corner's side into the rounded corner: onto the corner's arc,
        // nearest the wanted point; into a face from there: held where it was.
        const float cx = sideX < 0 ? held.x0 : held.x1, cz = sideZ < 0 ? held.z0 : held.z1;
        const float vx = x - cx, vz = z - cz, len = std::sqrt(vx * vx + vz * vz);
        if (vx * static_cast<float>(sideX) > 0 && vz * static_cast<float>(sideZ) > 0 && len > 0) {
            x = cx + vx * held.r / len;
            z = cz + vz * held.r / len;
        } else {
            x = px;
            z = pz;
        }
    }
    return {x, z};
}

}  // namespace

bool Footprint::Touches(GroundPoint p, float clearance) const { return Held(*this, clearance).Contains(p.x, p.z); }

bool Footprint::StepTouches(GroundPoint from, GroundPoint to, float clearance) const {
    const Held held(*this, clearance);
    return held.Contains(to.x, to.z) || held.Crossed(from.x, from.z, to.x, to.z);
}

GroundPoint Footprint::Stop(GroundPoint from, GroundPoint to, float clearance) const {
    return StopOn(Held(*this, clearance), from, to);
}

bool Footprint::InWidenedBox(GroundPoint p, float grow) const {
    return std::abs(p.x - x) <= halfWidth + grow && std::abs(p.z - z) <= halfLength + grow;
}

std::array<GroundPoint, 4> Footprint::Outline() const {
    return {{{MinX(), MinZ()}, {MaxX(), MinZ()}, {MaxX(), MaxZ()}, {MinX(), MaxZ()}}};
}

std::vector<GroundPoint> Footprint::HeldOutline(float clearance, int pointsPerCorner) const {
    const std::array<GroundPoint, 4> box = Outline();
    std::vector<GroundPoint> out;
    if (!(clearance > 0)) {
        out.assign(box.begin(), box.end());
        out.push_back(box[0]);
        return out;
    }
    const int n = std::max(1, pointsPerCorner);
    const GroundPoint first{MinX(), MinZ() - clearance};
    out.push_back(first);
    // Round each corner from the face before it to the face after it: (MaxX, MinZ) from the near
    // face, then the +x side's far end, the far face's -x end, and back to the near face.
    constexpr float kQuarter = 1.57079632679f;
    const int order[4] = {1, 2, 3, 0};
    for (int k = 0; k < 4; ++k) {
        const GroundPoint c = box[static_cast<size_t>(order[k])];
        const float start = kQuarter * static_cast<float>(k - 1);
        const int last = k == 3 ? n - 1 : n;  // the last arc ends where the loop began
        for (int i = 0; i <= last; ++i) {
            const float a = start + kQuarter * static_cast<float>(i) / static_cast<float>(n);
            out.push_back({c.x + clearance * std::cos(a), c.z + clearance * std::sin(a)});
        }
    }
    out.push_back(first);
    return out;
}

}  // namespace lootline
