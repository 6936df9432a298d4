/*
 * Reads JSON files into templates and other assets and keeps each loaded one in a cache. LoadAny
 * checks the path, the cache, cycles and file depth, then AnyFromText parses the text and hands it
 * with a FileReadContext to the loader for the type. A loader that meets a path goes back through
 * LoadAsset to LoadAny, so files load recursively, with loading_ holding the names in progress.
 * Templates are read in two passes: the object tree with its ids first, then the queued component
 * fields, which may refer to any of those ids. Checks queued with Defer run last, and a fault in
 * any step refuses the whole asset.
 */
#include "engine/assets/Assets.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/assets/AssetRoot.h"
#include "engine/core/File.h"
#include "engine/scene/SceneObject.h"

namespace lootline {

// The table is a local static, built on the first call, so a loader can be registered during
// static initialisation in any order of source files.
static std::map<std::type_index, AssetDatabase::Loader>& Loaders() {
    static std::map<std::type_index, AssetDatabase::Loader> loaders;
    return loaders;
}

// Registering a type again replaces its loader, but assets already cached stay as they were read.
// An entry for Template would not be used: AnyFromText picks the template loader before it looks
// here.
void AssetDatabase::RegisterLoader(std::type_index type, Loader loader) { Loaders()[type] = loader; }

// Trailing slashes are dropped, so "assets//" becomes "assets"; the size test keeps a root of "/"
// from becoming empty.
AssetDatabase::AssetDatabase(std::string root) : root_(std::move(root)) {
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

// Only the cache's own shared pointers go: an asset still held elsewhere lives on, and the next
// load of its path makes a second, separate object.
void AssetDatabase::Clear() { cache_.clear(); }

// The fault is rebuilt to name the path as the caller gave it, with an empty JSON path. LoadAsset
// relies on that emptiness to tell a file that cannot be opened from one with a fault inside.
Result<std::string> AssetDatabase::ResolvePath(const std::string& relative) const {
    Result<std::string> found = AssetFile(root_, relative);
    if (!found) return Problem{relative, "", found.Error().expected};
    return found;
}

// ---------------------------------------------------------------------------------------------

// Reading one file: resolves ids of that file and loads the assets it names.
class FileReadContext final : public ReadContext {
public:
    FileReadContext(AssetDatabase& db, std::string file) : db_(db), file_(std::move(file)) {}

    Object* ResolveRef(const Json& value, const TypeInfo* componentType) override;
    Object* WalkIds(const std::map<std::string, Object*>& ids, const std::string& id) const;
    std::shared_ptr<void> LoadAsset(const Json& value, std::type_index type, const char* typeName,
                                    AssetLoader fallback) override;
    // Checks wait here until the loader has returned an asset, so they see it complete.
    void Defer(std::function<bool(ReadContext&)> check) override { deferred_.push_back(std::move(check)); }

    // Checks run in the order they were queued and stop at the first false. The callers look at
    // Failed() afterwards, not at this result, so a check refuses the asset by calling Fail.
    bool RunDeferred() {
        for (size_t i = 0; i < deferred_.size(); ++i)
            if (!deferred_[i](*this)) return false;
        return true;
    }
    // A fault from a file named by this one wins over this file's own, because LoadAsset also
    // calls Fail here with a more general text. The answer is an empty Problem when nothing
    // failed.
    Problem Fault() const {
        if (!nested_.Empty()) return nested_;
        if (!Failed()) return {};
        return {file_, ErrorPath(), Error()};
    }

    AssetDatabase& db_;
    std::string file_;
    // Not owned: ReadTemplate holds the template and sets this before reading. It stays null while
    // any other kind of asset is read, and ResolveRef then refuses every reference.
    Template* target_ = nullptr;  // the template being read, for ids
    // Instances of other templates inside this file: instance root -> the source's ids mapped.
    std::map<const Object*, std::map<std::string, Object*>> instanceIds_;
    // Set by LoadAsset together with a call to Fail; Fault hands it on unchanged, so a fault
    // several files down still names the file it is in.
    LoadError nested_;
    std::vector<std::function<bool(ReadContext&)>> deferred_;
};

// Turns what an id names into what a field wants. With a component type, an object gives its first
// matching component and a component gives itself if it matches; without one, an object gives
// itself and a component gives its owner. Null means there is no match.
static Object* ForKind(Object* o, const TypeInfo* componentType) {
    if (!o) return nullptr;
    if (auto* so = dynamic_cast<SceneObject*>(o)) {
        if (!componentType) return so;
        for (const auto& c : so->Components())
            if (componentType->isInstance(c.get())) return c.get();
        return nullptr;
    }
    auto* c = dynamic_cast<Component*>(o);
    if (!componentType) return c ? &c->Owner() : nullptr;
    return c && componentType->isInstance(c) ? c : nullptr;
}

// "instance/inner/...": the first part among `ids`, the rest inside template instances.
Object* FileReadContext::WalkIds(const std::map<std::string, Object*>& ids, const std::string& id) const {
    // For "handle/knob" the slash is at 6, so "handle" is looked up in `ids` and "knob" is left in
    // `rest`. Without a slash, substr takes the whole id and `rest` stays empty.
    size_t slash = id.find('/');
    auto first = ids.find(id.substr(0, slash));
    Object* at = first == ids.end() ? nullptr : first->second;
    std::string rest = slash == std::string::npos ? std::string() : id.substr(slash + 1);
    while (at && !rest.empty()) {
        // Only the root of a template instance has an entry here. A further part after a plain
        // object or a component therefore finds nothing.
        auto inst = instanceIds_.find(at);
        if (inst == instanceIds_.end()) return nullptr;
        slash = rest.find('/');
        auto it = inst->second.find(rest.substr(0, slash));
        at = it == inst->second.end() ? nullptr : it->second;
        rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    }
    return at;
}

Object* FileReadContext::ResolveRef(const Json& value, const TypeInfo* componentType) {
    const std::string kind = componentType ? componentType->name : std::string("scene object");
    if (!value.is_string()) {
        Fail("a reference: the id of a " + kind + " in this file, or null");
        return nullptr;
    }
    const std::string id = value.get<std::string>();
    if (!target_) {
        Fail("no reference here");
        return nullptr;
    }
    // Forward references work because ReadTemplate has built the whole tree and recorded its ids
    // before it reads any component field.
    Object* at = WalkIds(target_->Ids(), id);
    if (!at) {
        Fail("the id of a " + kind + " in this file ('" + id + "' is not one)");
        return nullptr;
    }
    // The id exists at this point, so a null here means the object or component is of the wrong
    // kind, which gets its own message.
    Object* r = ForKind(at, componentType);
    if (!r) Fail("a reference to a " + kind + " ('" + id + "' has none)");
    return r;
}

std::shared_ptr<void> FileReadContext::LoadAsset(const Json& value, std::type_index type, const char* typeName,
                                                 AssetLoader fallback) {
    if (value.is_string()) {
        // A path goes through the database, so two fields naming the same file and type share one
        // asset. An inline object further down is built anew each time and is not cached.
        Result<std::shared_ptr<void>> a = db_.LoadAny(value.get<std::string>(), type, typeName, fallback);
        if (!a) {
            const Problem& inner = a.Error();
            // A fault inside another file is reported as that file's; one that keeps the file from
            // loading at all (missing, not JSON, outside the folder) as this field's.
            const std::string named = value.get<std::string>();
            // Say a field names "b.json". A fault at "/components/0/speed" in it, or one in a
            // "c.json" that it names, counts as inside and is passed on. If "b.json" is missing,
            // the fault has its name but an empty path, so the message goes to this field.
            const bool insideIt = !inner.file.empty() && (inner.file != named || (!inner.path.empty() && inner.path != "/"));
            if (insideIt) {
                nested_ = inner;
                Fail("a loadable " + std::string(typeName));
            } else {
                Fail(std::string("a loadable ") + typeName + " (" + inner.expected + ")");
            }
            return nullptr;
        }
        return *a;
    }
    if (value.is_object()) {
        if (type == std::type_index(typeid(Template))) {
            Fail("a path to a template file");
            return nullptr;
        }
        // A registered loader comes before the fallback, the same choice AnyFromText makes for
        // whole files.
        auto it = Loaders().find(type);
        AssetLoader loader = it != Loaders().end() ? it->second : fallback;
        if (!loader) {
            Fail(std::string("a path to a ") + typeName + " file");
            return nullptr;
        }
        // The inline asset is read with this file's context, so its faults carry this file's name
        // and its deferred checks join this file's queue.
        return loader(value, *this);
    }
    Fail(std::string("a path to a ") + typeName + " file, or the asset inline");
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// templates

namespace {

// One component whose fields are still to be read. Both pointers are borrowed: the component
// belongs to the template, and the JSON to the parsed document that the caller of ReadTemplate
// keeps alive until it returns.
struct PendingFields {
    Component* component;
    const Json* json;
    std::vector<std::string> path;  // JSON path segments of the component
    bool kindInComponentKey;  // then "type" is one of the component's own fields
    bool fieldsOnly = false;  // a "set" entry's "fields": every key is a field
};

// Declared ahead because ReadObject and ReadChildren call each other.
bool ReadObject(FileReadContext& ctx, const Json& j, Template& t, SceneObject* parent,
                std::vector<PendingFields>& pending, int depth);

// Levels of objects below `o`, itself included (without recursion: trees may be deep).
int TreeDepth(const SceneObject& o) {
    int deepest = 0;
    // Each entry carries its own level, so the order of visiting does not matter: an object with a
    // child that has a child gives 3.
    std::vector<std::pair<const SceneObject*, int>> stack{{&o, 1}};
    while (!stack.empty()) {
        auto [at, d] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, d);
        for (const Transform* c : at->Xform().Children()) stack.push_back({&c->Owner(), d + 1});
    }
    return deepest;
}

std::string TooDeep() {
    return "objects nested at most " + std::to_string(kMaxObjectDepth) + " levels deep (children inside children)";
}

// Keys that are absent leave the object's value alone, so an instance keeps what its template's
// root had. Each key is pushed before its value is checked, so that a fault names it; a failed
// return leaves it pushed, as the reading ends there.
bool ReadPlacement(FileReadContext& ctx, const Json& j, SceneObject& o) {
    if (j.contains("name")) {
        ctx.Push("name");
        if (!j["name"].is_string()) return ctx.Fail("a string");
        o.SetName(j["name"].get<std::string>());
        ctx.Pop();
    }
    if (j.contains("active")) {
        ctx.Push("active");
        bool a = true;
        if (!FieldTraits<bool>::Read(j["active"], a, ctx)) return false;
        o.SetActive(a);
        ctx.Pop();
    }
    if (j.contains("layer")) {
        ctx.Push("layer");
        if (!j["layer"].is_string()) return ctx.Fail("a layer name");
        if (Layers::IndexOf(j["layer"].get<std::string>()) < 0) return ctx.Fail("one of at most 32 layer names");
        o.SetLayer(j["layer"].get<std::string>());
        ctx.Pop();
    }
    if (j.contains("position")) {
        ctx.Push("position");
        Vec3 p;
        if (!FieldTraits<Vec3>::Read(j["position"], p, ctx)) return false;
        // CheckEach gets the address of x and a count of 3, so it depends on x, y and z lying side
        // by side in Vec3.
        if (Result<void> inside = FieldRange::Within(kMaxPosition).CheckEach(&p.x, 3); !inside) return ctx.Fail(inside.Error().expected);
        o.Xform().SetLocalPosition(p);
        ctx.Pop();
    }
    if (j.contains("rotation")) {
        ctx.Push("rotation");
        Quat q;
        if (!FieldTraits<Quat>::Read(j["rotation"], q, ctx)) return false;
        o.Xform().SetLocalRotation(q);
        ctx.Pop();
    }
    if (j.contains("scale")) {
        ctx.Push("scale");
        Vec3 s;
        if (!FieldTraits<Vec3>::Read(j["scale"], s, ctx)) return false;
        if (Result<void> inside = FieldRange::Within(kMaxSize).CheckEach(&s.x, 3); !inside) return ctx.Fail(inside.Error().expected);
        o.Xform().SetLocalScale(s);
        ctx.Pop();
    }
    return true;
}

// Objects and components share one set of ids per file, so a component cannot reuse an object's
// id. An entry without an id is fine but cannot be referred to.
bool ReadId(FileReadContext& ctx, const Json& j, Template& t, Object* target) {
    if (!j.contains("id")) return true;
    ctx.Push("id");
    if (!j["id"].is_string() || j["id"].get<std::string>().empty()) return ctx.Fail("a non-empty string");
    const std::string id = j["id"].get<std::string>();
    // WalkIds splits at '/', so an id containing one could not be found again.
    if (id.find('/') != std::string::npos) return ctx.Fail("an id without '/'");
    if (!t.SetId(id, target)) return ctx.Fail("an id not used before in this file ('" + id + "' is)");
    if (auto* so = dynamic_cast<SceneObject*>(target)) so->SetAuthoredId(id);
    ctx.Pop();
    return true;
}

bool ReadComponents(FileReadContext& ctx, const Json& j, Template& t, SceneObject& o,
                    std::vector<PendingFields>& pending) {
    if (!j.contains("components")) return true;
    ctx.Push("components");
    const Json& list = j["components"];
    if (!list.is_array()) return ctx.Fail("a list of components");
    for (size_t i = 0; i < list.size(); ++i) {
        ctx.Push(i);
        const Json& cj = list[i];
        // The kind is "type", or "component" for kinds that have a field of their own named "type".
        const char* kindKey = cj.is_object() && cj.contains("component") ? "component" : "type";
        if (!cj.is_object()) return ctx.Fail("a component: an object with \"type\"");
        if (!cj.contains(kindKey) || !cj[kindKey].is_string()) {
            ctx.Push(kindKey);
            return ctx.Fail("the name of a component type");
        }
        const std::string typeName = cj[kindKey].get<std::string>();
        const TypeInfo* type = Registry::Get().Find(typeName);
        // A kind with no create function is refused with the same message as an unknown name,
        // since no component could be made from it.
        if (!type || !type->isComponent || !type->create) {
            ctx.Push(kindKey);
            return ctx.Fail("a known component type ('" + typeName + "' is not one)");
        }
        // The component is made now and its fields are read later, so its id can already be the
        // target of references from elsewhere in the file.
        Component* c = o.AddComponent(*type);
        if (!ReadId(ctx, cj, t, c)) return false;
        if (cj.contains("enabled")) {
            ctx.Push("enabled");
            bool e = true;
            if (!FieldTraits<bool>::Read(cj["enabled"], e, ctx)) return false;
            c->SetEnabled(e);
            ctx.Pop();
        }
        // The path is copied because the context will have moved on when the fields are read. The
        // last value is true when the kind came from "component", which frees "type" to be a
        // field: {"component": KIND, "type": "x"} passes "type" on to ReadFields.
        pending.push_back({c, &cj, ctx.PathSegments(), kindKey[0] == 'c'});
        ctx.Pop();
    }
    ctx.Pop();
    return true;
}

bool ReadChildren(FileReadContext& ctx, const Json& j, Template& t, SceneObject& o,
                  std::vector<PendingFields>& pending, int depth) {
    if (!j.contains("children")) return true;
    ctx.Push("children");
    const Json& list = j["children"];
    if (!list.is_array()) return ctx.Fail("a list of objects");
    // `depth` is the level of the parent. At level 100 an empty list is still accepted, but one
    // child would be level 101 and is refused.
    if (!list.empty() && depth >= kMaxObjectDepth) return ctx.Fail(TooDeep());
    for (size_t i = 0; i < list.size(); ++i) {
        ctx.Push(i);
        if (!ReadObject(ctx, list[i], t, &o, pending, depth + 1)) return false;
        ctx.Pop();
    }
    ctx.Pop();
    return true;
}

// "set": [{"target": ID, "component": KIND, "fields": {...}}, ...] beside "template": fields of
// components inside the instance, read after the template's own values like any other fields of
// this file (so references in them name ids of this file). ID is an id of the template's own file;
// KIND picks that object's first component of the kind and may be left out when ID names a
// component. This is how one scene is another with a few values changed.
bool ReadOverrides(FileReadContext& ctx, const Json& j, const std::map<std::string, Object*>& ids,
                   std::vector<PendingFields>& pending) {
    if (!j.contains("set")) return true;
    ctx.Push("set");
    const Json& list = j["set"];
    if (!list.is_array()) return ctx.Fail("a list of {\"target\", \"component\", \"fields\"}");
    for (size_t i = 0; i < list.size(); ++i) {
        ctx.Push(i);
        const Json& e = list[i];
        if (!e.is_object()) return ctx.Fail("an object with \"target\" and \"fields\"");
        // An unknown key is an error rather than skipped, so a misspelt one does not silently
        // leave a value unchanged.
        for (auto it = e.begin(); it != e.end(); ++it)
            if (it.key() != "target" && it.key() != "component" && it.key() != "fields") {
                ctx.Push(it.key());
                return ctx.Fail("one of: target, component, fields");
            }
        ctx.Push("target");
        if (!e.contains("target") || !e["target"].is_string()) return ctx.Fail("the id of an object or component in the template");
        const std::string id = e["target"].get<std::string>();
        // `ids` leads to the copies made for this instance, so an override never touches the
        // cached source template or its other instances.
        Object* at = ctx.WalkIds(ids, id);
        if (!at) return ctx.Fail("the id of an object or component in the template ('" + id + "' is not one)");
        ctx.Pop();
        const TypeInfo* kind = nullptr;
        if (e.contains("component")) {
            ctx.Push("component");
            if (!e["component"].is_string()) return ctx.Fail("the name of a component type");
            kind = Registry::Get().Find(e["component"].get<std::string>());
            // Unlike in ReadComponents, the kind needs no create function: it only selects a
            // component that is already there.
            if (!kind || !kind->isComponent) return ctx.Fail("a known component type ('" + e["component"].get<std::string>() + "' is not one)");
            ctx.Pop();
        }
        // Without a kind the target itself must be a component; an object id then gives null
        // through the cast and fails below.
        auto* component = dynamic_cast<Component*>(kind ? ForKind(at, kind) : at);
        if (!component || (kind && !kind->isInstance(component))) {
            ctx.Push(kind ? "component" : "target");
            return ctx.Fail(kind ? "a kind that '" + id + "' has" : "a component id, or \"component\" beside an object id");
        }
        if (!e.contains("fields")) return ctx.Fail("\"fields\": the values to set");
        ctx.Push("fields");
        // Queued like any other component's fields, in list order, so when two entries target the
        // same component the later one is read second.
        pending.push_back({component, &e["fields"], ctx.PathSegments(), false, true});
        // The first Pop removes "fields" and the second this entry's index; "set" stays until the
        // loop is done.
        ctx.Pop();
        ctx.Pop();
    }
    ctx.Pop();
    return true;
}

// `depth` counts levels of objects from the file's root (1).
bool ReadObject(FileReadContext& ctx, const Json& j, Template& t, SceneObject* parent,
                std::vector<PendingFields>& pending, int depth) {
    if (!j.is_object()) return ctx.Fail("an object");
    // The message below repeats this list, so a new key has to go into both as well as into the
    // code that reads it.
    static const char* known[] = {"name", "id", "active", "layer", "position", "rotation",
                                  "scale", "components", "children", "template", "set"};
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool ok = false;
        for (const char* k : known) ok = ok || it.key() == k;
        if (!ok) {
            ctx.Push(it.key());
            return ctx.Fail("one of: name, id, active, layer, position, rotation, scale, components, children, template, set");
        }
    }
    if (j.contains("set") && !j.contains("template")) {
        ctx.Push("set");
        return ctx.Fail("\"set\" only beside \"template\" (it changes fields of the template's components)");
    }
    SceneObject* o = nullptr;
    if (j.contains("template")) {
        // An instance of another template file, with its placement and extras given here.
        ctx.Push("template");
        if (!j["template"].is_string()) return ctx.Fail("a path to a template file");
        // The result is shared through the cache, which is why the tree is copied below instead of
        // being used directly.
        std::shared_ptr<void> asset = ctx.LoadAsset(j["template"], typeid(Template), "template", nullptr);
        if (!asset) return false;
        auto source = std::static_pointer_cast<Template>(asset);
        if (!source->Root()) return ctx.Fail("a template with an object");
        // The copy's root sits at level `depth`, so its deepest object is at depth - 1 + below. At
        // level 98 a tree 3 deep reaches 100 and fits; one 4 deep reaches 101 and is refused.
        if (const int below = TreeDepth(*source->Root()); depth - 1 + below > kMaxObjectDepth)
            return ctx.Fail("a template that fits here: " + TooDeep() + ", and this one is " +
                            std::to_string(below) + " deep at level " + std::to_string(depth));
        ctx.Pop();
        // CopyTree fills the table with pairs of source and copy, which turns the source's ids
        // into ids of this instance.
        RemapTable table;
        o = t.CopyTree(*source->Root(), parent, table);
        auto& ids = ctx.instanceIds_[o];
        // Only the tree under Root() is copied, so an id that belongs to another root of the
        // source has no copy and is left out.
        for (const auto& [id, target] : source->Ids())
            if (Object* mapped = table.Find(target)) ids[id] = mapped;
        if (!ReadOverrides(ctx, j, ids, pending)) return false;
    } else {
        o = &t.CreateObject("Object", parent);
    }
    // For an instance these steps work on the copy's root: placement given here replaces the
    // template's, while components and children are added to those it brought along.
    if (!ReadId(ctx, j, t, o)) return false;
    if (!ReadPlacement(ctx, j, *o)) return false;
    if (!ReadComponents(ctx, j, t, *o, pending)) return false;
    return ReadChildren(ctx, j, t, *o, pending, depth);
}

// Null means the read failed, with the reason in `ctx`; the half-built template is then dropped.
std::shared_ptr<Template> ReadTemplate(FileReadContext& ctx, const Json& j) {
    auto t = std::make_shared<Template>();
    ctx.target_ = t.get();
    std::vector<PendingFields> pending;
    if (!j.is_object()) {
        ctx.Fail("an object tree, or {\"objects\": [...]}");
        return nullptr;
    }
    // The list form is taken only without "name", "components" and "children". With one of them
    // the file is read as a single object, where "objects" is refused as an unknown key.
    if (j.contains("objects") && !j.contains("components") && !j.contains("children") && !j.contains("name")) {
        // Any other key beside the list is looked up so that the fault can point at it.
        if (j.size() != 1) {
            for (auto it = j.begin(); it != j.end(); ++it)
                if (it.key() != "objects") {
                    ctx.Push(it.key());
                    ctx.Fail("only \"objects\" beside the list of objects");
                    return nullptr;
                }
        }
        ctx.Push("objects");
        const Json& list = j["objects"];
        if (!list.is_array()) {
            ctx.Fail("a list of objects");
            return nullptr;
        }
        for (size_t i = 0; i < list.size(); ++i) {
            ctx.Push(i);
            // Each root starts at level 1, so the depth limit applies to each tree and not to
            // their number.
            if (!ReadObject(ctx, list[i], *t, nullptr, pending, 1)) return nullptr;
            ctx.Pop();
        }
        ctx.Pop();
    } else if (!ReadObject(ctx, j, *t, nullptr, pending, 1)) {
        return nullptr;
    }
    // Fields last, so that references may point forwards in the file.
    for (const PendingFields& p : pending) {
        // Restores the path the component had in the first pass, so that a bad field is reported
        // as, say, "/components/0/speed".
        for (const std::string& segment : p.path) ctx.Push(segment);
        const TypeInfo& type = p.component->Type();
        // The names in braces were handled in the first pass and are not fields. A "set" entry has
        // no such names, so a key like "enabled" there is treated as a field.
        const bool ok = p.fieldsOnly ? type.ReadFields(type.fromComponent(p.component), *p.json, ctx)
                        : p.kindInComponentKey
                            ? type.ReadFields(type.fromComponent(p.component), *p.json, ctx, {"component", "id", "enabled"})
                            : type.ReadFields(type.fromComponent(p.component), *p.json, ctx, {"type", "id", "enabled"});
        if (!ok) return nullptr;
        for (size_t i = 0; i < p.path.size(); ++i) ctx.Pop();
    }
    return t;
}

// Reading a template needs the id tables of FileReadContext, so any other kind of context is
// refused.
std::shared_ptr<void> LoadTemplateAsset(const Json& j, ReadContext& ctx) {
    auto* file = dynamic_cast<FileReadContext*>(&ctx);
    if (!file) {
        ctx.Fail("a path to a template file");
        return nullptr;
    }
    return ReadTemplate(*file, j);
}

}  // namespace

Result<std::shared_ptr<void>> AssetDatabase::LoadAny(const std::string& path, std::type_index type, const char* typeName,
                                                     ReadContext::AssetLoader fallback) {
    Result<std::string> cleaned = CleanAssetPath(path);
    if (!cleaned) {
        return Problem{path, "", cleaned.Error().expected};
    }
    const std::string clean = std::move(*cleaned);
    // The cleaned path lets different spellings of it share one entry. The type is part of the key
    // because the same file read as two types gives two unrelated objects behind void pointers.
    const auto key = std::make_pair(clean, type);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    Result<std::string> resolved = ResolvePath(clean);
    if (!resolved) return resolved.Error();
    const std::string file = std::move(*resolved);
    // Catches a file that names itself directly or through others, as when a names b and b names
    // a. Only names are compared, so asking for the file as another type is refused too.
    if (loading_.count(clean)) {
        return Problem{clean, "", std::string("a ") + typeName + " that does not contain itself"};
    }
    // With 16 files in progress a seventeenth is refused. Files named side by side do not add up,
    // since each leaves the set when it is done.
    if (loading_.size() >= static_cast<size_t>(kMaxFileDepth)) {
        return Problem{clean, "", "files nested at most " + std::to_string(kMaxFileDepth) +
                              " deep (a file naming a file naming a file ...)"};
    }
    std::string text;
    if (!ReadFileBytes(file, text)) {
        // errno belongs to the read just above, so no other call may come between them.
        return Problem{clean, "", "a readable file (" + ReadFaultText(errno) + ")"};
    }
    Result<std::shared_ptr<void>> asset = AnyFromText(text, clean, type, typeName, fallback);
    // Only a success is stored, so a file that failed is read again on the next request.
    if (asset) cache_[key] = *asset;
    return asset;
}

// Shared by LoadAny and FromText. It does not touch the cache itself, which is why assets from
// FromText are not remembered under their name.
Result<std::shared_ptr<void>> AssetDatabase::AnyFromText(const std::string& text, const std::string& clean,
                                                         std::type_index type, const char* typeName,
                                                         ReadContext::AssetLoader fallback) {
    Result<Json> parsed = ParseJson(text, clean);
    if (!parsed) {
        return parsed.Error();
    }
    const Json& j = *parsed;
    Loader loader = nullptr;
    if (type == std::type_index(typeid(Template))) {
        loader = &LoadTemplateAsset;
    } else if (auto it = Loaders().find(type); it != Loaders().end()) {
        loader = it->second;
    } else {
        loader = fallback;
    }
    if (!loader) {
        return Problem{clean, "", std::string("an asset kind that can be loaded (") + typeName + " has no loader)"};
    }
    // False when an outer call is already reading this name. Only the call that added the name
    // removes it; otherwise the outer read would lose its protection against cycles.
    const bool outermost = loading_.insert(clean).second;
    FileReadContext ctx(*this, clean);
    std::shared_ptr<void> asset = loader(j, ctx);
    // Runs while the name is still in loading_, so files loaded by a deferred check are covered by
    // the cycle test too.
    if (asset && !ctx.Failed()) ctx.RunDeferred();
    if (outermost) loading_.erase(clean);
    // An asset returned after a Fail is refused as well. A loader that gives null without calling
    // Fail gets the general message below.
    if (ctx.Failed() || !asset) {
        Problem fault = ctx.Fault();
        if (fault.Empty()) fault = {clean, "", std::string("a valid ") + typeName};
        return fault;
    }
    if (type == std::type_index(typeid(Template))) std::static_pointer_cast<Template>(asset)->SetAssetPath(clean);
    return asset;
}

Result<std::shared_ptr<Template>> AssetDatabase::LoadTemplate(const std::string& path) {
    Result<std::shared_ptr<void>> any = LoadAny(path, typeid(Template), "template", nullptr);
    if (!any) return any.Error();
    // The cast from void is sound because the cache key and the loader were both chosen by the
    // same Template type.
    return std::static_pointer_cast<Template>(*any);
}

// Follows the steps of AnyFromText but does not enter `name` in loading_. A text named "a.json"
// may therefore refer to "a.json" and gets the file of that name from the assets folder.
Result<std::shared_ptr<Template>> AssetDatabase::TemplateFromText(const std::string& text, const std::string& name) {
    Result<Json> parsed = ParseJson(text, name);
    if (!parsed) {
        return parsed.Error();
    }
    const Json& j = *parsed;
    FileReadContext ctx(*this, name);
    auto t = ReadTemplate(ctx, j);
    if (t && !ctx.Failed()) ctx.RunDeferred();
    if (ctx.Failed() || !t) {
        Problem fault = ctx.Fault();
        if (fault.Empty()) fault = {name, "", "a valid template"};
        return fault;
    }
    t->SetAssetPath(name);
    return t;
}

// Templates need no entry in the loader table, since AnyFromText selects LoadTemplateAsset for
// them directly.
void RegisterAssetTypes() {}

}  // namespace lootline
