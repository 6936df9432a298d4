#include "engine/physics/CollisionWorld.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

namespace lootline {
namespace {

btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Ids carry a slot and a generation, so a handle of a removed body never finds the body that
// took its slot.
constexpr std::uint32_t kSlotBits = 20;
constexpr std::uint32_t kSlotMask = (1u << kSlotBits) - 1;

std::uint64_t PairKey(BodyId a, BodyId b) {
    if (a > b) std::swap(a, b);
    return (std::uint64_t{a} << 32) | b;
}

}  // namespace

bool ShapeIsValid(const ShapeDef& shape) {
    if (!Finite(shape.center)) return false;
    switch (shape.kind) {
    case ShapeKind::Box:
        return Finite(shape.size) && shape.size.x > 0 && shape.size.y > 0 && shape.size.z > 0;
    case ShapeKind::Sphere:
        return std::isfinite(shape.radius) && shape.radius > 0;
    case ShapeKind::Capsule:
        return std::isfinite(shape.radius) && shape.radius > 0 && std::isfinite(shape.height) &&
               shape.height >= 0 && shape.direction >= 0 && shape.direction <= 2;
    case ShapeKind::Mesh: {
        const TriangleMesh* m = shape.mesh.get();
        if (!m || m->indices.empty() || m->indices.size() % 3 != 0) return false;
        for (std::uint32_t i : m->indices)
            if (i >= m->vertices.size()) return false;
        for (Vec3 v : m->vertices)
            if (!Finite(v)) return false;
        return true;
    }
    }
    return false;
}

namespace {

// A mesh's Bullet side, built once and shared by every body that uses the mesh.
struct MeshEntry {
    std::shared_ptr<const TriangleMesh> mesh;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    int users = 0;
};

struct Body {
    BodyId id = kNoBody;
    ShapeDef shapeDef;
    BodyPose pose;
    BodyDef def;
    btCollisionObject object;
    std::unique_ptr<btCollisionShape> shape;  // null while collapsed by a zero scale
    MeshEntry* mesh = nullptr;
    Vec3 builtScale{0.0f};
    bool inWorld = false;
    bool dirty = false;
    std::vector<BodyId> partners;  // bodies it is in contact with
};

Body* BodyOf(const btCollisionObject* o) { return static_cast<Body*>(o->getUserPointer()); }

}  // namespace

struct CollisionWorld::Impl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};

    std::vector<std::unique_ptr<Body>> slots;
    std::vector<std::uint32_t> generations;
    std::vector<std::uint32_t> freeSlots;
    std::size_t count = 0;

    std::unordered_map<const TriangleMesh*, std::unique_ptr<MeshEntry>> meshes;
    std::unordered_set<std::uint64_t> contacts;
    std::vector<BodyId> dirty;

    Body* Find(BodyId id) const {
        std::uint32_t slot = (id & kSlotMask);
        if (slot == 0 || slot > slots.size()) return nullptr;
        Body* b = slots[slot - 1].get();
        return b && b->id == id ? b : nullptr;
    }

    MeshEntry* AcquireMesh(const std::shared_ptr<const TriangleMesh>& mesh) {
        auto& entry = meshes[mesh.get()];
        if (!entry) {
            entry = std::make_unique<MeshEntry>();
            entry->mesh = mesh;
            btIndexedMesh part;
            part.m_numTriangles = static_cast<int>(mesh->indices.size() / 3);
            part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh->indices.data());
            part.m_triangleIndexStride = 3 * sizeof(std::uint32_t);
            part.m_numVertices = static_cast<int>(mesh->vertices.size());
            part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh->vertices.data());
            part.m_vertexStride = sizeof(Vec3);
            entry->array = std::make_unique<btTriangleIndexVertexArray>();
            entry->array->addIndexedMesh(part, PHY_INTEGER);
            entry->shape = std::make_unique<btBvhTriangleMeshShape>(entry->array.get(), true);
        }
        ++entry->users;
        return entry.get();
    }
    void ReleaseMesh(MeshEntry*& entry) {
        if (!entry) return;
        if (--entry->users == 0) meshes.erase(entry->mesh.get());
        entry = nullptr;
    }

    // The shape at the body's scale; null when the scale collapses it.
    std::unique_ptr<btCollisionShape> BuildShape(Body& b) {
        const ShapeDef& s = b.shapeDef;
        Vec3 scale = glm::abs(b.pose.scale);
        if (!Finite(scale) || scale.x <= 0 || scale.y <= 0 || scale.z <= 0) return nullptr;
        switch (s.kind) {
        case ShapeKind::Box:
            return std::make_unique<btBoxShape>(ToBt(s.size * 0.5f * scale));
        case ShapeKind::Sphere:
            return std::make_unique<btSphereShape>(s.radius * std::max({scale.x, scale.y, scale.z}));
        case ShapeKind::Capsule: {
            int axis = s.direction;
            float across = 0;
            for (int i = 0; i < 3; ++i)
                if (i != axis) across = std::max(across, scale[i]);
            float radius = s.radius * across;
            float core = s.height * scale[axis] - 2 * radius;  // between the cap centres
            if (core <= 0) return std::make_unique<btSphereShape>(radius);
            if (axis == 0) return std::make_unique<btCapsuleShapeX>(radius, core);
            if (axis == 2) return std::make_unique<btCapsuleShapeZ>(radius, core);
            return std::make_unique<btCapsuleShape>(radius, core);
        }
        case ShapeKind::Mesh:
            return std::make_unique<btScaledBvhTriangleMeshShape>(b.mesh->shape.get(),
                                                                  ToBt(b.pose.scale));
        }
        return nullptr;
    }

    void PlaceObject(Body& b) {
        const BodyPose& p = b.pose;
        btTransform t;
        t.setRotation(ToBt(glm::normalize(p.rotation)));
        t.setOrigin(ToBt(p.position + p.rotation * (p.scale * b.shapeDef.center)));
        b.object.setWorldTransform(t);
    }

    // Contacts stay: the next contact update decides whether the pair still overlaps.
    void LeaveWorld(Body& b) {
        if (!b.inWorld) return;
        world.removeCollisionObject(&b.object);
        b.inWorld = false;
    }
    void JoinWorld(Body& b) {
        if (b.inWorld || !b.def.enabled || !b.shape) return;
        world.addCollisionObject(&b.object);
        b.inWorld = true;
    }

    // Rebuilds the shape for the current definition and scale and puts the body in or out of the
    // world as its flags say.
    void Rebuild(Body& b) {
        LeaveWorld(b);
        b.shape = BuildShape(b);
        b.builtScale = b.pose.scale;
        b.object.setCollisionShape(b.shape.get());
        PlaceObject(b);
        JoinWorld(b);
        MarkDirty(b);
    }

    void MarkDirty(Body& b) {
        if (b.dirty) return;
        b.dirty = true;
        dirty.push_back(b.id);
    }

    void ForgetContacts(Body& b) {
        for (BodyId other : b.partners) {
            contacts.erase(PairKey(b.id, other));
            if (Body* o = Find(other)) std::erase(o->partners, b.id);
        }
        b.partners.clear();
    }
};

namespace {

// The partners whose shapes overlap one body's, among those the pair rule admits.
struct OverlapCollector : btCollisionWorld::ContactResultCallback {
    const Body* self;
    std::vector<BodyId>* found;

    OverlapCollector(const Body* s, std::vector<BodyId>* f) : self(s), found(f) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const Body* other = BodyOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        if (!other || other == self) return false;
        if (other->shapeDef.kind == ShapeKind::Mesh && self->shapeDef.kind == ShapeKind::Mesh) return false;
        return self->def.trigger || other->def.trigger;
    }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        if (point.getDistance() > 0) return 0;
        const btCollisionObject* o = w0->getCollisionObject();
        if (o == &self->object) o = w1->getCollisionObject();
        BodyId id = BodyOf(o)->id;
        if (std::find(found->begin(), found->end(), id) == found->end()) found->push_back(id);
        return 0;
    }
};

struct RayCollector : btCollisionWorld::RayResultCallback {
    std::uint32_t mask;
    bool all;
    struct Raw {
        const Body* body;
        float fraction;
        btVector3 normal;
    };
    std::vector<Raw> hits;

    RayCollector(std::uint32_t m, bool a) : mask(m), all(a) {
        m_flags = btTriangleRaycastCallback::kF_FilterBackfaces |
                  btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const Body* b = BodyOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return b && (mask >> b->def.layer & 1u);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool) override {
        const Body* b = BodyOf(r.m_collisionObject);
        float f = r.m_hitFraction;
        if (all) {
            for (Raw& h : hits)
                if (h.body == b) {
                    if (f < h.fraction) h = {b, f, r.m_hitNormalLocal};
                    return m_closestHitFraction;
                }
            hits.push_back({b, f, r.m_hitNormalLocal});
            m_collisionObject = r.m_collisionObject;
            return m_closestHitFraction;  // keep the whole ray
        }
        m_closestHitFraction = f;
        m_collisionObject = r.m_collisionObject;
        hits.assign(1, {b, f, r.m_hitNormalLocal});
        return f;
    }
};

// Where a ray with no length limit may stop: just past the far side of everything in the world.
// Negative when the ray misses the world's bounds altogether.
float DistanceToLeave(Vec3 origin, Vec3 dir, const btVector3& lo, const btVector3& hi) {
    float tNear = 0, tFar = kInfinity;
    for (int i = 0; i < 3; ++i) {
        float minV = lo[i], maxV = hi[i];
        if (std::abs(dir[i]) < 1e-12f) {
            if (origin[i] < minV || origin[i] > maxV) return -1;
            continue;
        }
        float t1 = (minV - origin[i]) / dir[i], t2 = (maxV - origin[i]) / dir[i];
        if (t1 > t2) std::swap(t1, t2);
        tNear = std::max(tNear, t1);
        tFar = std::min(tFar, t2);
        if (tNear > tFar) return -1;
    }
    return tFar;
}

}  // namespace

CollisionWorld::CollisionWorld() : impl_(std::make_unique<Impl>()) {}

CollisionWorld::~CollisionWorld() {
    for (auto& b : impl_->slots)
        if (b && b->inWorld) impl_->world.removeCollisionObject(&b->object);
}

BodyId CollisionWorld::Add(const ShapeDef& shape, const BodyPose& pose, const BodyDef& def) {
    if (!ShapeIsValid(shape) || def.layer < 0 || def.layer >= kLayerCount) return kNoBody;
    Impl& w = *impl_;
    std::uint32_t slot;
    if (!w.freeSlots.empty()) {
        slot = w.freeSlots.back();
        w.freeSlots.pop_back();
    } else {
        if (w.slots.size() >= kSlotMask) return kNoBody;
        slot = static_cast<std::uint32_t>(w.slots.size());
        w.slots.emplace_back();
        w.generations.push_back(0);
    }
    std::uint32_t gen = ++w.generations[slot] & ((1u << (32 - kSlotBits)) - 1);
    auto body = std::make_unique<Body>();
    Body& b = *body;
    b.id = (gen << kSlotBits) | (slot + 1);
    b.shapeDef = shape;
    b.pose = pose;
    b.def = def;
    b.object.setUserPointer(&b);
    b.object.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    if (shape.kind == ShapeKind::Mesh) b.mesh = w.AcquireMesh(shape.mesh);
    w.slots[slot] = std::move(body);
    ++w.count;
    w.Rebuild(b);
    return b.id;
}

void CollisionWorld::Remove(BodyId id) {
    Impl& w = *impl_;
    Body* b = w.Find(id);
    if (!b) return;
    w.LeaveWorld(*b);
    w.ForgetContacts(*b);
    w.ReleaseMesh(b->mesh);
    std::uint32_t slot = (id & kSlotMask) - 1;
    w.slots[slot].reset();
    w.freeSlots.push_back(slot);
    --w.count;
}

bool CollisionWorld::Contains(BodyId id) const { return impl_->Find(id) != nullptr; }
std::size_t CollisionWorld::Count() const { return impl_->count; }

bool CollisionWorld::SetShape(BodyId id, const ShapeDef& shape) {
    Impl& w = *impl_;
    Body* b = w.Find(id);
    if (!b || !ShapeIsValid(shape)) return false;
    MeshEntry* old = b->mesh;
    b->mesh = shape.kind == ShapeKind::Mesh ? w.AcquireMesh(shape.mesh) : nullptr;
    w.LeaveWorld(*b);  // the old shape may use the old mesh, so drop it before the mesh goes
    b->object.setCollisionShape(nullptr);
    b->shape.reset();
    w.ReleaseMesh(old);
    b->shapeDef = shape;
    w.Rebuild(*b);
    return true;
}

void CollisionWorld::SetPose(BodyId id, const BodyPose& pose) {
    Impl& w = *impl_;
    Body* b = w.Find(id);
    if (!b || b->pose == pose) return;
    if (!Finite(pose.position) || !Finite(pose.scale)) return;
    b->pose = pose;
    if (pose.scale != b->builtScale) {
        w.Rebuild(*b);
        return;
    }
    w.PlaceObject(*b);
    if (b->inWorld) w.world.updateSingleAabb(&b->object);
    w.MarkDirty(*b);
}

void CollisionWorld::SetLayer(BodyId id, int layer) {
    if (Body* b = impl_->Find(id); b && layer >= 0 && layer < kLayerCount) b->def.layer = layer;
}

void CollisionWorld::SetTrigger(BodyId id, bool trigger) {
    Body* b = impl_->Find(id);
    if (!b || b->def.trigger == trigger) return;
    b->def.trigger = trigger;
    impl_->MarkDirty(*b);
}

void CollisionWorld::SetEnabled(BodyId id, bool enabled) {
    Impl& w = *impl_;
    Body* b = w.Find(id);
    if (!b || b->def.enabled == enabled) return;
    b->def.enabled = enabled;
    if (enabled) {
        w.JoinWorld(*b);
        w.MarkDirty(*b);
    } else {
        w.LeaveWorld(*b);
        w.ForgetContacts(*b);
    }
}

std::optional<RayHit> CollisionWorld::CastRay(Vec3 origin, Vec3 direction, float maxDistance,
                                              std::optional<std::uint32_t> layerMask) const {
    std::vector<RayHit> hits;
    Vec3 dir = Normalized(direction);
    if (dir == Vec3(0.0f) || !Finite(origin) || !(maxDistance > 0)) return std::nullopt;
    float length = maxDistance;
    if (!std::isfinite(length)) {
        btVector3 lo, hi;
        impl_->broadphase.getBroadphaseAabb(lo, hi);
        float leave = DistanceToLeave(origin, dir, lo, hi);
        if (leave < 0) return std::nullopt;
        length = leave + 1;
    }
    RayCollector collector(layerMask.value_or(DefaultRayMask()), false);
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    impl_->world.rayTest(from, to, collector);
    if (collector.hits.empty()) return std::nullopt;
    const auto& h = collector.hits.front();
    float d = h.fraction * length;
    return RayHit{h.body->id, h.body->def.user, origin + dir * d, Normalized(FromBt(h.normal)), d};
}

std::vector<RayHit> CollisionWorld::CastRayAll(Vec3 origin, Vec3 direction, float maxDistance,
                                               std::optional<std::uint32_t> layerMask) const {
    std::vector<RayHit> out;
    Vec3 dir = Normalized(direction);
    if (dir == Vec3(0.0f) || !Finite(origin) || !(maxDistance > 0)) return out;
    float length = maxDistance;
    if (!std::isfinite(length)) {
        btVector3 lo, hi;
        impl_->broadphase.getBroadphaseAabb(lo, hi);
        float leave = DistanceToLeave(origin, dir, lo, hi);
        if (leave < 0) return out;
        length = leave + 1;
    }
    RayCollector collector(layerMask.value_or(DefaultRayMask()), true);
    impl_->world.rayTest(ToBt(origin), ToBt(origin + dir * length), collector);
    for (const auto& h : collector.hits) {
        float d = h.fraction * length;
        out.push_back({h.body->id, h.body->def.user, origin + dir * d, Normalized(FromBt(h.normal)), d});
    }
    std::sort(out.begin(), out.end(), [](const RayHit& a, const RayHit& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.body < b.body;
    });
    return out;
}

void CollisionWorld::UpdateContacts(std::vector<ContactChange>& changes) {
    Impl& w = *impl_;
    std::vector<BodyId> dirty;
    dirty.swap(w.dirty);
    std::sort(dirty.begin(), dirty.end());

    std::vector<ContactChange> begins, ends;
    std::unordered_set<std::uint64_t> decided;
    std::vector<BodyId> found;
    auto change = [&](BodyId a, BodyId b, bool begin) {
        if (a > b) std::swap(a, b);
        ContactChange c{a, b, w.Find(a)->def.user, w.Find(b)->def.user, begin};
        (begin ? begins : ends).push_back(c);
    };

    for (BodyId id : dirty) {
        Body* b = w.Find(id);
        if (!b) continue;
        b->dirty = false;
        found.clear();
        if (b->inWorld) {  // else collapsed by a zero scale: it overlaps nothing
            OverlapCollector collector(b, &found);
            w.world.contactTest(&b->object, collector);
        }
        for (BodyId other : found) {
            std::uint64_t key = PairKey(id, other);
            if (!decided.insert(key).second) continue;
            if (w.contacts.insert(key).second) {
                b->partners.push_back(other);
                w.Find(other)->partners.push_back(id);
                change(id, other, true);
            }
        }
        for (std::size_t i = 0; i < b->partners.size();) {
            BodyId other = b->partners[i];
            std::uint64_t key = PairKey(id, other);
            if (!decided.insert(key).second || std::find(found.begin(), found.end(), other) != found.end()) {
                ++i;
                continue;
            }
            Body* o = w.Find(other);
            if (b->def.trigger || o->def.trigger) change(id, other, false);  // they separated
            w.contacts.erase(key);
            std::erase(o->partners, id);
            b->partners.erase(b->partners.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    auto byPair = [](const ContactChange& x, const ContactChange& y) {
        return x.a != y.a ? x.a < y.a : x.b < y.b;
    };
    std::sort(ends.begin(), ends.end(), byPair);
    std::sort(begins.begin(), begins.end(), byPair);
    changes.insert(changes.end(), ends.begin(), ends.end());
    changes.insert(changes.end(), begins.begin(), begins.end());
}

bool CollisionWorld::InContact(BodyId a, BodyId b) const {
    return impl_->contacts.count(PairKey(a, b)) != 0;
}

std::size_t CollisionWorld::ContactCount() const { return impl_->contacts.size(); }

}  // namespace lootline
