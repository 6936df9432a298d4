// Field reflection: every component type, authored record and data asset declares its fields once
// (name, type, default, range) for the loader, for copying templates and for the authoring tools.
//
//   struct Wheel : Component {
//       LOOTLINE_TYPE(Wheel)
//       float speed = 2;               // the default is the member's initial value
//       Ref<SceneObject> axle;
//       void Spin();
//   };
//   void Wheel::Describe(TypeBuilder<Wheel>& t) {
//       t.Field("speed", &Wheel::speed).Above(0).Unit("units/s");
//       t.Field("axle", &Wheel::axle);
//       t.Method("Spin", &Wheel::Spin);   // callable from authored events
//   }
//   ...  Registry::Get().Add<Wheel>();   // once, in the module's Register function
//
// Field types: bool, int32, float, double, std::string, enums declared with LOOTLINE_ENUM, Vec2,
// Vec3, Vec4, Quat (Euler degrees in files), Color, Curve, Ref<SceneObject>, Ref<SomeComponent>,
// std::shared_ptr<SomeAsset>, TemplateRef<SomeComponent>, std::vector of any of these, and
// described records (plain structs with LOOTLINE_TYPE).
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Curve.h"
#include "engine/core/Json.h"
#include "engine/core/Math.h"
#include "engine/core/Problem.h"
#include "engine/scene/Ref.h"

namespace lootline {

class Component;
class SceneObject;
class TypeInfo;
class Template;

// ---- enums ----------------------------------------------------------------------------------

struct EnumTable {
    std::vector<std::pair<std::string, int32_t>> entries;
    const char* NameOf(int32_t v) const;
    bool ValueOf(std::string_view name, int32_t& out) const;
};
// Parses "A, B = 5, C" (C is 6).
EnumTable ParseEnumTable(const char* text);

// Declares `enum class E : int32_t { ... }` with its names, usable as a field type.
#define LOOTLINE_ENUM(E, ...)                                                            \
    enum class E : int32_t { __VA_ARGS__ };                                              \
    inline const ::lootline::EnumTable& EnumTableOf(E*) {                                \
        static const ::lootline::EnumTable table = ::lootline::ParseEnumTable(#__VA_ARGS__); \
        return table;                                                                    \
    }

// ---- reading ----------------------------------------------------------------------------------

// Maps objects of a template to their copies while a copy is made.
struct RemapTable {
    std::unordered_map<const Object*, Object*> map;
    Object* Find(const Object* o) const {
        auto it = map.find(o);
        return it == map.end() ? nullptr : it->second;
    }
};

// What the loader offers to field readers: the JSON path for messages, reference resolution and
// asset loading. The asset loader implements it; a plain ReadContext reads values without
// references (tests, tools).
class ReadContext {
public:
    virtual ~ReadContext() = default;

    // Records the first failure: `expected` describes what the value at the current path should
    // have been. Always answers false, so readers can `return ctx.Fail("a number");`.
    bool Fail(const std::string& expected);
    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }          // what was expected
    const std::string& ErrorPath() const { return errorPath_; }  // JSON pointer, "/a/0/b"
    void Push(std::string_view segment);
    void Push(size_t index);
    void Pop();
    std::string Path() const;
    const std::vector<std::string>& PathSegments() const { return path_; }

    // A reference inside the file being loaded, by id; `componentType` null for scene objects.
    // Answers null and fails when the id is unknown or the object has no such component.
    virtual Object* ResolveRef(const Json& value, const TypeInfo* componentType);
    // An asset by path relative to the assets folder (a string) or inline (an object).
    using AssetLoader = std::shared_ptr<void> (*)(const Json& json, ReadContext& ctx);
    virtual std::shared_ptr<void> LoadAsset(const Json& value, std::type_index type,
                                            const char* typeName, AssetLoader fallback);
    // Late checks that need the whole file (e.g. a method bound by name on a referenced
    // component): run by the loader after every field has been read, in order.
    virtual void Defer(std::function<bool(ReadContext&)> check);

private:
    std::vector<std::string> path_;
    std::string error_, errorPath_;
};

// ---- descriptions ----------------------------------------------------------------------------

// Authored lengths stay in ranges that keep every value made from them finite (a side wall 1e20
// wide would turn the hand's borders round and the path's length into infinity): positions and
// offsets within ±kMaxPosition units, sizes, distances and radii at most kMaxSize units, speeds
// at most kMaxSize units a second. No level comes near them.
inline constexpr double kMaxPosition = 1e5;
inline constexpr double kMaxSize = 1e4;

struct FieldRange {
    bool hasMin = false, minExclusive = false, hasMax = false, maxExclusive = false;
    double min = 0, max = 0;
    // Whether `v` is inside; the Problem's `expected` is "a number above 0" and the like (the
    // reader adds the file and the pointer).
    Result<void> Check(double v) const;
    // The same for each of `n` numbers (a vector's components): "[x, y, z], each a number ...".
    Result<void> CheckEach(const float* v, size_t n) const;
    // From -limit to limit.
    static FieldRange Within(double limit) { return {true, false, true, false, -limit, limit}; }
};

struct FieldInfo {
    std::string name;
    std::string typeName;  // for tools: "float", "Ref<HandController>", "list<LevelDataItem>"
    std::string unit;      // for tools: "s", "units", "degrees"
    FieldRange range;
    bool required = false;  // a reference the kind cannot work without: none is refused at load
    std::function<bool(const FieldInfo&, void* obj, const Json&, ReadContext&)> read;
    std::function<Json(const void* obj)> write;
    std::function<void(void* dst, const void* src)> copy;
    std::function<void(void* obj, const RemapTable&)> remap;  // empty when no references
};

enum class ArgKind { None, Bool, Int, Float, String };

struct MethodInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(void* obj, const Json& arg)> call;
};

class TypeInfo {
public:
    std::string name;
    std::type_index type = typeid(void);
    int executionOrder = 0;  // lower runs first within each step
    bool isComponent = false;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    // Names older data may still carry that nothing reads any more: a read passes over them.
    std::vector<std::string> ignoredFields;
    // Checks between fields, run once a read has set every field it was given: each names the
    // field it blames and answers what was expected there ("" when the values agree). A required
    // reference is one of them, so a file that leaves it out is refused at that field.
    struct Rule {
        std::string field;
        std::function<std::string(const void* obj)> problem;
    };
    std::vector<Rule> rules;
    std::function<std::unique_ptr<Component>()> create;  // components only
    void* (*fromComponent)(Component*) = nullptr;       // Component* -> T* as void*
    bool (*isInstance)(const Component*) = nullptr;
    std::function<void*()> createRecord;                // records: new T (for tools)
    std::function<void(void*)> destroyRecord;

    const FieldInfo* Field(std::string_view n) const;
    const MethodInfo* Method(std::string_view n) const;
    bool HasRefs() const;
    // Reads every field present in `json` (an object) into `obj`; unknown fields fail, but for
    // `ignored` and the type's own ignoredFields.
    bool ReadFields(void* obj, const Json& json, ReadContext& ctx,
                    std::initializer_list<std::string_view> ignored = {}) const;
    Json WriteFields(const void* obj) const;
    void CopyFields(void* dst, const void* src) const;
    void RemapFields(void* obj, const RemapTable& table) const;
};

template <class T>
concept Described = requires { T::kTypeName; };

template <class T>
const TypeInfo& TypeOf();

template <class T>
class TypeBuilder;

// Names every registered type, for loading by name.
class Registry {
public:
    static Registry& Get();
    template <class T>
    void Add() {
        AddInfo(TypeOf<T>());
    }
    void AddInfo(const TypeInfo& info);
    const TypeInfo* Find(std::string_view name) const;
    std::vector<const TypeInfo*> All() const;

private:
    std::map<std::string, const TypeInfo*, std::less<>> byName_;
};

// Declares the type's name and its Describe function inside a class.
#define LOOTLINE_TYPE(T)                                 \
public:                                                  \
    static constexpr const char* kTypeName = #T;         \
    static void Describe(::lootline::TypeBuilder<T>& t);

}  // namespace lootline

// TypeOf<T>, TypeBuilder<T> and the field traits come with engine/scene/Component.h.
