/*
 * Holds a mesh with its material slots and works out the world box around it. WorldBounds()
 * transforms the box on each call, while CachedWorldBounds() reuses the one in bounds_ and writes
 * to it despite being const. The enable and disable hooks keep the RenderRegistry's list in step
 * with the component.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/render/RenderRegistry.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"

namespace lootline {

void MeshRenderer::Describe(TypeBuilder<MeshRenderer>& t) {
    t.Field("mesh", &MeshRenderer::mesh);
    t.Field("materials", &MeshRenderer::materials);
    t.Field("castShadows", &MeshRenderer::castShadows);
}

const std::shared_ptr<Material>& MeshRenderer::GetMaterial() const {
    // Static, because the function returns a reference and an empty list has no slot to refer to.
    static const std::shared_ptr<Material> none;
    return materials.empty() ? none : materials.front();
}

void MeshRenderer::SetMaterial(std::shared_ptr<Material> material) {
    if (materials.empty()) {
        materials.push_back(std::move(material));
    } else {
        materials.front() = std::move(material);
    }
}

Bounds MeshRenderer::WorldBounds() const {
    if (!mesh) return {};
    return mesh->bounds.Transformed(Xform().LocalToWorld());
}

const Bounds& MeshRenderer::CachedWorldBounds(const Mesh& drawn) const {
    BoundsCache& c = bounds_;
    const Transform& t = Xform();
    // The local box is compared as well as the pointer: a mesh edited in place keeps its address
    // while its bounds change.
    if (c.mesh != &drawn || c.version != t.WorldVersion() || c.local.min != drawn.bounds.min ||
        c.local.max != drawn.bounds.max) {
        c.world = drawn.bounds.Transformed(t.LocalToWorld());
        // Read after LocalToWorld: reading cleans the transform, and the next change moves it on.
        c.version = t.WorldVersion();
        c.mesh = &drawn;
        c.local = drawn.bounds;
    }
    return c.world;
}

void MeshRenderer::OnCreate() {
    if (mesh && !mesh->loadError.empty()) {
        // The key is built from the mesh's name, so renderers sharing one failed mesh also share
        // one key.
        GetLog().WarnOnce("mesh:" + mesh->name, mesh->loadError + "; drawn as a magenta box");
    }
}

void MeshRenderer::OnEnable() { RenderRegistry::Enter(*this); }
void MeshRenderer::OnDisable() { RenderRegistry::Leave(*this); }

}  // namespace lootline
