// Template: a tree (or several) of prototype scene objects, as loaded from an authored file or
// built in code. Prototypes never run; Scene::Spawn makes live copies of them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/SceneObject.h"

namespace lootline {

class Template {
public:
    Template() = default;
    ~Template();
    Template(const Template&) = delete;
    Template& operator=(const Template&) = delete;

    // Builds the tree in code: a new prototype under `parent` (a root when null).
    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);

    SceneObject* Root() const { return roots_.empty() ? nullptr : roots_.front(); }
    const std::vector<SceneObject*>& Roots() const { return roots_; }
    size_t ObjectCount() const { return objects_.size(); }

    // Where it was loaded from, relative to the assets folder (empty when built in code).
    const std::string& AssetPath() const { return assetPath_; }
    void SetAssetPath(std::string p) { assetPath_ = std::move(p); }

    // Authored ids of the file's objects and components (unique within the file).
    bool SetId(const std::string& id, Object* target);  // false when the id is taken
    Object* FindId(const std::string& id) const;
    const std::map<std::string, Object*>& Ids() const { return ids_; }

    // Copies a prototype tree (of this or another template) under `parent` (a root when null);
    // references inside the copy point into the copy. `table` receives the mapping.
    SceneObject* CopyTree(const SceneObject& source, SceneObject* parent, RemapTable& table);

private:
    SceneObject* CopyNode(const SceneObject& source, SceneObject* parent, RemapTable& table,
                          std::vector<SceneObject*>& created);
    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<SceneObject*> roots_;
    std::map<std::string, Object*> ids_;
    std::string assetPath_;
};

// A template whose root object carries a component of kind T (checked when loaded).
template <class T>
struct TemplateRef {
    std::shared_ptr<Template> asset;

    explicit operator bool() const { return asset && asset->Root(); }
    Template* get() const { return asset.get(); }
    Template& operator*() const { return *asset; }
    Template* operator->() const { return asset.get(); }
    // The component on the prototype root (for reading its authored values, never for running).
    T* Prototype() const { return asset && asset->Root() ? asset->Root()->template GetComponent<T>() : nullptr; }
};

template <class T>
struct FieldTraits<TemplateRef<T>> {
    static constexpr bool kRefs = false;
    static std::string Name() { return "template<" + TypeNameOf<T>() + ">"; }
    static std::string Wanted() { return "a path to a template file whose root object has a " + TypeNameOf<T>(); }
    static bool Read(const Json& j, TemplateRef<T>& v, ReadContext& c) {
        std::shared_ptr<Template> t;
        if (!FieldTraits<std::shared_ptr<Template>>::Read(j, t, c)) return false;
        if (!t) {  // null: no template
            v.asset.reset();
            return true;
        }
        if (!t->Root() || !t->Root()->template GetComponent<T>())
            return c.Fail("a template whose root object has a " + TypeNameOf<T>());
        v.asset = std::move(t);
        return true;
    }
    static Json Write(const TemplateRef<T>& v) {
        return v.asset ? Json(v.asset->AssetPath()) : Json(nullptr);
    }
};

}  // namespace lootline
