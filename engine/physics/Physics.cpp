/*
 * Mirrors the scene's colliders into a collision world and turns the world's answers back into
 * colliders. A registered collider holds a slot in the entries; the slot and its generation,
 * packed into one 64-bit user value, travel with the body and lead contacts and ray hits back
 * through ColliderOf. Sync compares an entry with its object and passes on just the differences.
 * Step syncs before it works out contacts, and a ray cast syncs first when the current frame has
 * had no sync yet.
 */
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cstring>

namespace lootline {
namespace {

BodyPose PoseOf(const Transform& t) { return {t.Position(), t.Rotation(), t.LossyScale()}; }

// An index outside the layer range counts as layer 0, so the world is given layers in range only.
int LayerOf(const SceneObject& o) {
    int layer = o.LayerIndex();
    return layer >= 0 && layer < kLayerCount ? layer : 0;
}

// Whether a collider still takes part: registered (enabled, object active) and not on its way out.
bool TakesPart(const Collider& c) { return c.Alive() && !c.Owner().DestroyPending() && c.Owner().ActiveInHierarchy(); }

}  // namespace

Physics::Physics(Scene& scene) : scene_(scene) { SetSkippedByDefault(kIgnoreRaysLayer); }

Physics::~Physics() {
    // Colliders still registered get slot -1, so none keeps an index into entries that end here.
    for (Entry& e : entries_)
        if (e.collider) e.collider->slot_ = -1;
}

std::uint32_t Physics::MaskOf(std::initializer_list<std::string_view> layerNames) {
    std::uint32_t mask = 0;
    for (std::string_view name : layerNames) {
        int i = Layers::IndexOf(std::string(name));
        // Layers 1 and 3 give 0b1010. An index out of range adds no bit, which also keeps the
        // shift within the mask.
        if (i >= 0 && i < kLayerCount) mask |= 1u << i;
    }
    return mask;
}

void Physics::SetSkippedByDefault(const std::string& layerName, bool skipped) {
    std::uint32_t bit = MaskOf({layerName});
    // The default mask holds the layers rays do see, so its complement is the skipped set, and
    // just the named layer's bit changes in it. With 0b0001 skipped, skipping layer 2 as well
    // gives 0b0101.
    std::uint32_t skippedLayers = ~world_.DefaultRayMask();
    world_.SetRaySkippedLayers(skipped ? (skippedLayers | bit) : (skippedLayers & ~bit));
}

void Physics::Add(Collider& c) {
    if (c.slot_ >= 0) return;
    int slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<int>(entries_.size());
        entries_.emplace_back();
    }
    Entry& e = entries_[static_cast<std::size_t>(slot)];
    // The generation outlives the reset of the entry and grows with each reuse, so a user value
    // made for the slot's former collider no longer matches.
    std::uint32_t generation = e.generation + 1;
    e = Entry{};
    e.collider = &c;
    e.generation = generation;
    c.slot_ = slot;
    ++live_;
    // Code often adds a collider and then sets its sizes: a bad shape is only warned about at
    // the next sync.
    Sync(e, (std::uint64_t{generation} << 32) | static_cast<std::uint32_t>(slot), false);
}

// The entry stays in place with its generation, because the other slots are indices into the same
// vector. Until the slot is reused, ColliderOf finds a null collider there.
void Physics::Remove(Collider& c) {
    if (c.slot_ < 0 || static_cast<std::size_t>(c.slot_) >= entries_.size()) return;
    Entry& e = entries_[static_cast<std::size_t>(c.slot_)];
    if (e.body != kNoBody) world_.Remove(e.body);
    e.body = kNoBody;
    e.collider = nullptr;
    free_.push_back(c.slot_);
    c.slot_ = -1;
    --live_;
}

void Physics::Sync(Entry& e, std::uint64_t user, bool mayWarn) {
    Collider* c = e.collider;
    if (!c) return;
    const Transform& t = c->Owner().Xform();
    // A transform whose world version has not moved is where it was: skip reading its matrix.
    const std::uint32_t version = t.WorldVersion();
    // Without a body the matrix is read whatever the version says, since a body about to be added
    // needs its placement.
    const bool mayHaveMoved = version != e.seenVersion || e.body == kNoBody;
    const Mat4& placed = mayHaveMoved ? t.LocalToWorld() : e.placed;
    const int layer = LayerOf(c->Owner());
    const bool changed = c->UpdateShape(e.shape);
    // A shape refused silently in Add leaves `warned` false, so the next full sync gets past this
    // line and reports it even though nothing changed.
    if (e.body == kNoBody && e.warned && !changed) return;  // still the same bad shape
    if (e.body == kNoBody || changed) {
        if (!ShapeIsValid(e.shape)) {
            if (e.body != kNoBody) world_.Remove(e.body);  // out, without an end
            e.body = kNoBody;
            // One warning per bad shape: an unchanged one stays quiet, while a change to another
            // bad shape warns again.
            if (mayWarn && (!e.warned || changed)) {
                const Result<void> usable = c->ShapeProblem();
                scene_.GetLog().Warn(c->Type().name + " on '" + c->OwnerName() + "' is skipped: " +
                                     (usable ? std::string("its shape cannot be used") : "it needs " + usable.Error().expected));
                e.warned = true;
            }
            return;
        }
        e.warned = false;
        // A new body receives pose, layer and trigger flag together; recording them here lets the
        // comparisons below start from what the world holds.
        if (e.body == kNoBody) {
            e.body = world_.Add(e.shape, PoseOf(t), {.user = user, .layer = layer, .trigger = c->isTrigger});
            e.placed = placed;
            e.seenVersion = version;
            e.layer = layer;
            e.trigger = c->isTrigger;
            return;
        }
        world_.SetShape(e.body, e.shape);
    }
    // Bitwise: cheaper than comparing floats, and a false difference only costs a re-placement.
    if (mayHaveMoved) {
        if (std::memcmp(&placed, &e.placed, sizeof(Mat4)) != 0) {
            world_.SetPose(e.body, PoseOf(t));
            e.placed = placed;
        }
        // Noted even when the matrix came out equal, so the next sync need not compare it again.
        e.seenVersion = version;
    }
    if (layer != e.layer) {
        world_.SetLayer(e.body, layer);
        e.layer = layer;
    }
    if (c->isTrigger != e.trigger) {
        world_.SetTrigger(e.body, c->isTrigger);
        e.trigger = c->isTrigger;
    }
}

void Physics::SyncTransforms() {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        // The same packing as in Add: generation 3 in slot 5 makes 0x0000000300000005.
        if (e.collider) Sync(e, (std::uint64_t{e.generation} << 32) | static_cast<std::uint32_t>(i), true);
    }
    // Ray casts later in this frame see this mark and do not sync again.
    syncedFrame_ = scene_.Clock().frame;
}

Collider* Physics::ColliderOf(std::uint64_t user) const {
    // The cast keeps the low 32 bits, the slot; the high half must equal the entry's generation. A
    // value of generation 3 yields null once the slot has moved on to 4.
    std::size_t slot = static_cast<std::uint32_t>(user);
    if (slot >= entries_.size()) return nullptr;
    const Entry& e = entries_[slot];
    return e.generation == static_cast<std::uint32_t>(user >> 32) ? e.collider : nullptr;
}

// A slot number alone could fit another scene's service too, so the stored pointer decides.
bool Physics::Holds(const Collider& c) const {
    return c.slot_ >= 0 && static_cast<std::size_t>(c.slot_) < entries_.size() &&
           entries_[static_cast<std::size_t>(c.slot_)].collider == &c;
}

bool Physics::InContact(const Collider& a, const Collider& b) const {
    if (a.slot_ < 0 || b.slot_ < 0) return false;
    if (!LOOTLINE_CHECK(Holds(a) && Holds(b), "InContact asked about a collider of another scene")) return false;
    return world_.InContact(entries_[static_cast<std::size_t>(a.slot_)].body, entries_[static_cast<std::size_t>(b.slot_)].body);
}

void Physics::Step(FramePoint point) {
    if (point != FramePoint::Contacts) return;
    SyncTransforms();
    // The changes are collected in full before any handler runs, so handlers that add or remove
    // colliders do not disturb the pass over contacts.
    std::vector<ContactChange> changes;
    world_.UpdateContacts(changes);
    for (const ContactChange& change : changes) Send(change);
}

void Physics::Send(const ContactChange& change) {
    Collider* a = ColliderOf(change.userA);
    Collider* b = ColliderOf(change.userB);
    // An earlier handler may have removed either collider; the generation check also catches a
    // slot already taken by a new one.
    if (!a || !b) return;
    Ref<Collider> refA(a), refB(b);
    auto deliver = [&](const Ref<Collider>& self, const Ref<Collider>& other) {
        if (!self || !other) return;
        // Components are listed as references up front, because a handler may add or destroy
        // components on the object being walked.
        std::vector<Ref<Component>> targets;
        for (Component* comp : self->Owner().GetComponents<Component>()) targets.emplace_back(comp);
        for (const Ref<Component>& target : targets) {
            // A handler may have destroyed, deactivated or disabled either side.
            Collider* s = self.Get();
            Collider* o = other.Get();
            if (!s || !o || s->slot_ < 0 || o->slot_ < 0 || !TakesPart(*s) || !TakesPart(*o)) return;
            Component* comp = target.Get();
            // A component that is gone or disabled misses out alone, whereas a collider that left
            // ends the whole delivery above.
            if (!comp || !comp->ActiveAndEnabled()) continue;
            if (change.begin) {
                comp->OnTriggerBegin(*o);
            } else {
                comp->OnTriggerEnd(*o);
            }
        }
    };
    deliver(refA, refB);
    // The second side repeats the checks, so a handler on the first side can still silence it.
    deliver(refB, refA);
}

std::optional<RayHit> Physics::ToHit(const BodyHit& h) const {
    Collider* c = ColliderOf(h.user);
    if (!c) return std::nullopt;
    return RayHit{Ref<Collider>(c), h.point, h.normal, h.distance};
}

std::optional<RayHit> Physics::CastRay(Vec3 origin, Vec3 direction, float maxDistance,
                                       std::optional<std::uint32_t> layerMask) {
    // Covers casts made before the frame's contacts point. The mark starts at -1, so a cast before
    // any sync brings the colliders in first.
    if (syncedFrame_ != scene_.Clock().frame) SyncTransforms();
    auto hit = world_.CastRay(origin, direction, maxDistance, layerMask);
    if (!hit) return std::nullopt;
    return ToHit(*hit);
}

std::vector<RayHit> Physics::CastRayAll(Vec3 origin, Vec3 direction, float maxDistance,
                                        std::optional<std::uint32_t> layerMask) {
    if (syncedFrame_ != scene_.Clock().frame) SyncTransforms();
    std::vector<RayHit> out;
    for (const BodyHit& h : world_.CastRayAll(origin, direction, maxDistance, layerMask))
        if (auto hit = ToHit(h)) out.push_back(std::move(*hit));
    return out;
}

}  // namespace lootline
