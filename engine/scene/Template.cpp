/*
 * Builds and copies trees of prototypes, which are scene objects created with a null scene.
 * objects_ owns the nodes, while roots_ and the parent and child links are plain pointers to them.
 * CopyTree clones the nodes through CopyNode, then remaps their references.
 */
#include "engine/scene/Template.h"

namespace lootline {

Template::~Template() { roots_.clear(); }

SceneObject& Template::CreateObject(std::string name, SceneObject* parent) {
    auto o = std::make_unique<SceneObject>(std::move(name), nullptr);
    SceneObject& ref = *o;
    objects_.push_back(std::move(o));
    if (parent) {
        ref.transform_.parent_ = &parent->transform_;
        parent->transform_.children_.push_back(&ref.transform_);
        ref.activeInHierarchy_ = parent->activeInHierarchy_;
    } else {
        roots_.push_back(&ref);
    }
    return ref;
}

bool Template::SetId(const std::string& id, Object* target) {
    return ids_.emplace(id, target).second;
}

Object* Template::FindId(const std::string& id) const {
    auto it = ids_.find(id);
    return it == ids_.end() ? nullptr : it->second;
}

SceneObject* Template::CopyNode(const SceneObject& src, SceneObject* parent, RemapTable& table,
                                std::vector<SceneObject*>& created) {
    SceneObject& dst = CreateObject(src.name_, parent);
    // Must run before the children are copied, since they derive their active state from this
    // node. With no log, components that cannot be created are left out silently.
    dst.CopyStateFrom(src, table, nullptr);
    created.push_back(&dst);
    for (const Transform* child : src.transform_.children_) CopyNode(child->Owner(), &dst, table, created);
    return &dst;
}

SceneObject* Template::CopyTree(const SceneObject& source, SceneObject* parent, RemapTable& table) {
    std::vector<SceneObject*> created;
    SceneObject* root = CopyNode(source, parent, table, created);
    // Waits for the whole tree, because a reference may point to a node copied later.
    SceneObject::RemapAll(created, table);
    return root;
}

}  // namespace lootline
