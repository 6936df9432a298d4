#include "game/playfield/ObstructionGenerator.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Scene.h"
#include "game/round/Round.h"

namespace lootline {

void ObstructionGenerator::Describe(TypeBuilder<ObstructionGenerator>& t) {
    t.Field("startGameObject", &ObstructionGenerator::startGameObject);
    t.Field("wallObstructionPrefab", &ObstructionGenerator::wallObstructionPrefab);
    t.Field("distanceWall", &ObstructionGenerator::distanceWall).Within(kMaxSize).Unit("units");
    t.Field("pathObject", &ObstructionGenerator::pathObject);
}

void ObstructionGenerator::OnCreate() {
    if (!Round::Of(*this).Register(*this)) GetScene().Destroy(&Owner());
}

ObstructionGenerator* ObstructionGenerator::Instance() { return Round::CurrentInstance<ObstructionGenerator>(); }

void ObstructionGenerator::AddObstruction(ObstructionController* obstruction) {
    if (ObstructionGenerator* g = Instance()) g->AddObstructionLocal(obstruction);
}

void ObstructionGenerator::RemoveObstruction(ObstructionController* obstruction) {
    if (ObstructionGenerator* g = Instance()) g->RemoveObstructionLocal(obstruction);
}

void ObstructionGenerator::AddObstructionLocal(ObstructionController* obstruction) {
    if (!obstruction) return;
    for (const auto& w : walls)
        if (w.Unchecked() == obstruction && w.Get()) return;
    walls.emplace_back(obstruction);
}

void ObstructionGenerator::RemoveObstructionLocal(ObstructionController* obstruction) {
    auto& list = walls;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [obstruction](const Ref<ObstructionController>& w) { return w.Unchecked() == obstruction; }),
               list.end());
}

void ObstructionGenerator::GenerateWallObstruction() {
    if (!wallObstructionPrefab) return;
    Scene& scene = GetScene();
    const Round& round = Round::Of(*this);
    const float left = round.leftBorder;
    const float w = (round.rightBorder - left) / 3.0f;
    const SceneObject* start = startGameObject.Get();
    const float startZ = start ? start->Xform().Position().z : 0.0f;
    SceneObject* parent = pathObject.Get();
    for (int k = 1; k <= kRows; ++k) {
        ObstructionController* piece = scene.Spawn(wallObstructionPrefab, parent ? &parent->Xform() : nullptr);
        if (!piece) return;
        piece->SetIndex(k);
        piece->SetWidth(w);
        const int lane = scene.Rng().Range(0, 3);
        Transform& x = piece->Xform();
        x.SetPosition({left + w * static_cast<float>(lane) + w / 2, x.LocalScale().y / 2,
                       startZ + distanceWall * static_cast<float>(k)});
        walls.emplace_back(piece);
    }
}

void ObstructionGenerator::Clear() {
    Scene& scene = GetScene();
    for (const auto& w : walls)
        if (ObstructionController* o = w.Get()) scene.Destroy(&o->Owner());
    walls.clear();
}

void ObstructionGenerator::ClearImmediate() {
    Scene& scene = GetScene();
    // Destroying a piece takes it off the list, so go through a copy.
    const std::vector<Ref<ObstructionController>> listed = walls;
    for (const auto& w : listed)
        if (ObstructionController* o = w.Get()) scene.DestroyNow(&o->Owner());
    walls.clear();
}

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

// Where the hand's centre is held off a piece: nearer than the clearance to the piece's drawn box,
// so the widened box with its corners rounded (the glove, round, touches a corner only at the
// clearance's distance).
struct Held {
    float x0, x1, z0, z1;  // the drawn box
    float r;               // the hand's clearance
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

}  // namespace

Vec3 ObstructionGenerator::CheckWallInWay(Vec3 prevPosition, Vec3 nowPosition, float handWidth) const {
    float x = nowPosition.x;
    float z = nowPosition.z;
    const float px = prevPosition.x, pz = prevPosition.z;
    for (const auto& ref : walls) {
        const ObstructionController* o = ref.Get();
        if (!o) continue;
        const Vec3 c = o->Xform().Position();
        // The window reaches past the piece's own half-length: a long piece whose centre is far
        // off may still lie under the hand.
        const float halfLength = std::fabs(o->GetLenght() / 2);
        if (!(std::fabs(c.z - nowPosition.z) < kCandidateZWindow + halfLength)) continue;
        const float halfWidth = std::fabs(o->GetWidth() / 2);
        const Held held{c.x - halfWidth, c.x + halfWidth, c.z - halfLength, c.z + halfLength, std::max(0.0f, handWidth)};
        const float xMin = held.x0 - held.r, xMax = held.x1 + held.r;
        const float zMin = held.z0 - held.r, zMax = held.z1 + held.r;
        const bool ends = held.Contains(x, z);
        if (!ends && !held.Crossed(px, pz, x, z)) continue;
        // A hand past the piece's far face is never held by it while it goes on or sideways:
        // what is behind it is the arm, which the piece does not stop.
        if (pz > held.z1 && z > held.z1 && z >= pz) continue;
        // A hand held on the edge last step may lie a rounding error inside it: that is not
        // inside, or it would go on freely.
        if (held.Contains(px, pz, kEdgeTolerance)) {
            // Already too near: free, except that one beside the far face (which it reached
            // sideways, behind the piece) may not go back into the piece.
            if (pz > held.z1 && z < pz) z = pz;
            continue;
        }
        const int sideZ = pz < held.z0 ? -1 : pz > held.z1 ? 1 : 0;
        const int sideX = px < held.x0 ? -1 : px > held.x1 ? 1 : 0;
        const bool outsideZ = pz <= zMin || pz >= zMax, outsideX = px <= xMin || px >= xMax;
        if (!ends || (sideZ != 0 && sideX != 0 && outsideZ && outsideX)) {
            // A step that jumps across the piece (a finger that crosses the screen in one frame
            // drags the hand that far), or one from beyond both widened faces into the corner:
            // it stops on the widened faces it came from.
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
            continue;
        }
        if (sideX == 0 || (sideZ != 0 && x == px)) {
            // From in front of (or behind) the piece, or straight along z past its corner: the
            // hand goes on along z until it touches, keeping its x (it slides along the face).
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
    }
    return {x, nowPosition.y, z};
}

}  // namespace lootline
