/*
 * Turns authored or coded bindings into bound calls and runs them on live scene objects. Bind and
 * the JSON reader both go through CheckCall, which resolves the kind and operation names to type
 * data and checks the argument, so Invoke works with pointers instead of names. The target is held
 * as a Ref and its component is looked up again at each call, since either can disappear between
 * binding and running. When read from a file, the check that the target has the component is
 * deferred until the other objects exist.
 */
#include "engine/ui/AuthoredEvent.h"

#include <cmath>
#include <limits>

namespace lootline {

// The list is a function-local static that is not changed once built, so the MethodInfo pointers
// CheckCall hands out stay valid inside a BoundCall. The entry casts the void pointer straight
// back to SceneObject, which holds because Invoke passes the target itself when a call has no
// kind.
const std::vector<MethodInfo>& AuthoredEvent::ObjectOperations() {
    static const std::vector<MethodInfo> ops = {
        {"SetActive", ArgKind::Bool,
         [](void* o, const Json& a) { static_cast<SceneObject*>(o)->SetActive(a.is_boolean() && a.get<bool>()); }},
    };
    return ops;
}

namespace {

std::string NamesOf(const std::vector<MethodInfo>& methods) {
    std::string names;
    for (const MethodInfo& m : methods) names += (names.empty() ? "" : ", ") + m.name;
    return names;
}

// Accepts integers within the 32-bit range and floats without a fraction, so 3 and 3.0 pass while
// 3.5 and 3000000000 do not. Infinity and NaN fail the isfinite test.
bool IsWholeInt32(const Json& a) {
    if (a.is_number_integer()) {
        const int64_t x = a.get<int64_t>();
        return x >= std::numeric_limits<int32_t>::min() && x <= std::numeric_limits<int32_t>::max();
    }
    if (!a.is_number_float()) return false;
    const double d = a.get<double>();
    return std::isfinite(d) && std::floor(d) == d && std::abs(d) < 2147483647.0;
}

// Whether `a` suits an operation taking `kind`; the Problem says what it should have been, at
// "argument".
Result<void> CheckArgument(ArgKind kind, const Json& a, const std::string& what) {
    const auto wrong = [](std::string expected) { return Problem{"", "argument", std::move(expected)}; };
    switch (kind) {
        case ArgKind::None:
            if (a.is_null()) return {};
            return wrong("no argument (" + what + " takes none)");
        case ArgKind::Bool:
            if (a.is_boolean()) return {};
            return wrong("true or false as the argument of " + what);
        case ArgKind::Int:
            if (IsWholeInt32(a)) return {};
            return wrong("a whole number as the argument of " + what);
        case ArgKind::Float:
            // Integers pass as well, since is_number covers both, so an authored 2 suits a float
            // operation.
            if (a.is_number() && std::isfinite(a.get<double>())) return {};
            return wrong("a number as the argument of " + what);
        case ArgKind::String:
            if (a.is_string()) return {};
            return wrong("a string as the argument of " + what);
    }
    return wrong("a known kind of argument");
}

// Takes the first component that isInstance accepts, in the order GetComponents returns them.
// HasKind and Invoke share this search, so the check made when binding follows the same rule as
// the call.
Component* FindComponent(const SceneObject& target, const TypeInfo& kind) {
    for (Component* c : target.GetComponents<Component>())
        if (kind.isInstance(c)) return c;
    return nullptr;
}

}  // namespace

Result<void> AuthoredEvent::CheckCall(std::string_view kindName, std::string_view operationName, const Json& argument,
                                      const TypeInfo*& kind, const MethodInfo*& operation) {
    // Both outputs are cleared first, so a kind left null after success means the scene object's
    // own operations.
    kind = nullptr;
    operation = nullptr;
    const std::vector<MethodInfo>* methods = &ObjectOperations();
    std::string kindLabel(kObjectKind);
    if (kindName != kObjectKind) {
        const TypeInfo* info = Registry::Get().Find(kindName);
        if (!info || !info->isComponent)
            return Problem{"", "component", "a registered component kind or \"" + std::string(kObjectKind) +
                                                "\" (there is no kind \"" + std::string(kindName) + "\")"};
        kind = info;
        methods = &info->methods;
        kindLabel = info->name;
    }
    for (const MethodInfo& m : *methods)
        if (m.name == operationName) operation = &m;
    if (!operation) {
        const std::string names = NamesOf(*methods);
        return Problem{"", "operation",
                       "an operation of " + kindLabel + (names.empty() ? " (it offers none)" : " (one of: " + names + ")")};
    }
    return CheckArgument(operation->arg, argument, kindLabel + "." + operation->name);
}

bool AuthoredEvent::HasKind(const SceneObject& target, const TypeInfo* kind) {
    return !kind || FindComponent(target, *kind) != nullptr;
}

Result<void> AuthoredEvent::Bind(SceneObject& target, std::string_view kindName, std::string_view operationName,
                                 const Json& argument) {
    // Built aside and appended only after the checks, so a refused binding leaves the list as it
    // was.
    BoundCall call;
    if (Result<void> checked = CheckCall(kindName, operationName, argument, call.kind, call.operation); !checked)
        return checked;
    if (!HasKind(target, call.kind))
        return Problem{"", "target", "an object with a " + call.kind->name + " (\"" + target.Name() + "\" has none)"};
    call.target = Ref<SceneObject>(target);
    call.argument = argument;
    calls_.push_back(std::move(call));
    return {};
}

void AuthoredEvent::Invoke() {
    if (calls_.empty()) return;
    // The flag is made on the first run. Copying or assigning an event carries over only its
    // calls, so a copy gets a flag of its own and can run while the original does.
    if (!busy_) busy_ = std::make_shared<bool>(false);
    const std::shared_ptr<bool> busy = busy_;
    if (*busy) return;
    *busy = true;
    const std::vector<BoundCall> calls = calls_;
    for (const BoundCall& call : calls) {
        // Resolved for each call in turn, because an earlier call may have destroyed this target.
        SceneObject* target = call.target.Get();
        if (!target || !call.operation) continue;
        if (!call.kind) {
            call.operation->call(target, call.argument);
        } else if (Component* c = FindComponent(*target, *call.kind)) {
            call.operation->call(call.kind->fromComponent(c), call.argument);
        }
    }
    *busy = false;
}

// ---- reading and writing ----

bool FieldTraits<AuthoredEvent>::Read(const Json& j, AuthoredEvent& v, ReadContext& c) {
    if (j.is_null()) {
        v.calls_.clear();
        return true;
    }
    if (!j.is_array()) return c.Fail("a list of bound calls");
    // Filled aside and moved into the event at the end, so an item that fails here leaves the
    // former calls in place.
    std::vector<BoundCall> calls;
    for (size_t i = 0; i < j.size(); ++i) {
        // A failing return leaves the pushed steps on the path; a sound item pops its target and
        // its index before the next one starts.
        c.Push(i);
        const Json& item = j[i];
        if (!item.is_object())
            return c.Fail("a bound call {\"target\", \"component\", \"operation\", optional \"argument\"}");
        for (auto it = item.begin(); it != item.end(); ++it) {
            const std::string& k = it.key();
            if (k != "target" && k != "component" && k != "operation" && k != "argument") {
                c.Push(k);
                return c.Fail("a field of a bound call (one of: target, component, operation, argument)");
            }
        }
        for (const char* required : {"target", "component", "operation"}) {
            if (!item.contains(required)) return c.Fail(std::string("a bound call with a \"") + required + "\"");
        }
        for (const char* text : {"component", "operation"}) {
            if (!item[text].is_string()) {
                c.Push(text);
                return c.Fail("a string");
            }
        }

        BoundCall call;
        // A missing argument and an explicit null are the same from here on, and only an operation
        // that takes no argument accepts them.
        const Json argument = item.contains("argument") ? item["argument"] : Json(nullptr);
        const Result<void> checked = AuthoredEvent::CheckCall(item["component"].get<std::string>(),
                                                              item["operation"].get<std::string>(), argument, call.kind,
                                                              call.operation);
        if (!checked) {
            c.Push(checked.Error().path);
            return c.Fail(checked.Error().expected);
        }

        c.Push("target");
        if (item["target"].is_null()) return c.Fail("a target object");
        Object* o = c.ResolveRef(item["target"], nullptr);
        // ResolveRef may already have recorded a failure, so one is added here only when it has
        // not.
        if (!o) return c.Failed() ? false : c.Fail("a target object");
        // A reference may also resolve to a component; the call then targets the object that owns
        // it.
        SceneObject* target = dynamic_cast<SceneObject*>(o);
        if (!target)
            if (Component* comp = dynamic_cast<Component*>(o)) target = &comp->Owner();
        if (!target) return c.Fail("a target object");
        // Components of later objects in the file may not exist yet: check the kind once all are read.
        if (call.kind) {
            const Ref<SceneObject> prototype(target);
            const TypeInfo* kind = call.kind;
            // Drops the leading slash, since the whole path is pushed back later as one step:
            // /onClick/0/target is kept as onClick/0/target.
            const std::string where = c.Path().substr(1);
            c.Defer([prototype, kind, where](ReadContext& ctx) {
                // The target may be gone by now, which counts as a failure and shows as ? in the
                // message.
                const SceneObject* t = prototype.Get();
                if (t && AuthoredEvent::HasKind(*t, kind)) return true;
                // Run later by a loader, the check finds the path gone; run at once, it is still there.
                const bool restore = ctx.Path() == "/";
                if (restore) ctx.Push(where);
                ctx.Fail("an object with a " + kind->name + " (\"" + (t ? t->Name() : std::string("?")) +
                         "\" has none)");
                if (restore) ctx.Pop();
                return false;
            });
            // The deferred check may have run at once, and its failure is read from the context.
            if (c.Failed()) return false;
        }
        c.Pop();

        call.target = Ref<SceneObject>(target);
        call.argument = argument;
        calls.push_back(std::move(call));
        c.Pop();
    }
    v.calls_ = std::move(calls);
    return true;
}

Json FieldTraits<AuthoredEvent>::Write(const AuthoredEvent& v) {
    Json out = Json::array();
    for (const BoundCall& call : v.Calls()) {
        Json item = Json::object();
        const SceneObject* t = call.target.Get();
        item["target"] = t ? Json(t->AuthoredId().empty() ? t->Name() : t->AuthoredId()) : Json(nullptr);
        item["component"] = call.kind ? call.kind->name : std::string(AuthoredEvent::kObjectKind);
        item["operation"] = call.operation ? call.operation->name : std::string();
        // Left out when null, which Read turns back into the same null argument.
        if (!call.argument.is_null()) item["argument"] = call.argument;
        out.push_back(std::move(item));
    }
    return out;
}

// Only the target refers to an object of the scene; kind and operation point to shared type data,
// so they stay as they are.
void FieldTraits<AuthoredEvent>::Remap(AuthoredEvent& v, const RemapTable& table) {
    for (BoundCall& call : v.calls_) FieldTraits<Ref<SceneObject>>::Remap(call.target, table);
}

}  // namespace lootline
