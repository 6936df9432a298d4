// Mesh files: glTF 2.0, as .gltf (JSON with .bin buffers or embedded data) or .glb (binary).
//
// Every triangle primitive of the file's default scene is taken with its node transforms and
// merged into one Mesh; primitives sharing a glTF material form one sub-mesh, in the order the
// materials are first used, so a renderer's material list lines up with the file's materials.
// glTF is right-handed (+x left of an asset facing +z); the loader mirrors x so that the asset
// faces +z with +x to its right, as everything else in the game does. Textures and animations in
// the file are ignored: materials are authored in the game's own data.
//
// The file's own path and every buffer and image URI in it follow the asset path rule
// (engine/assets/AssetRoot.h), a URI taken relative to the mesh file's folder: "../x.bin", an
// absolute path or a link out of the assets folder make the file fail to load before anything
// outside is opened. Data URIs ("data:application/octet-stream;base64,...") are read as they are.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Problem.h"
#include "engine/mesh/Mesh.h"

namespace lootline {

// `assetPath` is relative to `root`, the assets folder. A Problem names the file, where in it
// ("buffer 'x.bin'", or nothing for the file as a whole) and what was expected.
Result<std::shared_ptr<Mesh>> LoadMeshFile(const std::string& root, const std::string& assetPath);
// The same, but every share of the same bytes gets the same mesh while any of them holds it:
// pieces that name one model batch together. Do not edit a shared mesh.
Result<std::shared_ptr<Mesh>> ShareMeshFile(const std::string& root, const std::string& assetPath);
// The same for bytes already in memory, read as the file at `assetPath` would be (binary when it
// ends in .glb; its folder is where buffer URIs lead). The file itself is not opened.
Result<std::shared_ptr<Mesh>> LoadMeshBytes(const std::string& root, const std::string& assetPath,
                                            const std::string& bytes);

}  // namespace lootline
