// Authored event: a list of bound calls written in a file, invoked in their authored order with
// Invoke(). A bound call names a target object, a component kind on it (or "SceneObject" for the
// object itself), an operation that kind offers by name (TypeBuilder::Method) and, when the
// operation takes one, a constant argument:
//
//   "onClick": [
//     {"target": "startScreen", "component": "SceneObject", "operation": "SetActive", "argument": false},
//     {"target": "manager", "component": "Manager", "operation": "NextRound"}
//   ]
//
// Bindings are checked when the file is loaded: an unknown object, component kind or operation,
// a target without a component of that kind, or a missing or mistyped argument is a load error
// naming the file and the JSON path. At run time a call whose target is gone does nothing; a call
// on an object with several components of the kind goes to the first. Calls reach inactive
// objects and disabled components too (a screen is shown by activating it).
//
// An event invoked again from within its own calls does nothing, so a binding loop ends instead
// of overflowing the stack.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Problem.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"

namespace lootline {

class AuthoredEvent;

// Read as a list of calls; each must be sound (see above) or the file does not load.
template <>
struct FieldTraits<AuthoredEvent> {
    static constexpr bool kRefs = true;
    static std::string Name() { return "event"; }
    static bool Read(const Json& j, AuthoredEvent& v, ReadContext& c);
    static Json Write(const AuthoredEvent& v);
    static void Remap(AuthoredEvent& v, const RemapTable& table);
};

struct BoundCall {
    Ref<SceneObject> target;
    const TypeInfo* kind = nullptr;          // null: an operation of the scene object itself
    const MethodInfo* operation = nullptr;   // lives as long as the program
    Json argument;                           // null when the operation takes none
};

class AuthoredEvent {
public:
    AuthoredEvent() = default;
    AuthoredEvent(const AuthoredEvent& other) : calls_(other.calls_) {}
    AuthoredEvent& operator=(const AuthoredEvent& other) {
        calls_ = other.calls_;
        return *this;
    }

    // Runs every bound call in order. The calls run from a copy of the list, so a call may change
    // or destroy this event (or its owner) safely.
    void Invoke();

    // Adds a call in code, with the checks a file gets; the Problem's path is the binding's field
    // that was wrong ("component", "operation", "argument", "target").
    Result<void> Bind(SceneObject& target, std::string_view kind, std::string_view operation,
                      const Json& argument = nullptr);
    const std::vector<BoundCall>& Calls() const { return calls_; }
    bool Empty() const { return calls_.empty(); }
    void Clear() { calls_.clear(); }

    // The kind name of a scene object's own operations, and those operations (SetActive(bool)).
    static constexpr const char* kObjectKind = "SceneObject";
    static const std::vector<MethodInfo>& ObjectOperations();

    // Whether `target` carries what a call of `kind` needs.
    static bool HasKind(const SceneObject& target, const TypeInfo* kind);

    // Checks a binding's kind, operation and argument (not its target); fills `kind` (null for
    // the object kind) and `operation`. The Problem's path is the binding's field that was wrong
    // ("component", "operation", "argument"), its file empty.
    static Result<void> CheckCall(std::string_view kindName, std::string_view operationName, const Json& argument,
                                  const TypeInfo*& kind, const MethodInfo*& operation);

private:
    friend struct FieldTraits<AuthoredEvent>;
    std::vector<BoundCall> calls_;
    // Set while the calls run; shared so that it outlives an event destroyed by its own call.
    std::shared_ptr<bool> busy_;
};

}  // namespace lootline
