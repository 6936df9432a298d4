/*
 * Adds the render components and described records to the global Registry, which has to happen
 * before content naming them is loaded.
 */
#include "engine/render/Register.h"

#include "engine/assets/Assets.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/mesh/MeshAsset.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SceneLighting.h"
#include "engine/render/Text3D.h"

namespace lootline {

void RegisterRenderTypes() {
    Registry& r = Registry::Get();
    r.Add<MeshRenderer>();
    r.Add<LineRenderer>();
    r.Add<Camera>();
    r.Add<Text3D>();
    r.Add<DirectionalLight>();
    r.Add<LightingSettings>();
    r.Add<Material>();
    r.Add<RenderTexture>();
    r.Add<ColorKey>();
    // Meshes get a loader function of their own, where Material is added above as a described
    // type.
    AssetDatabase::RegisterLoader<Mesh>(&LoadMeshAsset);
}

}  // namespace lootline
