// A level's look, on the root of a level template: materials for the kinds of scene pieces and
// the colours of the scene's ambient light. The manager applies both when it creates the level
// object: ApplyLightSettings, then ApplyMaterial.
//
// An empty material field leaves the matching slot of every piece as it is.
#pragma once

#include <memory>

#include "engine/render/Material.h"
#include "engine/render/RenderFrame.h"
#include "engine/scene/Component.h"

namespace lootline {

class LevelViewSettings : public Component {
    LOOTLINE_TYPE(LevelViewSettings)

    using MaterialRef = std::shared_ptr<Material>;

    MaterialRef floorMaterial;
    MaterialRef wallMaterial;
    MaterialRef safeFloorMaterial;
    MaterialRef smokeMaterial;
    MaterialRef finalWall1Material;
    MaterialRef finalWall2Material;
    MaterialRef finalWall3Material;
    // The three materials of each multi-material kind, in slot order.
    MaterialRef DB1_Mat1, DB1_Mat2, DB1_Mat3;
    MaterialRef DB2_Mat1, DB2_Mat2, DB2_Mat3;
    MaterialRef DB3_Mat1, DB3_Mat2, DB3_Mat3;
    MaterialRef flowerPot;  // the pot of both flower kinds

    // Lighting. Colours are RGBA floats; the ambient ones may go above 1 (HDR). The defaults are
    // the scene's own, so a level that leaves them alone looks like the scene.
    Color skyColor = Lighting{}.ambientSky;          // ambient light from above
    Color equatorColor = Lighting{}.ambientEquator;  // from the sides
    Color groundColor = Lighting{}.ambientGround;    // from below
    Color shadowColor = Lighting{}.shadowColor;      // real-time shadows under subtractive lighting

    // Gives every LevelViewItem on this object and below (inactive ones too) its material(s).
    void ApplyMaterial();
    // Sets the scene's ambient sky, equator and ground colours and the shadow colour; they stay
    // until the next level with settings is created.
    void ApplyLightSettings();
};

}  // namespace lootline
