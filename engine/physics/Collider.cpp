/*
 * Turns the authored fields of colliders into a ShapeDef and ties each collider's enabling and
 * disabling to its scene's Physics. Shape() builds the definition in local space, before the
 * object's scale, and ShapeProblem() tests it with ShapeIsValid. UpdateShape() rewrites the
 * caller's copy only when a field differs, and its answer says whether it did.
 */
#include "engine/physics/Collider.h"

#include <cmath>

#include "engine/physics/Physics.h"

namespace lootline {

bool FieldTraits<PositiveVec3>::Read(const Json& j, PositiveVec3& v, ReadContext& c) {
    Vec3 raw(0.0f);
    if (!ReadNumbers(j, &raw.x, 3, c, "[x, y, z]")) return false;
    // Negated so that a NaN, which fails every comparison, is refused too. v is assigned only
    // after this test, so a failed read leaves it as it was.
    if (!(raw.x > 0 && raw.y > 0 && raw.z > 0)) return c.Fail("[x, y, z], each above 0");
    v = raw;
    return true;
}

void Collider::Describe(TypeBuilder<Collider>& t) {
    t.Field("center", &Collider::center).Within(kMaxPosition).Unit("units");
    t.Field("isTrigger", &Collider::isTrigger);
}

Result<void> Collider::ShapeProblem() const {
    if (ShapeIsValid(Shape())) return {};
    return Problem{"", "", "a size above 0 and finite"};
}

bool Collider::UpdateShape(ShapeDef& shape) const {
    ShapeDef now = Shape();
    if (now == shape) return false;
    shape = std::move(now);
    return true;
}

void Collider::OnEnable() {
    if (HasScene()) GetScene().Service<Physics>().Add(*this);
}

void Collider::OnDisable() {
    if (!HasScene()) return;
    // The lookup can answer null, and then there is nothing to be taken out of.
    if (Physics* p = GetScene().FindService<Physics>()) p->Remove(*this);
}

void BoxCollider::Describe(TypeBuilder<BoxCollider>& t) {
    t.Inherit<Collider>();
    t.Field("size", &BoxCollider::size).Within(kMaxSize).Unit("units");
}

ShapeDef BoxCollider::Shape() const { return {.kind = ShapeKind::Box, .center = center, .size = size}; }

bool BoxCollider::UpdateShape(ShapeDef& shape) const {
    // Compares exactly the fields Shape() sets; one left out here would change without the caller
    // being told.
    if (shape.kind == ShapeKind::Box && shape.center == center && shape.size == size) return false;
    shape = Shape();
    return true;
}

void SphereCollider::Describe(TypeBuilder<SphereCollider>& t) {
    t.Inherit<Collider>();
    t.Field("radius", &SphereCollider::radius).AtMost(kMaxSize).Above(0).Unit("units");
}

ShapeDef SphereCollider::Shape() const { return {.kind = ShapeKind::Sphere, .center = center, .radius = radius}; }

bool SphereCollider::UpdateShape(ShapeDef& shape) const {
    if (shape.kind == ShapeKind::Sphere && shape.center == center && shape.radius == radius) return false;
    shape = Shape();
    return true;
}

void CapsuleCollider::Describe(TypeBuilder<CapsuleCollider>& t) {
    t.Inherit<Collider>();
    t.Field("radius", &CapsuleCollider::radius).AtMost(kMaxSize).Above(0).Unit("units");
    // Zero is allowed because height runs end to end: at unit scale, radius 0.5 and height 2 leave
    // 2 - 2 * 0.5 = 1 between the cap centres, while height 1 or less gives a sphere.
    t.Field("height", &CapsuleCollider::height).AtMost(kMaxSize).AtLeast(0).Unit("units");
    t.Field("direction", &CapsuleCollider::direction);
}

ShapeDef CapsuleCollider::Shape() const {
    return {.kind = ShapeKind::Capsule,
            .center = center,
            .radius = radius,
            .height = height,
            .direction = static_cast<int>(direction)};
}

bool CapsuleCollider::UpdateShape(ShapeDef& shape) const {
    if (shape.kind == ShapeKind::Capsule && shape.center == center && shape.radius == radius &&
        shape.height == height && shape.direction == static_cast<int>(direction))
        return false;
    shape = Shape();
    return true;
}

}  // namespace lootline
