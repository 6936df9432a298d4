#include "engine/physics/CollisionWorld.h"

#include "engine/physics/Geometry.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include <btBulletCollisionCommon.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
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

// What the body is in world space, kept up to date with its pose for the exact tests.
enum class Solid : std::uint8_t { Box, Sphere, Capsule, Mesh };

struct Body {
    BodyId id = kNoBody;
    std::uint64_t serial = 0;  // order of addition, for a stable order of contact changes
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

    // Sizes at the built scale, and the world-space form at the current pose.
    Solid solid = Solid::Box;
    Vec3 half{0.0f};       // box
    float radius = 0;      // sphere, capsule
    float halfCore = 0;    // capsule: half the distance between the cap centres
    geometry::Box box;
    geometry::Sphere sphere;
    geometry::Capsule capsule;
    Vec3 origin{0.0f};     // mesh: where its local origin is
    glm::mat3 basis{1.0f};
};

Body* BodyOf(const void* collisionObject) {
    return static_cast<Body*>(static_cast<const btCollisionObject*>(collisionObject)->getUserPointer());
}
Body* BodyOfLeaf(const btDbvtNode* leaf) {
    return BodyOf(static_cast<const btBroadphaseProxy*>(leaf->data)->m_clientObject);
}

// A ray prepared for box tests against the tree's volumes.
struct RaySlab {
    Vec3 origin, dir, inv;
    bool parallel[3];

    RaySlab(Vec3 o, Vec3 d) : origin(o), dir(d) {
        for (int i = 0; i < 3; ++i) {
            parallel[i] = std::abs(d[i]) < 1e-12f;
            inv[i] = parallel[i] ? 0.0f : 1.0f / d[i];
        }
    }
    // Entry and exit distance of the ray in a volume, within [0, tMax].
    bool Cross(const btDbvtVolume& v, float tMax, float& tEnter, float& tExit) const {
        float t0 = 0, t1 = tMax;
        const btVector3& lo = v.Mins();
        const btVector3& hi = v.Maxs();
        for (int i = 0; i < 3; ++i) {
            if (parallel[i]) {
                if (origin[i] < lo[i] || origin[i] > hi[i]) return false;
                continue;
            }
            float a = (lo[i] - origin[i]) * inv[i], b = (hi[i] - origin[i]) * inv[i];
            if (a > b) std::swap(a, b);
            t0 = std::max(t0, a);
            t1 = std::min(t1, b);
            if (t0 > t1) return false;
        }
        tEnter = t0;
        tExit = t1;
        return true;
    }
};

struct MeshRayCallback : btTriangleRaycastCallback {
    btScalar best = 1;
    btVector3 normal{0, 0, 0};
    MeshRayCallback(const btVector3& from, const btVector3& to, btScalar limit)
        : btTriangleRaycastCallback(from, to, kF_FilterBackfaces), best(limit) {
        m_hitFraction = limit;
    }
    btScalar reportHit(const btVector3& n, btScalar fraction, int, int) override {
        if (fraction < best) {
            best = fraction;
            normal = n;
        }
        return fraction;
    }
};

// Whether a primitive touches any triangle of a mesh that the mesh's tree offers near it.
struct MeshTouch : btTriangleCallback {
    const Body& mesh;
    const Body& other;
    bool touching = false;
    MeshTouch(const Body& m, const Body& o) : mesh(m), other(o) {}
    Vec3 World(const btVector3& v) const { return mesh.origin + mesh.basis * (mesh.pose.scale * FromBt(v)); }
    void processTriangle(btVector3* corners, int, int) override {
        if (touching) return;
        geometry::Triangle t{World(corners[0]), World(corners[1]), World(corners[2])};
        switch (other.solid) {
        case Solid::Box: touching = geometry::Overlap(other.box, t); break;
        case Solid::Sphere: touching = geometry::Overlap(other.sphere, t); break;
        case Solid::Capsule: touching = geometry::Overlap(other.capsule, t); break;
        case Solid::Mesh: break;
        }
    }
};

}  // namespace

struct CollisionWorld::Impl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btNullPairCache noPairs;  // we ask for overlaps ourselves; Bullet need not keep pairs
    btDbvtBroadphase broadphase{&noPairs};
    btCollisionWorld world{&dispatcher, &broadphase, &config};

    // Id and pose side by side, so that handing over hundreds of unchanged poses a frame stays
    // within a few cache lines.
    struct Slot {
        BodyId id = kNoBody;
        BodyPose pose;
        std::unique_ptr<Body> body;
    };
    std::vector<Slot> slots;
    std::vector<std::uint32_t> generations;
    std::vector<std::uint32_t> freeSlots;
    std::size_t count = 0;
    std::uint64_t nextSerial = 1;

    std::unordered_map<const TriangleMesh*, std::unique_ptr<MeshEntry>> meshes;
    std::unordered_set<std::uint64_t> contacts;
    std::vector<BodyId> dirty;
    std::size_t addedSinceTidy = 0;

    // Scratch, kept to save allocations.
    mutable std::vector<std::pair<const btDbvtNode*, float>> rayStack;
    std::vector<const btDbvtNode*> boxStack;
    std::unordered_set<std::uint64_t> decided;
    std::vector<Body*> found;

    Impl() { broadphase.m_deferedcollide = true; }

    Body* Find(BodyId id) const {
        std::uint32_t slot = (id & kSlotMask);
        if (slot == 0 || slot > slots.size()) return nullptr;
        const Slot& s = slots[slot - 1];
        return s.id == id ? s.body.get() : nullptr;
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

    // The shape at the body's scale, and its sizes for the exact tests; null when the scale
    // collapses it.
    std::unique_ptr<btCollisionShape> BuildShape(Body& b) {
        const ShapeDef& s = b.shapeDef;
        Vec3 scale = glm::abs(b.pose.scale);
        if (!Finite(scale) || scale.x <= 0 || scale.y <= 0 || scale.z <= 0) return nullptr;
        switch (s.kind) {
        case ShapeKind::Box:
            b.solid = Solid::Box;
            b.half = s.size * 0.5f * scale;
            return std::make_unique<btBoxShape>(ToBt(b.half));
        case ShapeKind::Sphere:
            b.solid = Solid::Sphere;
            b.radius = s.radius * std::max({scale.x, scale.y, scale.z});
            return std::make_unique<btSphereShape>(b.radius);
        case ShapeKind::Capsule: {
            int axis = s.direction;
            float across = 0;
            for (int i = 0; i < 3; ++i)
                if (i != axis) across = std::max(across, scale[i]);
            b.radius = s.radius * across;
            float core = s.height * scale[axis] - 2 * b.radius;  // between the cap centres
            if (core <= 0) {
                b.solid = Solid::Sphere;
                return std::make_unique<btSphereShape>(b.radius);
            }
            b.solid = Solid::Capsule;
            b.halfCore = core / 2;
            if (axis == 0) return std::make_unique<btCapsuleShapeX>(b.radius, core);
            if (axis == 2) return std::make_unique<btCapsuleShapeZ>(b.radius, core);
            return std::make_unique<btCapsuleShape>(b.radius, core);
        }
        case ShapeKind::Mesh:
            b.solid = Solid::Mesh;
            return std::make_unique<btScaledBvhTriangleMeshShape>(b.mesh->shape.get(), ToBt(b.pose.scale));
        }
        return nullptr;
    }

    void PlaceObject(Body& b) {
        const BodyPose& p = b.pose;
        Quat rotation = glm::normalize(p.rotation);
        b.origin = p.position + rotation * (p.scale * b.shapeDef.center);
        b.basis = glm::mat3_cast(rotation);
        btTransform t;
        t.setRotation(ToBt(rotation));
        t.setOrigin(ToBt(b.origin));
        b.object.setWorldTransform(t);
        b.box = {b.origin, b.basis, b.half};
        b.sphere = {b.origin, b.radius};
        Vec3 axis = b.basis[b.shapeDef.direction] * b.halfCore;
        b.capsule = {b.origin - axis, b.origin + axis, b.radius};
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

    // A tree grown one insertion at a time is lopsided; after a level's worth of new bodies,
    // rebuild it top-down, which roughly halves the nodes a ray visits.
    void Tidy() {
        if (addedSinceTidy < 32 || addedSinceTidy * 4 < count) return;
        for (btDbvt& set : broadphase.m_sets) set.optimizeTopDown();
        addedSinceTidy = 0;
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

    // --- Ray casts ---

    // The ray's entry into one body, if it has one nearer than maxDistance.
    bool RayEntry(const Body& b, const RaySlab& ray, float maxDistance, float leafExit, BodyHit& hit) const {
        geometry::Ray r{ray.origin, ray.dir};
        geometry::RayEntry e;
        bool met = false;
        switch (b.solid) {
        case Solid::Box: met = geometry::Intersect(r, b.box, maxDistance, e); break;
        case Solid::Sphere: met = geometry::Intersect(r, b.sphere, maxDistance, e); break;
        case Solid::Capsule: met = geometry::Intersect(r, b.capsule, maxDistance, e); break;
        case Solid::Mesh: {
            // Cast in the mesh's own unscaled space, where its search tree lives; the ray's
            // parameter is the same in both spaces.
            float length = std::min(maxDistance, leafExit) + 0.01f;
            glm::mat3 toLocal = glm::transpose(b.basis);
            Vec3 invScale = 1.0f / b.pose.scale;
            Vec3 from = invScale * (toLocal * (ray.origin - b.origin));
            Vec3 to = invScale * (toLocal * (ray.origin + ray.dir * length - b.origin));
            MeshRayCallback cb(ToBt(from), ToBt(to), 1);
            b.mesh->shape->performRaycast(&cb, ToBt(from), ToBt(to));
            float t = cb.best * length;
            if (cb.best >= 1 || t > maxDistance) break;
            Vec3 n = Normalized(b.basis * (FromBt(cb.normal) * invScale));
            if (glm::dot(n, ray.dir) > 0) n = -n;
            e = {t, n};
            met = n != Vec3(0.0f);
            break;
        }
        }
        if (!met) return false;
        hit = {b.id, b.def.user, ray.origin + ray.dir * e.distance, e.normal, e.distance};
        return true;
    }

    // Walks the tree nearest volume first, so that once a hit is found, everything behind it is
    // skipped. With `all`, every hit within maxDistance is kept.
    void Cast(const RaySlab& ray, float maxDistance, std::uint32_t mask, bool all,
              std::vector<BodyHit>& hits) const {
        float best = maxDistance;
        rayStack.clear();
        for (const btDbvt& set : broadphase.m_sets) {
            float t0 = 0, t1 = 0;
            if (set.m_root && ray.Cross(set.m_root->volume, best, t0, t1)) rayStack.push_back({set.m_root, t0});
        }
        while (!rayStack.empty()) {
            auto [node, enter] = rayStack.back();
            rayStack.pop_back();
            if (enter > best) continue;
            if (node->isleaf()) {
                const Body* b = BodyOfLeaf(node);
                float t0 = 0, t1 = 0;
                if (!b || !(mask >> b->def.layer & 1u) || !ray.Cross(node->volume, best, t0, t1)) continue;
                BodyHit hit;
                if (!RayEntry(*b, ray, best, t1, hit)) continue;
                if (all) {
                    hits.push_back(hit);
                } else {
                    hits.assign(1, hit);
                    best = hit.distance;
                }
                continue;
            }
            float e0 = 0, e1 = 0, x = 0;
            bool h0 = ray.Cross(node->childs[0]->volume, best, e0, x);
            bool h1 = ray.Cross(node->childs[1]->volume, best, e1, x);
            if (h0 && h1) {
                bool firstNear = e0 <= e1;
                rayStack.push_back({node->childs[firstNear ? 1 : 0], firstNear ? e1 : e0});
                rayStack.push_back({node->childs[firstNear ? 0 : 1], firstNear ? e0 : e1});
            } else if (h0) {
                rayStack.push_back({node->childs[0], e0});
            } else if (h1) {
                rayStack.push_back({node->childs[1], e1});
            }
        }
    }

    // --- Overlaps ---

    bool Overlaps(Body& a, Body& b) {
        Body* x = &a;
        Body* y = &b;
        if (x->solid > y->solid) std::swap(x, y);  // Box < Sphere < Capsule < Mesh
        switch (y->solid) {
        case Solid::Mesh: {
            if (x->solid == Solid::Mesh) return false;
            // The primitive's bounds in the mesh's unscaled space, where its tree lives.
            btVector3 lo, hi;
            x->shape->getAabb(x->object.getWorldTransform(), lo, hi);
            glm::mat3 toLocal = glm::transpose(y->basis);
            Vec3 invScale = 1.0f / y->pose.scale;
            Vec3 localLo(INFINITY), localHi(-INFINITY);
            for (int corner = 0; corner < 8; ++corner) {
                Vec3 c(corner & 1 ? hi.x() : lo.x(), corner & 2 ? hi.y() : lo.y(), corner & 4 ? hi.z() : lo.z());
                Vec3 l = invScale * (toLocal * (c - y->origin));
                localLo = glm::min(localLo, l);
                localHi = glm::max(localHi, l);
            }
            MeshTouch touch(*y, *x);
            y->mesh->shape->processAllTriangles(&touch, ToBt(localLo), ToBt(localHi));
            return touch.touching;
        }
        case Solid::Capsule:
            if (x->solid == Solid::Box) return geometry::Overlap(y->capsule, x->box);
            if (x->solid == Solid::Sphere) return geometry::Overlap(x->sphere, y->capsule);
            return geometry::Overlap(x->capsule, y->capsule);
        case Solid::Sphere:
            if (x->solid == Solid::Box) return geometry::Overlap(y->sphere, x->box);
            return geometry::Overlap(x->sphere, y->sphere);
        case Solid::Box:
            return geometry::Overlap(x->box, y->box);
        }
        return false;
    }

    // Every body that overlaps b and may make a pair with it.
    void FindOverlaps(Body& b, std::vector<Body*>& out) {
        btVector3 lo, hi;
        b.shape->getAabb(b.object.getWorldTransform(), lo, hi);
        btDbvtVolume query = btDbvtVolume::FromMM(lo, hi);
        for (const btDbvt& set : broadphase.m_sets) {
            if (!set.m_root) continue;
            boxStack.assign(1, set.m_root);
            while (!boxStack.empty()) {
                const btDbvtNode* node = boxStack.back();
                boxStack.pop_back();
                if (!Intersect(node->volume, query)) continue;
                if (node->isinternal()) {
                    boxStack.push_back(node->childs[0]);
                    boxStack.push_back(node->childs[1]);
                    continue;
                }
                Body* other = BodyOfLeaf(node);
                if (!other || other == &b || !(b.def.trigger || other->def.trigger)) continue;
                if (Overlaps(b, *other)) out.push_back(other);
            }
        }
    }
};

CollisionWorld::CollisionWorld() : impl_(std::make_unique<Impl>()) {}

CollisionWorld::~CollisionWorld() {
    for (auto& s : impl_->slots)
        if (s.body && s.body->inWorld) impl_->world.removeCollisionObject(&s.body->object);
}

BodyId CollisionWorld::Add(const ShapeDef& shape, const BodyPose& pose, const BodyDef& def) {
    if (!ShapeIsValid(shape) || def.layer < 0 || def.layer >= kLayerCount) return kNoBody;
    if (!Finite(pose.position) || !Finite(pose.scale)) return kNoBody;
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
    b.serial = w.nextSerial++;
    b.shapeDef = shape;
    b.pose = pose;
    b.def = def;
    b.object.setUserPointer(&b);
    b.object.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    if (shape.kind == ShapeKind::Mesh) b.mesh = w.AcquireMesh(shape.mesh);
    w.slots[slot] = {b.id, pose, std::move(body)};
    ++w.count;
    ++w.addedSinceTidy;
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
    w.slots[slot] = {};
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
    std::uint32_t slot = (id & kSlotMask) - 1;
    if (slot >= w.slots.size() || w.slots[slot].id != id || w.slots[slot].pose == pose) return;
    if (!Finite(pose.position) || !Finite(pose.scale)) return;
    Body* b = w.slots[slot].body.get();
    w.slots[slot].pose = pose;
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

std::optional<BodyHit> CollisionWorld::CastRay(Vec3 origin, Vec3 direction, float maxDistance,
                                              std::optional<std::uint32_t> layerMask) const {
    Vec3 dir = Normalized(direction);
    if (dir == Vec3(0.0f) || !Finite(dir) || !Finite(origin) || !(maxDistance > 0)) return std::nullopt;
    std::vector<BodyHit> hits;
    impl_->Cast(RaySlab(origin, dir), maxDistance, layerMask.value_or(DefaultRayMask()), false, hits);
    if (hits.empty()) return std::nullopt;
    return hits.front();
}

std::vector<BodyHit> CollisionWorld::CastRayAll(Vec3 origin, Vec3 direction, float maxDistance,
                                               std::optional<std::uint32_t> layerMask) const {
    std::vector<BodyHit> hits;
    Vec3 dir = Normalized(direction);
    if (dir == Vec3(0.0f) || !Finite(dir) || !Finite(origin) || !(maxDistance > 0)) return hits;
    impl_->Cast(RaySlab(origin, dir), maxDistance, layerMask.value_or(DefaultRayMask()), true, hits);
    std::sort(hits.begin(), hits.end(), [](const BodyHit& a, const BodyHit& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.body < b.body;
    });
    return hits;
}

void CollisionWorld::UpdateContacts(std::vector<ContactChange>& changes) {
    Impl& w = *impl_;
    w.Tidy();
    std::vector<BodyId> dirty;
    dirty.swap(w.dirty);
    std::sort(dirty.begin(), dirty.end());

    struct Change {
        std::uint64_t first, second;
        ContactChange change;
    };
    std::vector<Change> begins, ends;
    w.decided.clear();
    auto change = [&](const Body& x, const Body& y, bool begin) {
        const Body& lo = x.serial < y.serial ? x : y;
        const Body& hi = x.serial < y.serial ? y : x;
        (begin ? begins : ends).push_back({lo.serial, hi.serial, {lo.id, hi.id, lo.def.user, hi.def.user, begin}});
    };

    for (BodyId id : dirty) {
        Body* b = w.Find(id);
        if (!b) continue;
        b->dirty = false;
        std::vector<Body*>& found = w.found;
        found.clear();
        if (b->inWorld) w.FindOverlaps(*b, found);  // else collapsed by a zero scale or disabled
        for (Body* other : found) {
            std::uint64_t key = PairKey(id, other->id);
            if (!w.decided.insert(key).second) continue;
            if (w.contacts.insert(key).second) {
                b->partners.push_back(other->id);
                other->partners.push_back(id);
                change(*b, *other, true);
            }
        }
        for (std::size_t i = 0; i < b->partners.size();) {
            Body* other = w.Find(b->partners[i]);
            std::uint64_t key = PairKey(id, b->partners[i]);
            if (other && (!w.decided.insert(key).second ||
                          std::find(found.begin(), found.end(), other) != found.end())) {
                ++i;
                continue;
            }
            if (other) {
                if (b->def.trigger || other->def.trigger) change(*b, *other, false);  // separated
                std::erase(other->partners, id);
            }
            w.contacts.erase(key);
            b->partners.erase(b->partners.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    auto byPair = [](const Change& x, const Change& y) {
        return x.first != y.first ? x.first < y.first : x.second < y.second;
    };
    std::sort(ends.begin(), ends.end(), byPair);
    std::sort(begins.begin(), begins.end(), byPair);
    for (const Change& c : ends) changes.push_back(c.change);
    for (const Change& c : begins) changes.push_back(c.change);
}

bool CollisionWorld::InContact(BodyId a, BodyId b) const {
    return impl_->contacts.count(PairKey(a, b)) != 0;
}

std::size_t CollisionWorld::ContactCount() const { return impl_->contacts.size(); }

}  // namespace lootline
