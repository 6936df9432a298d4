// Authored data: JSON files under the assets folder, loaded into templates (trees of prototype
// objects), data assets and records. Paths are relative to the assets folder, written with '/';
// a path that leaves the folder is refused.
//
// A template file is one object tree, or {"objects": [tree, ...]} for several roots (a scene):
//
//   {
//     "name": "Door", "id": "door", "active": true, "layer": "Default",
//     "position": [0, 0, 5], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//     "components": [
//       {"type": "BoxCollider", "id": "doorCollider", "size": [2, 3, 0.2], "isTrigger": true},
//       {"type": "DoorController", "hinge": "hinge", "openSound": "sounds/creak.json"}
//     ],
//     "children": [
//       {"name": "Hinge", "id": "hinge"},
//       {"template": "prefabs/handle.json", "id": "handle", "position": [0.8, 1, 0]}
//     ]
//   }
//
// "id"s are unique within a file. A reference field names an id: an object id (for a component
// reference: that object's first component of the field's kind) or a component id; "handle/knob"
// reaches the object "knob" inside the template instance "handle". Asset fields take a path (or
// the asset written inline). A bad file yields a Problem (LoadError) naming the file, the JSON path (or the
// line and column of a syntax error) and what was expected; nothing is half-applied and nothing
// crashes.
//
// Limits, far above any real level, so that hostile files are refused with a message instead of
// exhausting the stack: objects nest at most kMaxObjectDepth levels (children inside children,
// counting the objects that template instances bring along), and a file that names a file that
// names a file ... goes at most kMaxFileDepth files deep.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeindex>

#include "engine/core/Json.h"
#include "engine/core/Problem.h"
#include "engine/scene/Component.h"
#include "engine/scene/Template.h"

namespace lootline {

inline constexpr int kMaxObjectDepth = 100;
inline constexpr int kMaxFileDepth = 16;

// A fault in authored data: the file relative to the assets folder (or the name given for a
// text), the JSON pointer inside it ("/components/0/speed") or the line and column of a syntax
// error, and what should have been there.
using LoadError = Problem;

class AssetDatabase {
public:
    using Loader = std::shared_ptr<void> (*)(const Json& json, ReadContext& ctx);

    // `root` is the assets folder.
    explicit AssetDatabase(std::string root);
    const std::string& Root() const { return root_; }

    // Loads (once; later calls answer the cached asset), or answers the Problem.
    Result<std::shared_ptr<Template>> LoadTemplate(const std::string& path);
    template <class T>
    Result<std::shared_ptr<T>> Load(const std::string& path) {
        ReadContext::AssetLoader fallback = nullptr;
        if constexpr (Described<T> && !std::is_base_of_v<Object, T>) fallback = &FieldTraits<std::shared_ptr<T>>::LoadRecord;
        Result<std::shared_ptr<void>> any = LoadAny(path, typeid(T), TypeNameOf<T>().c_str(), fallback);
        if (!any) return any.Error();
        return std::static_pointer_cast<T>(*any);
    }
    // A template from JSON text (tests, tools); `name` stands for the file in messages.
    Result<std::shared_ptr<Template>> TemplateFromText(const std::string& text, const std::string& name);
    // Any asset kind from JSON text, read as the file `name` would be (a name that is itself being
    // loaded counts as a cycle); nothing is cached. The files it names load from the assets folder.
    template <class T>
    Result<std::shared_ptr<T>> FromText(const std::string& text, const std::string& name) {
        ReadContext::AssetLoader fallback = nullptr;
        if constexpr (Described<T> && !std::is_base_of_v<Object, T>) fallback = &FieldTraits<std::shared_ptr<T>>::LoadRecord;
        Result<std::shared_ptr<void>> any = AnyFromText(text, name, typeid(T), TypeNameOf<T>().c_str(), fallback);
        if (!any) return any.Error();
        return std::static_pointer_cast<T>(*any);
    }

    // Asset types other than templates and described records register how they load.
    static void RegisterLoader(std::type_index type, Loader loader);
    template <class T>
    static void RegisterLoader(Loader loader) {
        RegisterLoader(typeid(T), loader);
    }

    // Turns a relative asset path into a file path; a Problem when it leaves the assets folder,
    // is absolute or empty.
    Result<std::string> ResolvePath(const std::string& relative) const;
    // Forgets every cached asset (files are read again on the next load).
    void Clear();

    Result<std::shared_ptr<void>> LoadAny(const std::string& path, std::type_index type, const char* typeName,
                                          ReadContext::AssetLoader fallback);
    Result<std::shared_ptr<void>> AnyFromText(const std::string& text, const std::string& name, std::type_index type,
                                              const char* typeName, ReadContext::AssetLoader fallback);

private:
    friend class FileReadContext;
    std::string root_;
    std::map<std::pair<std::string, std::type_index>, std::shared_ptr<void>> cache_;
    std::set<std::string> loading_;  // files being loaded, to refuse cycles
};

// Registers the engine's own asset kinds and component types (templates; the services add
// theirs in their own Register functions).
void RegisterAssetTypes();

}  // namespace lootline
