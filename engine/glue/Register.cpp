/*
 * Registers the navigation sources, then installs a lookup that answers with the mesh of an
 * object's MeshRenderer, or null when the object has no such component.
 */
#include "engine/glue/Register.h"

#include "engine/physics/MeshCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/SceneObject.h"

namespace lootline {

void RegisterEngineNavSources();  // EngineNavSources.cpp

void RegisterEngineGlue() {
    RegisterEngineNavSources();
    MeshCollider::SetObjectMeshLookup([](const SceneObject& object) -> std::shared_ptr<const Mesh> {
        if (const MeshRenderer* r = object.GetComponent<MeshRenderer>()) return r->mesh;
        return nullptr;
    });
}

}  // namespace lootline
