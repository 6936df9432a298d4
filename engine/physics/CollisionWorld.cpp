#include "engine/physics/CollisionWorld.h"

#include "engine/core/Check.h"
#include "engine/physics/AabbTree.h"
#include "engine/physics/Geometry.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace lootline {
namespace {

// At most about a million bodies at once.
constexpr std::uint32_t kMaxSlots = (1u << 20) - 1;

// A pair of live bodies by their slots: a removed body's contacts are forgotten with it, so a
// slot stands for one body while a contact lasts.
std::uint64_t PairKey(BodyId a, BodyId b) {
    std::uint32_t x = a.slot, y = b.slot;
    if (x > y) std::swap(x, y);
    return (std::uint64_t{x} << 32) | y;
}

std::uint32_t NextWorldNumber() {
    static std::atomic<std::uint32_t> next{1};
    std::uint32_t n = next.fetch_add(1);
    return n != 0 ? n : next.fetch_add(1);  // 0 is the number of no world
}

// SetPose compares poses bytewise, so there must be no padding in them.
static_assert(sizeof(BodyPose) == 10 * sizeof(float));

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

// A mesh's search tree, built once and shared by every body that uses the mesh.
struct MeshEntry {
    std::shared_ptr<const TriangleMesh> mesh;
    TriangleTree tree;
    int users = 0;
    explicit MeshEntry(std::shared_ptr<const TriangleMesh> m)
        : mesh(std::move(m)), tree(mesh->vertices, mesh->indices) {}
};

// What the body is in world space, kept up to date with its pose for the exact tests.
enum class Solid : std::uint8_t { Box, Sphere, Capsule, Mesh };

// Leaves are inserted with their bounds grown by this much (world units), so that rounding in
// the bounds never loses a touching pair or a grazing ray to the exact tests.
constexpr float kBoundsSlack = 1e-3f;

struct Body {
    BodyId id = kNoBody;
    std::uint64_t serial = 0;  // order of addition, for a stable order of contact changes
    ShapeDef shapeDef;
    BodyPose pose;
    BodyDef def;
    MeshEntry* mesh = nullptr;
    Vec3 builtScale{0.0f};
    bool built = false;    // false while collapsed by a zero scale
    std::int32_t leaf = AabbTree::kNull;  // in the tree: built and enabled
    bool dirty = false;
    std::vector<BodyId> partners;  // bodies it is in contact with

    bool InWorld() const { return leaf != AabbTree::kNull; }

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
    Aabb bounds;           // world-space bounds at the current pose
};

// Bounds of the box centre +- axes * half, for any rotation in `axes`.
Aabb BoundsOf(Vec3 centre, const glm::mat3& axes, Vec3 half) {
    Vec3 reach(0.0f);
    for (int c = 0; c < 3; ++c) reach += glm::abs(axes[c]) * half[c];
    return {centre - reach, centre + reach};
}

// A ray in a mesh body's own unscaled space, where its tree lives; the ray's parameter is the
// same in both spaces, so distances carry over.
RaySlabs ToMeshSpace(const Body& b, const RaySlabs& ray) {
    glm::mat3 toLocal = glm::transpose(b.basis);
    Vec3 invScale = 1.0f / b.pose.scale;
    return {invScale * (toLocal * (ray.origin - b.origin)), invScale * (toLocal * ray.direction)};
}

}  // namespace

struct CollisionWorld::Impl {
    explicit Impl(std::uint32_t worldNumber) : number(worldNumber) {}

    AabbTree tree;
    const std::uint32_t number;  // the world's, carried by every handle it makes

    // Generation and pose side by side, so that handing over hundreds of unchanged poses a frame
    // stays within a few cache lines.
    struct Slot {
        // Of the body in it; counted on when the body is removed, so that no handle ever given
        // out matches a free slot.
        std::uint32_t generation = 1;
        BodyPose pose;
        std::unique_ptr<Body> body;  // null while the slot is free
    };
    std::vector<Slot> slots;
    std::vector<std::uint32_t> freeSlots;
    std::size_t count = 0;
    std::uint64_t nextSerial = 1;

    std::unordered_map<const TriangleMesh*, std::unique_ptr<MeshEntry>> meshes;
    std::unordered_set<std::uint64_t> contacts;
    std::vector<BodyId> dirty;
    std::size_t addedSinceTidy = 0;

    // Scratch, kept to save allocations.
    std::unordered_set<std::uint64_t> decided;
    std::vector<Body*> found;

    // The slot of a body of this world, or null for none and for a handle that finds nothing.
    Slot* Lookup(BodyId id) {
        const std::uint32_t i = id.slot - 1;  // none wraps past the end
        if (i >= slots.size()) return nullptr;
        Slot& s = slots[i];
        return s.generation == id.generation && id.world == number ? &s : nullptr;
    }
    const Slot* Lookup(BodyId id) const { return const_cast<Impl*>(this)->Lookup(id); }
    Body* Find(BodyId id) const {
        const Slot* s = Lookup(id);
        return s ? s->body.get() : nullptr;
    }
    // The same for a handle handed in by the caller: one that is not none must find its body.
    Slot* Resolve(BodyId id) {
        Slot* s = Lookup(id);
        if (!s) [[unlikely]]
            FoundNothing(id);
        return s;
    }
    [[gnu::noinline]] static void FoundNothing(BodyId id) {
        (void)LOOTLINE_CHECK(id.IsNone(), "a body id of another world, or of a body removed from this one");
    }
    Body* Use(BodyId id) {
        Slot* s = Resolve(id);
        return s ? s->body.get() : nullptr;
    }
    // The body of a tree leaf (leaves carry their slot).
    Body* OfLeaf(std::uint32_t slot) const { return slots[slot].body.get(); }

    MeshEntry* AcquireMesh(const std::shared_ptr<const TriangleMesh>& mesh) {
        auto& entry = meshes[mesh.get()];
        if (!entry) entry = std::make_unique<MeshEntry>(mesh);
        ++entry->users;
        return entry.get();
    }
    void ReleaseMesh(MeshEntry*& entry) {
        if (!entry) return;
        if (--entry->users == 0) meshes.erase(entry->mesh.get());
        entry = nullptr;
    }

    // Sizes for the exact tests at the body's scale; false when the scale collapses the shape.
    bool BuildShape(Body& b) {
        const ShapeDef& s = b.shapeDef;
        Vec3 scale = glm::abs(b.pose.scale);
        if (!Finite(scale) || scale.x <= 0 || scale.y <= 0 || scale.z <= 0) return false;
        switch (s.kind) {
        case ShapeKind::Box:
            b.solid = Solid::Box;
            b.half = s.size * 0.5f * scale;
            return true;
        case ShapeKind::Sphere:
            b.solid = Solid::Sphere;
            b.radius = s.radius * std::max({scale.x, scale.y, scale.z});
            return true;
        case ShapeKind::Capsule: {
            int axis = s.direction;
            float across = 0;
            for (int i = 0; i < 3; ++i)
                if (i != axis) across = std::max(across, scale[i]);
            b.radius = s.radius * across;
            float core = s.height * scale[axis] - 2 * b.radius;  // between the cap centres
            if (core <= 0) {
                b.solid = Solid::Sphere;
                return true;
            }
            b.solid = Solid::Capsule;
            b.halfCore = core / 2;
            return true;
        }
        case ShapeKind::Mesh:
            b.solid = Solid::Mesh;
            return true;
        }
        return false;
    }

    void PlaceObject(Body& b) {
        const BodyPose& p = b.pose;
        Quat rotation = glm::normalize(p.rotation);
        b.origin = p.position + rotation * (p.scale * b.shapeDef.center);
        b.basis = glm::mat3_cast(rotation);
        b.box = {b.origin, b.basis, b.half};
        b.sphere = {b.origin, b.radius};
        Vec3 axis = b.basis[b.shapeDef.direction] * b.halfCore;
        b.capsule = {b.origin - axis, b.origin + axis, b.radius};
        switch (b.solid) {
        case Solid::Box: b.bounds = BoundsOf(b.origin, b.basis, b.half); break;
        case Solid::Sphere: b.bounds = {b.origin - Vec3(b.radius), b.origin + Vec3(b.radius)}; break;
        case Solid::Capsule:
            b.bounds = {glm::min(b.capsule.a, b.capsule.b) - Vec3(b.radius),
                        glm::max(b.capsule.a, b.capsule.b) + Vec3(b.radius)};
            break;
        case Solid::Mesh: {
            Aabb local = b.mesh->tree.Bounds();
            Vec3 centre = b.origin + b.basis * (p.scale * local.Center());
            b.bounds = BoundsOf(centre, b.basis, glm::abs(p.scale * (local.hi - local.lo)) * 0.5f);
            break;
        }
        }
    }

    // Contacts stay: the next contact update decides whether the pair still overlaps.
    void LeaveWorld(Body& b) {
        if (!b.InWorld()) return;
        tree.Remove(b.leaf);
        b.leaf = AabbTree::kNull;
    }
    void JoinWorld(Body& b) {
        if (b.InWorld() || !b.def.enabled || !b.built) return;
        b.leaf = tree.Insert(b.bounds.Grown(kBoundsSlack), b.id.slot - 1);
    }

    // Rebuilds the shape for the current definition and scale and puts the body in or out of the
    // world as its flags say.
    void Rebuild(Body& b) {
        LeaveWorld(b);
        b.built = BuildShape(b);
        b.builtScale = b.pose.scale;
        PlaceObject(b);
        JoinWorld(b);
        MarkDirty(b);
    }

    // A tree grown one insertion at a time is lopsided; after a level's worth of new bodies,
    // rebuild it top-down, which roughly halves the nodes a ray visits.
    void Tidy() {
        if (addedSinceTidy < 32 || addedSinceTidy * 4 < count) return;
        tree.Rebuild();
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

    // The ray's entry into one body, if it has one no farther than maxDistance.
    bool RayEntry(const Body& b, const RaySlabs& ray, float maxDistance, BodyHit& hit) const {
        geometry::Ray r{ray.origin, ray.direction};
        geometry::RayEntry e;
        bool met = false;
        switch (b.solid) {
        case Solid::Box: met = geometry::Intersect(r, b.box, maxDistance, e); break;
        case Solid::Sphere: met = geometry::Intersect(r, b.sphere, maxDistance, e); break;
        case Solid::Capsule: met = geometry::Intersect(r, b.capsule, maxDistance, e); break;
        case Solid::Mesh: {
            float t = 0;
            Vec3 localNormal(0.0f);
            if (!b.mesh->tree.CastRay(ToMeshSpace(b, ray), maxDistance, t, localNormal)) break;
            // Normals take the inverse scale (a stretched slope leans less).
            Vec3 n = Normalized(b.basis * (localNormal / b.pose.scale));
            if (glm::dot(n, ray.direction) > 0) n = -n;
            e = {t, n};
            met = n != Vec3(0.0f);
            break;
        }
        }
        if (!met) return false;
        hit = {b.id, b.def.user, ray.origin + ray.direction * e.distance, e.normal, e.distance};
        return true;
    }

    // Walks the tree nearest volume first, so that once a hit is found, everything behind it is
    // skipped. With `all`, every hit within maxDistance is kept.
    void Cast(const RaySlabs& ray, float maxDistance, std::uint32_t mask, bool all,
              std::vector<BodyHit>& hits) const {
        tree.CastRay(ray, maxDistance, [&](std::uint32_t slot, float) {
            const Body* b = OfLeaf(slot);
            BodyHit hit;
            if (!(mask >> b->def.layer & 1u) || !RayEntry(*b, ray, maxDistance, hit)) return maxDistance;
            if (all) {
                hits.push_back(hit);
            } else {
                hits.assign(1, hit);
                maxDistance = hit.distance;
            }
            return maxDistance;
        });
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
            glm::mat3 toLocal = glm::transpose(y->basis);
            Vec3 invScale = 1.0f / y->pose.scale;
            Aabb world = x->bounds.Grown(kBoundsSlack);
            Aabb local{Vec3(INFINITY), Vec3(-INFINITY)};
            for (int corner = 0; corner < 8; ++corner) {
                Vec3 c(corner & 1 ? world.hi.x : world.lo.x, corner & 2 ? world.hi.y : world.lo.y,
                       corner & 4 ? world.hi.z : world.lo.z);
                Vec3 l = invScale * (toLocal * (c - y->origin));
                local.lo = glm::min(local.lo, l);
                local.hi = glm::max(local.hi, l);
            }
            const Body& mesh = *y;
            const Body& other = *x;
            auto toWorld = [&](Vec3 v) { return mesh.origin + mesh.basis * (mesh.pose.scale * v); };
            bool touching = false;
            mesh.mesh->tree.Query(local, [&](const geometry::Triangle& lt) {
                geometry::Triangle t{toWorld(lt.a), toWorld(lt.b), toWorld(lt.c)};
                switch (other.solid) {
                case Solid::Box: touching = geometry::Overlap(other.box, t); break;
                case Solid::Sphere: touching = geometry::Overlap(other.sphere, t); break;
                case Solid::Capsule: touching = geometry::Overlap(other.capsule, t); break;
                case Solid::Mesh: break;
                }
                return !touching;
            });
            return touching;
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
        tree.Query(b.bounds.Grown(kBoundsSlack), [&](std::uint32_t slot) {
            Body* other = OfLeaf(slot);
            if (other == &b || !(b.def.trigger || other->def.trigger)) return true;
            if (Overlaps(b, *other)) out.push_back(other);
            return true;
        });
    }
};

CollisionWorld::CollisionWorld() : number_(NextWorldNumber()) { impl_ = std::make_unique<Impl>(number_); }

CollisionWorld::~CollisionWorld() = default;

BodyId CollisionWorld::Add(const ShapeDef& shape, const BodyPose& pose, const BodyDef& def) {
    if (!ShapeIsValid(shape) || def.layer < 0 || def.layer >= kLayerCount) return kNoBody;
    if (!Finite(pose.position) || !Finite(pose.scale)) return kNoBody;
    Impl& w = *impl_;
    std::uint32_t slot;
    if (!w.freeSlots.empty()) {
        slot = w.freeSlots.back();
        w.freeSlots.pop_back();
    } else {
        if (w.slots.size() >= kMaxSlots) return kNoBody;
        slot = static_cast<std::uint32_t>(w.slots.size());
        w.slots.emplace_back();
    }
    Impl::Slot& s = w.slots[slot];
    auto body = std::make_unique<Body>();
    Body& b = *body;
    b.id = {slot + 1, s.generation, w.number};
    b.serial = w.nextSerial++;
    b.shapeDef = shape;
    b.pose = pose;
    b.def = def;
    if (shape.kind == ShapeKind::Mesh) b.mesh = w.AcquireMesh(shape.mesh);
    s.pose = pose;
    s.body = std::move(body);
    ++w.count;
    ++w.addedSinceTidy;
    w.Rebuild(b);
    return b.id;
}

void CollisionWorld::Remove(BodyId id) {
    Impl& w = *impl_;
    Impl::Slot* s = w.Resolve(id);
    Body* b = s ? s->body.get() : nullptr;  // null only for a handle made up by hand
    if (!b) return;
    w.LeaveWorld(*b);
    w.ForgetContacts(*b);
    w.ReleaseMesh(b->mesh);
    s->body.reset();
    s->pose = {};
    if (++s->generation == 0) s->generation = 1;  // the removed body's handles find nothing now
    w.freeSlots.push_back(id.slot - 1);
    --w.count;
}

bool CollisionWorld::Contains(BodyId id) const { return impl_->Find(id) != nullptr; }
std::size_t CollisionWorld::Count() const { return impl_->count; }

bool CollisionWorld::SetShape(BodyId id, const ShapeDef& shape) {
    Impl& w = *impl_;
    Body* b = w.Use(id);
    if (!b || !ShapeIsValid(shape)) return false;
    MeshEntry* old = b->mesh;
    b->mesh = shape.kind == ShapeKind::Mesh ? w.AcquireMesh(shape.mesh) : nullptr;
    w.LeaveWorld(*b);
    w.ReleaseMesh(old);
    b->shapeDef = shape;
    w.Rebuild(*b);
    return true;
}

void CollisionWorld::SetPose(BodyId id, const BodyPose& pose) {
    Impl& w = *impl_;
    Impl::Slot* s = w.Resolve(id);
    // Bitwise: most bodies hand over the very pose they had, and ten float compares with their
    // branches cost more than one block compare (a -0 for a 0 merely places the body again).
    if (!s || std::memcmp(&s->pose, &pose, sizeof(BodyPose)) == 0) return;
    Body* b = s->body.get();
    if (!b || !Finite(pose.position) || !Finite(pose.scale)) return;
    s->pose = pose;
    b->pose = pose;
    if (pose.scale != b->builtScale) {
        w.Rebuild(*b);
        return;
    }
    w.PlaceObject(*b);
    if (b->InWorld()) w.tree.Move(b->leaf, b->bounds.Grown(kBoundsSlack));
    w.MarkDirty(*b);
}

void CollisionWorld::SetLayer(BodyId id, int layer) {
    if (Body* b = impl_->Use(id); b && layer >= 0 && layer < kLayerCount) b->def.layer = layer;
}

void CollisionWorld::SetTrigger(BodyId id, bool trigger) {
    Body* b = impl_->Use(id);
    if (!b || b->def.trigger == trigger) return;
    b->def.trigger = trigger;
    impl_->MarkDirty(*b);
}

void CollisionWorld::SetEnabled(BodyId id, bool enabled) {
    Impl& w = *impl_;
    Body* b = w.Use(id);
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
    impl_->Cast(RaySlabs(origin, dir), maxDistance, layerMask.value_or(DefaultRayMask()), false, hits);
    if (hits.empty()) return std::nullopt;
    return hits.front();
}

std::vector<BodyHit> CollisionWorld::CastRayAll(Vec3 origin, Vec3 direction, float maxDistance,
                                               std::optional<std::uint32_t> layerMask) const {
    std::vector<BodyHit> hits;
    Vec3 dir = Normalized(direction);
    if (dir == Vec3(0.0f) || !Finite(dir) || !Finite(origin) || !(maxDistance > 0)) return hits;
    impl_->Cast(RaySlabs(origin, dir), maxDistance, layerMask.value_or(DefaultRayMask()), true, hits);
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
        if (b->InWorld()) w.FindOverlaps(*b, found);  // else collapsed by a zero scale or disabled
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
    const Impl& w = *impl_;
    if (!w.Lookup(a) || !w.Lookup(b)) return false;
    return w.contacts.count(PairKey(a, b)) != 0;
}

std::size_t CollisionWorld::ContactCount() const { return impl_->contacts.size(); }

}  // namespace lootline
