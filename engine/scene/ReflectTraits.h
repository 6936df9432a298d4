// How each field type is read from JSON, written back, copied and remapped; TypeOf<T> and
// TypeBuilder<T>. Included by Component.h: include that, not this.
#pragma once

#include <cmath>
#include <type_traits>

#include "engine/core/TraceEvent.h"
#include "engine/scene/Reflect.h"

namespace lootline {

// True for an enum that has an EnumTableOf overload, as LOOTLINE_ENUM declares. Other enums do not
// match the enum traits below.
template <class T>
concept HasEnumTable = std::is_enum_v<T> && requires(T* p) { EnumTableOf(p); };

// The name used in messages and type names for tools. It reads kTypeName directly instead of
// calling TypeOf<T>(), so a type whose Describe adds a reference to its own type does not enter
// TypeOf while that is still building the same TypeInfo.
template <class T>
std::string TypeNameOf() {
    if constexpr (Described<T>) {
        return T::kTypeName;
    } else if constexpr (std::is_same_v<T, SceneObject>) {
        // Tested before the Object case: a scene object is an Object too and would otherwise be
        // named "Component".
        return "SceneObject";
    } else if constexpr (std::is_same_v<T, Template>) {
        return "template";
    } else if constexpr (std::is_base_of_v<Object, T>) {
        return "Component";
    } else {
        return "asset";
    }
}

// The contract the specializations share: Read answers false only after a failure has been
// recorded in the context, Write gives the JSON value, and Name gives the type's name for tools.
// kRefs says whether Remap must be called after a copy, and Wanted exists only for types with a
// none state. Enable lets one specialization cover a family of types, such as all floating-point
// ones.
template <class T, class Enable = void>
struct FieldTraits;  // no traits: not a supported field type

template <>
struct FieldTraits<bool> {
    static constexpr bool kRefs = false;
    static std::string Name() { return "bool"; }
    static bool Read(const Json& j, bool& v, ReadContext& c) {
        if (!j.is_boolean()) return c.Fail("true or false");
        v = j.get<bool>();
        return true;
    }
    static Json Write(const bool& v) { return v; }
};

template <>
struct FieldTraits<int32_t> {
    static constexpr bool kRefs = false;
    static std::string Name() { return "int"; }
    // Accepts whole numbers in either JSON form, so 3 and 3.0 both give 3 while 3.5 is refused.
    static bool Read(const Json& j, int32_t& v, ReadContext& c) {
        if (j.is_number_integer()) {
            // Read at 64 bits first so that a value such as 3000000000 can be seen to be too large
            // before it is narrowed.
            const int64_t x = j.get<int64_t>();
            if (x < std::numeric_limits<int32_t>::min() || x > std::numeric_limits<int32_t>::max())
                return c.Fail("a whole number in the 32-bit range");
            v = static_cast<int32_t>(x);
            return true;
        }
        if (j.is_number_float()) {
            const double d = j.get<double>();
            // Infinity fails the magnitude test and NaN fails the equality, so neither reaches the
            // cast.
            if (std::floor(d) == d && std::abs(d) < 2147483647.0) {
                v = static_cast<int32_t>(d);
                return true;
            }
        }
        return c.Fail("a whole number");
    }
    static Json Write(const int32_t& v) { return v; }
};

template <class F>
struct FieldTraits<F, std::enable_if_t<std::is_floating_point_v<F>>> {
    static constexpr bool kRefs = false;
    static std::string Name() { return "float"; }
    static bool Read(const Json& j, F& v, ReadContext& c) {
        if (!j.is_number()) return c.Fail("a number");
        const double d = j.get<double>();
        if (!std::isfinite(d)) return c.Fail("a finite number");
        // A double can be finite and still not fit: 1e39 in a float field is refused here, since
        // the cast would be undefined. For a double field this test passes every finite value.
        if (std::abs(d) > static_cast<double>(std::numeric_limits<F>::max()))
            return c.Fail("a number within the range of a float (at most about 3.4e38 either way)");
        v = static_cast<F>(d);
        return true;
    }
    static Json Write(const F& v) { return v; }
};

template <>
struct FieldTraits<std::string> {
    static constexpr bool kRefs = false;
    static std::string Name() { return "string"; }
    static bool Read(const Json& j, std::string& v, ReadContext& c) {
        if (!j.is_string()) return c.Fail("a string");
        v = j.get<std::string>();
        return true;
    }
    static Json Write(const std::string& v) { return v; }
};

template <class E>
struct FieldTraits<E, std::enable_if_t<HasEnumTable<E>>> {
    static constexpr bool kRefs = false;
    // The null pointer is never followed; its type alone picks the EnumTableOf overload for E.
    static const EnumTable& Table() { return EnumTableOf(static_cast<E*>(nullptr)); }
    // Lists the names in declaration order, so "A, B = 5, C" becomes "enum(A|B|C)". The text also
    // serves in the failure messages of Read.
    static std::string Name() {
        std::string n = "enum(";
        for (size_t i = 0; i < Table().entries.size(); ++i)
            n += (i ? "|" : "") + Table().entries[i].first;
        return n + ")";
    }
    // Takes a name or the number of a listed entry. With the table "A, B = 5, C", both "B" and 5
    // give B, while 3 is refused because no entry has it. A number written as 5.0 is refused too,
    // unlike in an int field.
    static bool Read(const Json& j, E& v, ReadContext& c) {
        int32_t x = 0;
        if (j.is_string()) {
            if (!Table().ValueOf(j.get<std::string>(), x)) return c.Fail("one of " + Name());
        } else if (j.is_number_integer()) {
            if (!FieldTraits<int32_t>::Read(j, x, c)) return false;
            if (!Table().NameOf(x)) return c.Fail("one of " + Name() + " or the number of one (" + std::to_string(x) + " is none)");
        } else {
            return c.Fail("one of " + Name() + " or a whole number");
        }
        v = static_cast<E>(x);
        return true;
    }
    // Prefers the name; a value without an entry is written as its bare number. Where two names
    // share a value, the first listed is written, whichever was read.
    static Json Write(const E& v) {
        const char* n = Table().NameOf(static_cast<int32_t>(v));
        if (n) return std::string(n);
        return static_cast<int32_t>(v);
    }
};

// A trace event is named as the trace spells it, and only a registered one is taken (the lists
// are registered with the types): a cue on a misspelt event would never play.
template <>
struct FieldTraits<TraceEvent> {
    static constexpr bool kRefs = false;
    static std::string Name() { return "traceEvent"; }
    static bool Read(const Json& j, TraceEvent& v, ReadContext& c) {
        if (!j.is_string()) return c.Fail(ExpectedTraceEvent(""));
        // get_ref looks at the string inside the JSON value without copying it, which needs the
        // is_string test above to have passed.
        const std::optional<TraceEvent> e = FindTraceEvent(j.get_ref<const std::string&>());
        if (!e) return c.Fail(ExpectedTraceEvent(j.get_ref<const std::string&>()));
        v = *e;
        return true;
    }
    static Json Write(const TraceEvent& v) { return std::string(v.Name()); }
};

// Reads N numbers from an array.
bool ReadNumbers(const Json& j, float* out, size_t n, ReadContext& c, const char* expected);

template <>
struct FieldTraits<Vec2> {
    static constexpr bool kRefs = false;
    static std::string Name() { return "vec2"; }
    // Passing the address of x relies on the components lying next to each other as floats. A
    // failure on y leaves the new x in place, because ReadNumbers stores as it goes. The wider
    // vectors below work the same way.
    static bool Read(const Json& j, Vec2& v, ReadContext& c) { return ReadNumbers(j, &v.x, 2, c, "[x, y]"); }
    static Json Write(const Vec2& v) { return Json::array({v.x, v.y}); }
};
template <>
struct FieldTraits<Vec3> {
    static constexpr bool kRefs = false;
    static std::string Name() { return "vec3"; }
    static bool Read(const Json& j, Vec3& v, ReadContext& c) { return ReadNumbers(j, &v.x, 3, c, "[x, y, z]"); }
    static Json Write(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
};
template <>
struct FieldTraits<Vec4> {
    static constexpr bool kRefs = false;
    static std::string Name() { return "vec4"; }
    static bool Read(const Json& j, Vec4& v, ReadContext& c) { return ReadNumbers(j, &v.x, 4, c, "[x, y, z, w]"); }
    static Json Write(const Vec4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
};
// Rotations are written as Euler degrees [x, y, z].
template <>
struct FieldTraits<Quat> {
    static constexpr bool kRefs = false;
    static std::string Name() { return "rotation"; }
    static bool Read(const Json& j, Quat& v, ReadContext& c);
    static Json Write(const Quat& v);
};
// [r, g, b], [r, g, b, a] or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldTraits<Color> {
    static constexpr bool kRefs = false;
    static std::string Name() { return "color"; }
    static bool Read(const Json& j, Color& v, ReadContext& c);
    static Json Write(const Color& v) { return Json::array({v.r, v.g, v.b, v.a}); }
};
// A number (constant), "linear", "easeInOut", [[t, v], ...] (smooth tangents) or
// {"keys": [[t, v, inTangent, outTangent], ...]}.
template <>
struct FieldTraits<Curve> {
    static constexpr bool kRefs = false;
    static std::string Name() { return "curve"; }
    static bool Read(const Json& j, Curve& v, ReadContext& c);
    static Json Write(const Curve& v);
};

// A reference is read by asking the context for the object, so what a value may look like depends
// on the context in use. Read leaves v alone on failure.
template <class T>
struct FieldTraits<Ref<T>> {
    static constexpr bool kRefs = true;
    static std::string Name() { return "Ref<" + TypeNameOf<T>() + ">"; }
    // What a required one that is none should have been.
    static std::string Wanted() {
        if constexpr (std::is_same_v<T, SceneObject>) {
            return "the id of a scene object in this file";
        } else {
            return "the id of a " + TypeNameOf<T>() + " in this file";
        }
    }
    static bool Read(const Json& j, Ref<T>& v, ReadContext& c) {
        // Null is a valid way to write none and never reaches the resolver. Where a field is
        // Required, its rule refuses the none later, once the other fields have been read.
        if (j.is_null()) {
            v.Reset();
            return true;
        }
        const TypeInfo* type = nullptr;
        // A null type tells the resolver that a scene object is wanted rather than one of its
        // components.
        if constexpr (!std::is_same_v<T, SceneObject>) type = &TypeOf<T>();
        Object* o = c.ResolveRef(j, type);
        // Covers a resolver that answers null without recording why; if it did record a failure,
        // that message stands.
        if (!o) return c.Failed() ? false : c.Fail("a reference");
        // Checks the object the resolver gave, so one of another type becomes a read failure
        // instead of a bad pointer.
        T* t = dynamic_cast<T*>(o);
        if (!t) return c.Fail("a reference to a " + TypeNameOf<T>());
        v = Ref<T>(t);
        return true;
    }
    static Json Write(const Ref<T>& v);
    // Redirects a copied reference from the original's target to the matching copy. A target
    // missing from the table lies outside what was copied, so the reference keeps pointing at it.
    static void Remap(Ref<T>& v, const RemapTable& table) {
        // Uses the stored pointer instead of Get(), so the lookup works even when the target is no
        // longer alive; the pointer serves as a key and is not read through.
        if (!v.Unchecked()) return;
        if (Object* o = table.Find(static_cast<const Object*>(v.Unchecked()))) v = Ref<T>(dynamic_cast<T*>(o));
    }
};

template <class T>
struct FieldTraits<std::vector<T>> {
    static constexpr bool kRefs = FieldTraits<T>::kRefs;
    static std::string Name() { return "list<" + FieldTraits<T>::Name() + ">"; }
    // Builds a new list and moves it into v only at the end, so a failure in any item leaves the
    // old list whole. A successful read replaces the old items and does not append to them.
    static bool Read(const Json& j, std::vector<T>& v, ReadContext& c) {
        if (!j.is_array()) return c.Fail("a list");
        std::vector<T> out;
        out.reserve(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            // The index becomes part of the path, so a bad number in the third item of "speeds" is
            // reported at /speeds/2.
            c.Push(i);
            T item{};
            if (!FieldTraits<T>::Read(j[i], item, c)) return false;
            out.push_back(std::move(item));
            c.Pop();
        }
        v = std::move(out);
        return true;
    }
    static Json Write(const std::vector<T>& v) {
        Json a = Json::array();
        for (const T& x : v) a.push_back(FieldTraits<T>::Write(x));
        return a;
    }
    static void Remap(std::vector<T>& v, const RemapTable& table) {
        // Decided at compile time: for items without references there is no loop, and
        // FieldTraits<T> needs no Remap.
        if constexpr (kRefs)
            for (T& x : v) FieldTraits<T>::Remap(x, table);
    }
};

// An authored record: a plain struct with LOOTLINE_TYPE, read from an object of its fields.
template <class T>
struct FieldTraits<T, std::enable_if_t<Described<T> && !std::is_base_of_v<Object, T>>> {
    static constexpr bool kRefs = true;  // conservatively: its fields may hold references
    static std::string Name() { return T::kTypeName; }
    static bool Read(const Json& j, T& v, ReadContext& c) {
        if (!j.is_object()) return c.Fail(std::string("an object (") + T::kTypeName + ")");
        // Reads in place through the record's own table, so its ranges and rules apply at any
        // depth, and a failure can leave v partly filled.
        return TypeOf<T>().ReadFields(&v, j, c);
    }
    static Json Write(const T& v) { return TypeOf<T>().WriteFields(&v); }
    static void Remap(T& v, const RemapTable& table) { TypeOf<T>().RemapFields(&v, table); }
};

// An asset: a path relative to the assets folder, or the asset written inline. Asset types
// register a loader with the asset module; described records load by their fields.
template <class T>
struct FieldTraits<std::shared_ptr<T>> {
    // Copies share the same asset through the pointer, so there is nothing to remap even if the
    // asset is a described record.
    static constexpr bool kRefs = false;
    static std::string Name() { return "asset<" + TypeNameOf<T>() + ">"; }
    static std::string Wanted() { return "a " + TypeNameOf<T>() + ": a path to its file, or the asset inline"; }
    // Matches the AssetLoader signature so that Read can pass it as a plain function pointer. The
    // conversion to shared_ptr<void> keeps the deleter for T, so the record is destroyed properly
    // later.
    static std::shared_ptr<void> LoadRecord(const Json& j, ReadContext& c) {
        if constexpr (Described<T> && !std::is_base_of_v<Object, T>) {
            auto v = std::make_shared<T>();
            if (!FieldTraits<T>::Read(j, *v, c)) return nullptr;
            return v;
        } else {
            (void)j;
            (void)c;
            return nullptr;
        }
    }
    static bool Read(const Json& j, std::shared_ptr<T>& v, ReadContext& c) {
        if (j.is_null()) {
            v.reset();
            return true;
        }
        ReadContext::AssetLoader fallback = nullptr;
        // Stays null for types that are not described records, which tells the context that the
        // fields cannot be read generically.
        if constexpr (Described<T> && !std::is_base_of_v<Object, T>) fallback = &LoadRecord;
        // The name is a temporary string that dies at the end of this statement, so LoadAsset must
        // not keep the pointer.
        std::shared_ptr<void> a = c.LoadAsset(j, typeid(T), TypeNameOf<T>().c_str(), fallback);
        if (!a) return c.Failed() ? false : c.Fail("an asset (" + TypeNameOf<T>() + ")");
        // An unchecked cast: the loader has to answer an object of exactly the type it was asked
        // for by typeid(T).
        v = std::static_pointer_cast<T>(a);
        return true;
    }
    static Json Write(const std::shared_ptr<T>& v);
};

// ---- TypeOf and TypeBuilder --------------------------------------------------------------

// Field types with a none state (references, assets, templates): the ones that may be Required.
template <class F>
concept CanBeNone = requires { FieldTraits<F>::Wanted(); };

// Fills one TypeInfo while T::Describe runs inside TypeOf<T>(). It holds only a reference to that
// TypeInfo, so the functions it stores capture member pointers and strings by value and never the
// builder itself.
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class F>
    class FieldSetter {
    public:
        FieldSetter(TypeInfo& info, size_t index, F T::*member) : info_(info), index_(index), member_(member) {}
        // The four bounds go through SetMin and SetMax, and a later call for the same side
        // replaces the earlier one. Above(0).AtMost(10) accepts 10 but not 0.
        FieldSetter& Above(double v) { return SetMin(v, true); }
        FieldSetter& AtLeast(double v) { return SetMin(v, false); }
        FieldSetter& Below(double v) { return SetMax(v, true); }
        FieldSetter& AtMost(double v) { return SetMax(v, false); }
        // -limit to limit (kMaxPosition for a position, say); on a vector, for each component.
        FieldSetter& Within(double limit) { return AtLeast(-limit).AtMost(limit); }
        // A label for tools; the value itself is not converted or checked by it.
        FieldSetter& Unit(const char* unit) {
            // Assigned from a built string: assigning the pointer itself makes g++ 12 report a
            // memcpy overlap inside std::string that cannot happen (-Wrestrict, at -O2).
            info_.fields[index_].unit = std::string(unit);
            return *this;
        }
        // A reference the kind cannot work without: a file that leaves it out or sets it to null
        // is refused at load, with the field's pointer. Code may then use it without testing it.
        // Keep a field optional where none is a state the kind documents and handles.
        FieldSetter& Required()
            requires CanBeNone<F>
        {
            FieldInfo& f = info_.fields[index_];
            f.required = true;
            const std::string problem =
                FieldTraits<F>::Wanted() + " (" + info_.name + " cannot work without its " + f.name + ")";
            info_.rules.push_back({f.name, [m = member_, problem](const void* o) {
                                       // Runs against the filled object, long after the setter is
                                       // gone, hence the copies of the member pointer and the
                                       // message. An empty string means that the reference, asset
                                       // or template is present.
                                       return static_cast<bool>(static_cast<const T*>(o)->*m) ? std::string() : problem;
                                   }});
            return *this;
        }

    private:
        FieldSetter& SetMin(double v, bool exclusive) {
            auto& r = info_.fields[index_].range;
            r.hasMin = true;
            r.min = v;
            r.minExclusive = exclusive;
            return *this;
        }
        FieldSetter& SetMax(double v, bool exclusive) {
            auto& r = info_.fields[index_].range;
            r.hasMax = true;
            r.max = v;
            r.maxExclusive = exclusive;
            return *this;
        }
        TypeInfo& info_;
        // An index rather than a pointer, because the next Field() call may move the whole fields
        // vector.
        size_t index_;
        F T::*member_;
    };

    // Turns a member pointer into functions that work on a void*, which must be the address of a
    // T. The field is added at once, and the setter returned then edits that entry.
    template <class F>
    FieldSetter<F> Field(const char* name, F T::*member) {
        FieldInfo f;
        f.name = name;
        f.typeName = FieldTraits<F>::Name();
        // The FieldInfo comes in as an argument because its range is set by the chained calls,
        // after this function has been stored. Capturing the range here would fix it as empty.
        f.read = [member](const FieldInfo& fi, void* obj, const Json& j, ReadContext& c) {
            F& v = static_cast<T*>(obj)->*member;
            // The value is stored before its range is tested, so a number out of range is in the
            // object when the read fails.
            if (!FieldTraits<F>::Read(j, v, c)) return false;
            // The range applies to plain numbers and, component by component, to Vec2 and Vec3;
            // values of other types are not compared with it.
            if constexpr (std::is_arithmetic_v<F>) {
                const Result<void> inside = fi.range.Check(static_cast<double>(v));
                if (!inside) return c.Fail(inside.Error().expected);
            } else if constexpr (std::is_same_v<F, Vec2> || std::is_same_v<F, Vec3>) {
                const Result<void> inside = fi.range.CheckEach(&v.x, F::length());
                if (!inside) return c.Fail(inside.Error().expected);
            }
            return true;
        };
        f.write = [member](const void* obj) { return FieldTraits<F>::Write(static_cast<const T*>(obj)->*member); };
        f.copy = [member](void* dst, const void* src) {
            static_cast<T*>(dst)->*member = static_cast<const T*>(src)->*member;
        };
        // Left empty for types without references, which is how HasRefs and RemapFields know to
        // pass over the field.
        if constexpr (FieldTraits<F>::kRefs) {
            f.remap = [member](void* obj, const RemapTable& table) {
                FieldTraits<F>::Remap(static_cast<T*>(obj)->*member, table);
            };
        }
        info_.fields.push_back(std::move(f));
        return FieldSetter<F>(info_, info_.fields.size() - 1, member);
    }

    // A name the data may carry that nothing reads: the loader passes over it.
    void Ignored(const char* name) { info_.ignoredFields.emplace_back(name); }

    // A check between fields (`minZ` below `maxZ`, say): `problem` answers what `field` should
    // have been, or "" when the values agree. A read that breaks it fails at `field`.
    void Rule(const char* field, std::function<std::string(const T&)> problem) {
        // The typed check is wrapped to take a void*, as the rules of all types share one
        // signature.
        info_.rules.push_back({field, [problem](const void* o) { return problem(*static_cast<const T*>(o)); }});
    }

    // Operations callable by name from authored events: void(), void(bool), void(int),
    // void(float), void(const std::string&), or a function taking T& (and one such argument).
    void Method(const char* name, void (T::*m)()) {
        // The pointer must be the one fromComponent gives. A Component* passed as a void* could be
        // off by the offset of the base inside T.
        Add(name, ArgKind::None, [m](void* o, const Json&) { (static_cast<T*>(o)->*m)(); });
    }
    void Method(const char* name, void (T::*m)(bool)) {
        // Only a JSON true calls the method with true; a missing argument, a number or a string
        // counts as false.
        Add(name, ArgKind::Bool, [m](void* o, const Json& a) { (static_cast<T*>(o)->*m)(a.is_boolean() && a.get<bool>()); });
    }
    void Method(const char* name, void (T::*m)(int32_t)) {
        // Anything that is not a number becomes 0, and a fraction is cut off: 2.7 calls the method
        // with 2. The float and string forms fall back to 0 and an empty string in the same way.
        Add(name, ArgKind::Int, [m](void* o, const Json& a) { (static_cast<T*>(o)->*m)(a.is_number() ? a.get<int32_t>() : 0); });
    }
    void Method(const char* name, void (T::*m)(float)) {
        Add(name, ArgKind::Float, [m](void* o, const Json& a) { (static_cast<T*>(o)->*m)(a.is_number() ? a.get<float>() : 0.0f); });
    }
    void Method(const char* name, void (T::*m)(const std::string&)) {
        Add(name, ArgKind::String, [m](void* o, const Json& a) {
            (static_cast<T*>(o)->*m)(a.is_string() ? a.get<std::string>() : std::string());
        });
    }
    void Method(const char* name, void (*fn)(T&)) {
        Add(name, ArgKind::None, [fn](void* o, const Json&) { fn(*static_cast<T*>(o)); });
    }

    // Takes over the fields and operations of a described base class.
    template <class B>
    void Inherit() {
        // The entries of B expect a B*, while callers of T's table pass a T*, so each copied
        // function is wrapped in a cast. An order that B set through ExecutionOrder() is not taken
        // over.
        static_assert(std::is_base_of_v<B, T>);
        const TypeInfo& base = TypeOf<B>();
        for (const FieldInfo& bf : base.fields) {
            FieldInfo f = bf;
            // Goes through T* before B* so that the compiler can adjust the address. If B begins
            // 16 bytes into T, casting the void* straight to B* would miss it by those 16 bytes.
            auto up = [](void* o) -> void* { return static_cast<B*>(static_cast<T*>(o)); };
            auto cup = [](const void* o) -> const void* { return static_cast<const B*>(static_cast<const T*>(o)); };
            // Passes fi on, so the range checked is the one in T's own copy of the field.
            f.read = [r = bf.read, up](const FieldInfo& fi, void* o, const Json& j, ReadContext& c) { return r(fi, up(o), j, c); };
            f.write = [w = bf.write, cup](const void* o) { return w(cup(o)); };
            f.copy = [cp = bf.copy, up, cup](void* d, const void* s) { cp(up(d), cup(s)); };
            // Wrapping an empty function would make the field look as if it had references, and
            // calling it would throw.
            if (bf.remap) f.remap = [rm = bf.remap, up](void* o, const RemapTable& t) { rm(up(o), t); };
            info_.fields.push_back(std::move(f));
        }
        for (const TypeInfo::Rule& br : base.rules) {
            auto cup = [](const void* o) -> const void* { return static_cast<const B*>(static_cast<const T*>(o)); };
            // The wording was built while B was described, so the message of a required field
            // names B and not T.
            info_.rules.push_back({br.field, [p = br.problem, cup](const void* o) { return p(cup(o)); }});
        }
        info_.ignoredFields.insert(info_.ignoredFields.end(), base.ignoredFields.begin(), base.ignoredFields.end());
        for (const MethodInfo& bm : base.methods) {
            MethodInfo m = bm;
            m.call = [c = bm.call](void* o, const Json& a) { c(static_cast<B*>(static_cast<T*>(o)), a); };
            info_.methods.push_back(std::move(m));
        }
    }

    // Overrides kExecutionOrder, which TypeOf sets before it calls Describe.
    void ExecutionOrder(int order) { info_.executionOrder = order; }

private:
    void Add(const char* name, ArgKind kind, std::function<void(void*, const Json&)> call) {
        // Names are not compared here; TypeInfo::Method answers the first entry, so a method
        // inherited earlier hides a later one of the same name.
        info_.methods.push_back(MethodInfo{name, kind, std::move(call)});
    }
    TypeInfo& info_;
};

// Builds the description on first use and answers the same object from then on, so its address can
// be kept. Initialization of a local static runs once even with several threads, but Describe must
// not ask for TypeOf of its own type, as that would enter the initializer again.
template <class T>
const TypeInfo& TypeOf() {
    static const TypeInfo* info = [] {
        // Never deleted, so the pointers held by the registry stay valid until the program ends.
        auto* i = new TypeInfo();
        i->type = typeid(T);
        if constexpr (Described<T>) {
            // Set before Describe runs, since Required() builds the type's name into its message.
            i->name = T::kTypeName;
        } else {
            // The text is chosen by the compiler and can differ between platforms. A type that
            // comes here has no Describe, so its tables stay empty.
            i->name = typeid(T).name();
        }
        if constexpr (requires { T::kExecutionOrder; }) i->executionOrder = T::kExecutionOrder;
        if constexpr (std::is_base_of_v<Component, T>) {
            // An abstract component, or one without a default constructor, still gets its
            // description, but create stays empty and has to be tested before a call.
            i->isComponent = true;
            if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
                i->create = [] { return std::unique_ptr<Component>(new T()); };
            // The static_cast checks nothing, so the component must already be known to be a T;
            // isInstance is the test for that.
            i->fromComponent = [](Component* c) -> void* { return static_cast<T*>(c); };
            i->isInstance = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
        } else if constexpr (std::is_default_constructible_v<T>) {
            // The caller owns the new record and must hand it back to destroyRecord of the same
            // TypeInfo, as deleting through a void* would not run T's destructor.
            i->createRecord = [] { return static_cast<void*>(new T()); };
            i->destroyRecord = [](void* p) { delete static_cast<T*>(p); };
        }
        if constexpr (Described<T>) {
            TypeBuilder<T> b(*i);
            T::Describe(b);
        }
        return i;
    }();
    return *info;
}

template <class T>
Json FieldTraits<Ref<T>>::Write(const Ref<T>& v) {
    // None is written as null, which Read turns back into none. A target that has been destroyed
    // counts as none here too.
    if (!v) return nullptr;
    if constexpr (std::is_same_v<T, SceneObject>) {
        return v->Name();
    } else {
        // A component is named by the object that owns it, so the output does not tell two
        // components of one owner apart.
        return static_cast<const Component*>(v.Get())->OwnerName();
    }
}

template <class T>
Json FieldTraits<std::shared_ptr<T>>::Write(const std::shared_ptr<T>& v) {
    if (!v) return nullptr;
    if constexpr (requires { v->AssetPath(); }) {
        return v->AssetPath();
    } else {
        // A fixed marker for types without an AssetPath(); it carries nothing of the asset's
        // contents.
        return "(asset)";
    }
}

}  // namespace lootline
