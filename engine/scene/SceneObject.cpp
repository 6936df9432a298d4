#include "engine/scene/SceneObject.h"

#include <algorithm>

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
    c->owner_ = this;
    c->type_ = type;
    Component& ref = *c;
    components_.push_back(std::move(c));
    if (scene_ && !dead_) scene_->CreateComponent(ref);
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

void SceneObject::RefreshActive() {
    const Transform* p = transform_.Parent();
    const bool now = activeSelf_ && (!p || p->Owner().activeInHierarchy_);
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    if (scene_ && !dead_) scene_->ActivationChanged(*this);
    for (Transform* c : transform_.Children()) c->Owner().RefreshActive();
}

}  // namespace lootline
