/*
 * Adds four collider component types to the shared Registry; call it before loading anything that
 * names them.
 */
#include "engine/physics/Register.h"

#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"

namespace lootline {

void RegisterPhysicsTypes() {
    Registry::Get().Add<BoxCollider>();
    Registry::Get().Add<SphereCollider>();
    Registry::Get().Add<CapsuleCollider>();
    Registry::Get().Add<MeshCollider>();
}

}  // namespace lootline
