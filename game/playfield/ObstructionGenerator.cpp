/*
 * Holds the list of obstacle pieces and runs each hand step past them. Pieces enter through
 * AddObstructionLocal or straight from GenerateWallObstruction, and CheckWallInWay then passes the
 * wanted point from one nearby piece to the next. List order matters there, since each piece
 * corrects the point the previous one left. The list holds references that can outlive their
 * pieces, so readers check Get() first.
 */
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
    // An entry counts as a duplicate only while its piece is alive. A dead entry with the same
    // address does not keep a new piece out.
    for (const auto& w : walls)
        if (w.Unchecked() == obstruction && w.Get()) return;
    walls.emplace_back(obstruction);
}

// Matches by address through Unchecked(), so an entry is found even when its Get() answers null.
// The remaining pieces keep their order, and a piece that is not listed changes nothing.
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
        // A failed spawn ends the layout; rows already placed stay listed.
        if (!piece) return;
        piece->SetIndex(k);
        piece->SetWidth(w);
        const int lane = scene.Rng().Range(0, 3);
        Transform& x = piece->Xform();
        // With borders -3 and 3, w is 2 and the lane centres are -2, 0 and 2. Rows count from 1,
        // so with startZ 10 and distanceWall 5 the first stands at z 15.
        x.SetPosition({left + w * static_cast<float>(lane) + w / 2, x.LocalScale().y / 2,
                       startZ + distanceWall * static_cast<float>(k)});
        // Listed here so the piece blocks the hand before its first frame; the duplicate test
        // turns away its later OnStart registration.
        walls.emplace_back(piece);
    }
}

// Destruction waits for the end of the frame, so the list does not change under this loop.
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

Vec3 ObstructionGenerator::CheckWallInWay(Vec3 prevPosition, Vec3 nowPosition, float handWidth) const {
    const GroundPoint from{prevPosition.x, prevPosition.z};
    GroundPoint at{nowPosition.x, nowPosition.z};
    for (const auto& ref : walls) {
        const ObstructionController* o = ref.Get();
        if (!o) continue;
        // The window is measured from the wanted position, not from the corrected `at`. With
        // half-length 3 it is 7: a centre 6.5 away is tested, one exactly 7 away is skipped.
        const Footprint f = o->GetFootprint();
        // The window reaches past the piece's own half-length: a long piece whose centre is far
        // off may still lie under the hand.
        if (!(std::fabs(f.z - nowPosition.z) < kCandidateZWindow + f.halfLength)) continue;
        at = f.Stop(from, at, handWidth);
    }
    return {at.x, nowPosition.y, at.z};
}

}  // namespace lootline
