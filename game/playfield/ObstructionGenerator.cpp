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

}  // namespace

Vec3 ObstructionGenerator::CheckWallInWay(Vec3 prevPosition, Vec3 nowPosition, float handWidth) const {
    float x = nowPosition.x;
    float z = nowPosition.z;
    for (const auto& ref : walls) {
        const ObstructionController* o = ref.Get();
        if (!o) continue;
        const Vec3 c = o->Xform().Position();
        // The window reaches past the piece's own half-length: a long piece whose centre is far
        // off may still lie under the hand.
        const float halfLength = o->GetLenght() / 2;
        if (!(std::fabs(c.z - nowPosition.z) < kCandidateZWindow + std::fabs(halfLength))) continue;
        const float halfW = o->GetWidth() / 2 + handWidth;
        const float halfL = halfLength + handWidth;
        const float xMin = c.x - halfW, xMax = c.x + halfW;
        const float zMin = c.z - halfL, zMax = c.z + halfL;
        // The step stops at the faces it came from (an axis it started inside is left alone).
        const auto stopAtZFace = [&] {
            if (prevPosition.z >= zMax) {
                z = zMax;
            } else if (prevPosition.z <= zMin) {
                z = zMin;
            }
        };
        const auto stopAtXFace = [&] {
            if (prevPosition.x >= xMax) {
                x = xMax;
            } else if (prevPosition.x <= xMin) {
                x = xMin;
            }
        };
        if (!(xMin < x && x < xMax && zMin < z && z < zMax)) {
            // A step that ends beyond the piece may still have crossed it (a finger that jumps
            // across the screen in one frame drags the hand that far): it stops at the face it
            // came from, as a step ending inside does.
            if (!StepCrosses(prevPosition.x, prevPosition.z, x, z, xMin, xMax, zMin, zMax)) continue;
            stopAtZFace();
            stopAtXFace();
            continue;
        }
        if (zMin < nowPosition.z && nowPosition.z < zMax) stopAtZFace();
        stopAtXFace();
    }
    return {x, nowPosition.y, z};
}

}  // namespace lootline
