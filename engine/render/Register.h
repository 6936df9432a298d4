// Registers the renderer's component types (MeshRenderer, LineRenderer, Camera, Text3D,
// DirectionalLight, LightingSettings) and asset kinds (Mesh descriptions; materials and render
// textures load as described records) for loading by name.
#pragma once

namespace lootline {

void RegisterRenderTypes();

}  // namespace lootline
