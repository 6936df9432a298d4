// The other data assets a field may name: materials, render textures and mesh descriptions
// (primitives, or a glTF file of the folder). The first byte picks the kind; the rest is the file.
#include "engine/mesh/Mesh.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lootline;
    if (size == 0) return 0;
    const std::string text = fuzz::Bytes(data + 1, size - 1);
    AssetDatabase& db = fuzz::Assets();
    switch (data[0] % 3) {
        case 0: (void)db.FromText<Material>(text, "game/materials/fuzz.json"); break;
        case 1: (void)db.FromText<RenderTexture>(text, "game/fuzz-texture.json"); break;
        default: (void)db.FromText<Mesh>(text, "game/fuzz-mesh.json"); break;
    }
    return 0;
}
