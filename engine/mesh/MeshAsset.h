// Meshes as authored data: a mesh field holds a description, written inline or in a file of its
// own ("meshes/crate.json"):
//
//   {"primitive": "box", "size": [1, 2, 1]}
//   {"primitive": "sphere", "radius": 0.5, "segments": 24, "rings": 16}
//   {"primitive": "cylinder" | "cone", "radius": 0.5, "height": 1, "segments": 24}
//   {"primitive": "capsule", "radius": 0.5, "height": 2, "segments": 24}
//   {"primitive": "gem", "radius": 0.5, "crown": 0.2, "pavilion": 0.45, "facets": 8, "table": 0.55}
//   {"primitive": "roundedBox", "size": [1, 1, 1], "radius": 0.1, "segments": 3}
//   {"file": "meshes/thief.glb"}              (glTF, see MeshFile.h)
//
// A description that is wrong (unknown primitive, a negative size) is a load error like any
// other. A mesh file that does not load is not: the mesh becomes a magenta stand-in box whose
// loadError names the file, and the scene reports it when a renderer first uses it, so the game
// keeps running with the fault in plain sight.
//
// Loaded meshes are shared (equal primitive descriptions give one mesh): copy one before editing it.
#pragma once

#include <memory>

#include "engine/core/Json.h"
#include "engine/mesh/Mesh.h"

namespace lootline {

class ReadContext;

// The loader registered for Mesh assets; answers null (with the failure on `ctx`) for a wrong
// description.
std::shared_ptr<void> LoadMeshAsset(const Json& json, ReadContext& ctx);

}  // namespace lootline
