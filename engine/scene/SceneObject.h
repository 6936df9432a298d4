// SceneObject: a named thing in the scene with an active flag, a render layer, a Transform and
// its components. Objects belong to a Scene (or, as prototypes, to a Template, where they never
// run); the scene creates and destroys them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace lootline {

class Scene;
class Template;

// Render layers by name; the index is what collision masks use (at most 32 layers).
class Layers {
public:
    static int IndexOf(const std::string& name);  // adds unknown names; -1 when full
    static const std::string& NameOf(int index);
};

class SceneObject : public Object {
public:
    SceneObject(std::string name, Scene* scene);
    ~SceneObject() override;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // An id given by authored data, unique within its file (empty for objects made in code).
    const std::string& AuthoredId() const { return authoredId_; }
    void SetAuthoredId(std::string id) { authoredId_ = std::move(id); }

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    const std::string& Layer() const { return Layers::NameOf(layer_); }
    int LayerIndex() const { return layer_; }
    void SetLayer(const std::string& name);

    Transform& Xform() { return transform_; }
    const Transform& Xform() const { return transform_; }
    Scene* GetScene() const { return scene_; }
    bool IsPrototype() const { return scene_ == nullptr; }
    bool DestroyPending() const { return destroyPending_; }

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        Attach(std::move(c), &TypeOf<T>());
        return ref;
    }
    // Adds a component of a registered type; null when the type cannot be created.
    Component* AddComponent(const TypeInfo& type);

    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (!c->dead_)
                if (T* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (!c->dead_)
                if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // This object's and its descendants', in hierarchy order (depth first, children in order).
    // Inactive objects (and what lies below them) are skipped unless includeInactive.
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        Collect<T>(*this, includeInactive, out);
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        auto all = GetComponentsInChildren<T>(includeInactive);
        return all.empty() ? nullptr : all.front();
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->Parent())
            if (T* c = t->Owner().GetComponent<T>()) return c;
        return nullptr;
    }

private:
    friend class Scene;
    friend class Transform;
    friend class Template;
    // Hierarchy order (depth first, children in order), without recursion: a tree may nest
    // thousands of levels.
    template <class T>
    static void Collect(const SceneObject& top, bool includeInactive, std::vector<T*>& out) {
        std::vector<const SceneObject*> todo{&top};
        while (!todo.empty()) {
            const SceneObject& o = *todo.back();
            todo.pop_back();
            if (!includeInactive && !o.activeInHierarchy_ && !o.IsPrototype()) continue;
            if (!includeInactive && o.IsPrototype() && !o.activeSelf_) continue;
            for (const auto& c : o.components_)
                if (!c->dead_)
                    if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
            const std::vector<Transform*>& children = o.transform_.Children();
            for (auto it = children.rbegin(); it != children.rend(); ++it) todo.push_back(&(*it)->Owner());
        }
    }
    void Attach(std::unique_ptr<Component> c, const TypeInfo* type);
    // Takes over `src`'s id, layer, active flag, local placement and copies of its components
    // (described fields only; no creation steps), recording both in `table`. Kinds that cannot be
    // made are left out with one warning on `log` (when given).
    void CopyStateFrom(const SceneObject& src, RemapTable& table, Log* log);
    // Points references inside the components of `objects` at their copies.
    static void RemapAll(const std::vector<SceneObject*>& objects, const RemapTable& table);
    void LeaveRoots();
    void JoinRoots();
    int RootIndex() const;
    void ParentChanged();
    void RefreshActive();

    std::string name_;
    std::string authoredId_;
    Scene* scene_;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyPending_ = false;
    bool dead_ = false;
    size_t sceneIndex_ = 0;  // where the scene keeps it (its list of owned objects)
};

template <class T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}

}  // namespace lootline
