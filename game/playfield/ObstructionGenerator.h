// The obstacle registry: every obstacle piece registers here on its first frame, and the hand
// asks `CheckWallInWay` for each step it takes. The registry can also lay out ten random rows of
// obstacles across the corridor (the authoring layout uses it).
//
// One live registry per scene (a singleton of the scene's round); a second one destroys its own
// object when created. A piece registers with its own round's (AddObstructionLocal); the static
// operations act on the current round's and do nothing without it.
#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Template.h"
#include "game/playfield/ObstructionController.h"

namespace lootline {

class ObstructionGenerator : public Component {
    LOOTLINE_TYPE(ObstructionGenerator)

    // Only centres nearer than this plus the piece's half-length along z (strictly, from the
    // wanted position) are tested.
    static constexpr float kCandidateZWindow = 4.0f;
    static constexpr int kRows = 10;

    Ref<SceneObject> startGameObject;                      // authored: its world z is row 0
    TemplateRef<ObstructionController> wallObstructionPrefab;  // authored: one piece per row
    float distanceWall = 0;                                // [units] between generated rows
    Ref<SceneObject> pathObject;                           // authored: parent of generated pieces
    std::vector<Ref<ObstructionController>> walls;         // run time: registration order

    void OnCreate() override;

    static ObstructionGenerator* Instance();
    // The live instance's list of pieces (nothing without one); a piece asks its own round's.
    static void AddObstruction(ObstructionController* obstruction);
    static void RemoveObstruction(ObstructionController* obstruction);
    void AddObstructionLocal(ObstructionController* obstruction);  // once each; a null one is ignored
    void RemoveObstructionLocal(ObstructionController* obstruction);

    // Ten rows, each blocking one of three equal lanes between the play borders.
    void GenerateWallObstruction();
    // Destroys every listed obstacle at the end of the frame, then empties the list.
    void Clear();
    // The same at once (authoring).
    void ClearImmediate();

    // Where the hand may go on its way from `prevPosition` towards `nowPosition`: unchanged when
    // free, else pushed back to the face of the obstacle it came from (each nearby piece's
    // Footprint::Stop in turn, a later one given the point an earlier one left). `handWidth` is
    // the hand's clearance: its centre is held that far off a piece's box and no farther, so round
    // at the corners; a hand past a piece's far face is not held by it. The result keeps
    // nowPosition's y.
    Vec3 CheckWallInWay(Vec3 prevPosition, Vec3 nowPosition, float handWidth) const;
};

}  // namespace lootline
