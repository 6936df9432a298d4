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
    dst.authoredId_ = src.authoredId_;
    dst.layer_ = src.layer_;
    dst.activeSelf_ = src.activeSelf_;
    dst.activeInHierarchy_ = src.activeSelf_ && (!parent || parent->activeInHierarchy_);
    dst.transform_.localPosition_ = src.transform_.localPosition_;
    dst.transform_.localRotation_ = src.transform_.localRotation_;
    dst.transform_.localScale_ = src.transform_.localScale_;
    table.map[&src] = &dst;
    created.push_back(&dst);
    for (const auto& c : src.components_) {
        const TypeInfo* type = c->type_;
        if (!type || !type->create) continue;
        std::unique_ptr<Component> nc = type->create();
        type->CopyFields(type->fromComponent(nc.get()), type->fromComponent(c.get()));
        nc->enabled_ = c->enabled_;
        table.map[c.get()] = nc.get();
        dst.Attach(std::move(nc), type);
    }
    for (const Transform* child : src.transform_.children_) CopyNode(child->Owner(), &dst, table, created);
    return &dst;
}

SceneObject* Template::CopyTree(const SceneObject& source, SceneObject* parent, RemapTable& table) {
    std::vector<SceneObject*> created;
    SceneObject* root = CopyNode(source, parent, table, created);
    for (SceneObject* o : created)
        for (auto& c : o->components_)
            if (c->type_->HasRefs()) c->type_->RemapFields(c->type_->fromComponent(c.get()), table);
    return root;
}

}  // namespace lootline
