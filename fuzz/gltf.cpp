// glTF mesh files: a .glb when the bytes start with the binary magic, else a .gltf, read as a
// file of the art folder (its buffer URIs lead to the shipped files beside it).
#include <cstring>

#include "engine/mesh/MeshFile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lootline;
    const bool binary = size >= 4 && std::memcmp(data, "glTF", 4) == 0;
    (void)LoadMeshBytes(fuzz::AssetsRoot(), binary ? "art/fuzz.glb" : "art/fuzz.gltf", fuzz::Bytes(data, size));
    return 0;
}
