/*
 * Registers layer names, attaches and copies components, and keeps an object's effective active
 * flag in step with its ancestors. A live object reports new components and activation changes to
 * its scene; one without a scene, or already dead, skips those calls. Copying takes two passes:
 * CopyStateFrom fills the copies and records source-to-copy pairs in a table, then RemapAll uses
 * the finished table to redirect references.
 */
#include "engine/scene/SceneObject.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"

namespace lootline {

static std::vector<std::string>& LayerNames() {
    static std::vector<std::string> names{"Default"};
    return names;
}

int Layers::IndexOf(const std::string& name) {
    auto& names = LayerNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    // Names are only appended, so an index stays valid once given. With 32 names the last index is
    // 31, and a further new name gets -1.
    if (names.size() >= 32) return -1;
    names.push_back(name);
    return static_cast<int>(names.size() - 1);
}

const std::string& Layers::NameOf(int index) {
    auto& names = LayerNames();
    if (index < 0 || static_cast<size_t>(index) >= names.size()) return names[0];
    return names[static_cast<size_t>(index)];
}

SceneObject::SceneObject(std::string name, Scene* scene)
    : name_(std::move(name)), scene_(scene), transform_(*this) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetLayer(const std::string& name) {
    const int i = Layers::IndexOf(name);
    // When the table is full the object falls back to layer 0, "Default".
    layer_ = i < 0 ? 0 : i;
}

Component* SceneObject::AddComponent(const TypeInfo& type) {
    if (!type.create) return nullptr;
    auto c = type.create();
    Component* raw = c.get();
    Attach(std::move(c), &type);
    return raw;
}

void SceneObject::Attach(std::unique_ptr<Component> c, const TypeInfo* type) {
    // Owner, type and list entry are set before CreateComponent, so creation code meets a fully
    // attached component. `ref` stays valid because moving the unique_ptr leaves the component
    // itself in place.
    c->owner_ = this;
    c->type_ = type;
    Component& ref = *c;
    components_.push_back(std::move(c));
    if (scene_ && !dead_) scene_->CreateComponent(ref);
}

void SceneObject::CopyStateFrom(const SceneObject& src, RemapTable& table, Log* log) {
    authoredId_ = src.authoredId_;
    layer_ = src.layer_;
    activeSelf_ = src.activeSelf_;
    const Transform* parent = transform_.parent_;
    // Reads the parent's flag, so the parent must already be linked and copied. A source that is
    // active itself still gives an inactive copy under an inactive parent.
    activeInHierarchy_ = src.activeSelf_ && (!parent || parent->Owner().activeInHierarchy_);
    transform_.localPosition_ = src.transform_.localPosition_;
    transform_.localRotation_ = src.transform_.localRotation_;
    transform_.localScale_ = src.transform_.localScale_;
    transform_.dirty_ = true;
    table.map[&src] = this;
    for (const auto& c : src.components_) {
        if (c->dead_) continue;
        const TypeInfo* type = c->type_;
        if (!type || !type->create) {
            const std::string kind = type ? type->name : std::string("?");
            if (log) log->WarnOnce("copy:" + kind, "a component of kind " + kind +
                                                     " cannot be copied (no default constructor); the copy goes without it");
            continue;
        }
        std::unique_ptr<Component> nc = type->create();
        type->CopyFields(type->fromComponent(nc.get()), type->fromComponent(c.get()));
        nc->enabled_ = c->enabled_;
        nc->owner_ = this;
        nc->type_ = type;
        table.map[c.get()] = nc.get();
        components_.push_back(std::move(nc));
    }
}

void SceneObject::RemapAll(const std::vector<SceneObject*>& objects, const RemapTable& table) {
    for (SceneObject* o : objects)
        for (auto& c : o->components_)
            if (c->type_->HasRefs()) c->type_->RemapFields(c->type_->fromComponent(c.get()), table);
}

void SceneObject::LeaveRoots() {
    if (!scene_) return;
    auto& r = scene_->roots_;
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

void SceneObject::JoinRoots() {
    if (scene_) scene_->roots_.push_back(this);
}

int SceneObject::RootIndex() const {
    if (!scene_) return 0;
    const auto& r = scene_->roots_;
    return static_cast<int>(std::find(r.begin(), r.end(), this) - r.begin());
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    RefreshActive();
}

void SceneObject::ParentChanged() { RefreshActive(); }

// Works downward, telling the scene about this object before its children. It stops where the
// result is unchanged, because descendants depend on this flag and not on its cause: switching on
// a child of an inactive parent changes activeSelf_ and nothing further.
void SceneObject::RefreshActive() {
    const Transform* p = transform_.Parent();
    const bool now = activeSelf_ && (!p || p->Owner().activeInHierarchy_);
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    if (scene_ && !dead_) scene_->ActivationChanged(*this);
    for (Transform* c : transform_.Children()) c->Owner().RefreshActive();
}

}  // namespace lootline
