// Registers the collider component types (BoxCollider, SphereCollider, CapsuleCollider,
// MeshCollider) for loading by name.
#pragma once

namespace lootline {

void RegisterPhysicsTypes();

}  // namespace lootline
