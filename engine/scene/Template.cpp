#include "engine/scene/Template.h"

namespace lootline {

Template::~Template() {
    // Children first is not needed: prototypes never ran, so nothing is told.
    roots_.clear();
}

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

}  // namespace lootline
