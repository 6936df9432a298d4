// Component: a piece of behaviour or data on a scene object. Every step is optional; the scene
// calls them at these moments:
//
//   OnCreate        creation step: when the component comes into the scene (at once, or when its
//                   object is first active)
//   OnEnable        each time it becomes active and enabled; OnDisable the reverse
//   OnStart         first-frame step: at the start of the first frame that begins after its
//                   creation, before its first OnUpdate
//   OnUpdate        per-frame step
//   OnAfterUpdate   after every frame's updates and due routines (camera follow)
//   OnTriggerBegin / OnTriggerEnd   trigger contacts of a collider on the same object
//   OnPress / OnRelease             pointer on a UI element of the same object
//   OnQuit          the application is quitting
//   OnDestroy       the component is being destroyed (also when the scene ends)
//
// Within a step, types with a lower execution order run first (declare `static constexpr int
// kExecutionOrder = 100;` or ExecutionOrder() in Describe), then in the order components started.
// Do not call the base class's OnUpdate / OnAfterUpdate: the base versions mark the component as
// needing no such step.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Check.h"
#include "engine/core/Curve.h"
#include "engine/core/Math.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/Routine.h"

namespace lootline {

class Collider;
class Scene;
class SceneObject;
class Transform;
class Log;

struct PointerEvent {
    Vec2 position{0};  // pixels from the bottom-left corner of the screen
};

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    SceneObject& Owner() const {
        (void)LOOTLINE_CHECK(owner_ != nullptr, "Owner of a component not on an object");
        return *owner_;
    }
    Transform& Xform() const;
    // The scene of the owner; components of templates (prototypes) have none: check HasScene()
    // (asking one of them is misuse).
    Scene& GetScene() const;
    bool HasScene() const;
    const std::string& OwnerName() const;
    const TypeInfo& Type() const { return *type_; }

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool ActiveAndEnabled() const;
    bool Started() const { return started_; }

    template <class T>
    T* GetComponent() const;

    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnStart() {}
    virtual void OnUpdate() { noUpdate_ = true; }
    virtual void OnAfterUpdate() { noAfterUpdate_ = true; }
    virtual void OnTriggerBegin(Collider& other) { (void)other; }
    virtual void OnTriggerEnd(Collider& other) { (void)other; }
    virtual void OnPress(const PointerEvent& e) { (void)e; }
    virtual void OnRelease(const PointerEvent& e) { (void)e; }
    virtual void OnQuit() {}
    virtual void OnDestroy() {}

    // Runs the routine's first step at once; answers 0 (and does nothing) when the component is
    // not in a scene or its object is inactive.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

    // A timed move, for a routine to await: each step its clock advances by the frame time, up to
    // `duration` [s], and `apply` gets the curve's value at clock / duration (without a curve, that
    // fraction itself); the step after the one that applied the end, it returns. A duration of 0
    // or less (or not a number) applies the end value (the curve's at 1) once and returns at once.
    // `startClock` [s] begins part-way (a loop that starts at some phase); at or past the duration
    // nothing is applied. While the scene hurries (Scene::SetHurry) the next step applies the end.
    //   co_await Tween(animTime, [&](float a) { x.SetPosition(start + a * delta); });
    Routine Tween(float duration, const Curve& curve, std::function<void(float)> apply, float startClock = 0);
    Routine Tween(float duration, std::function<void(float)> apply, float startClock = 0);

    // Shortcuts to the scene's clock and log.
    float DeltaTime() const;
    Log& GetLog() const;

private:
    Routine RunTween(float duration, std::optional<Curve> curve, std::function<void(float)> apply, float clock);

    friend class Scene;
    friend class SceneObject;
    friend class Template;
    SceneObject* owner_ = nullptr;
    const TypeInfo* type_ = nullptr;
    uint64_t startSeq_ = 0;
    bool enabled_ = true;
    bool created_ = false;     // OnCreate has run
    bool enabledNow_ = false;  // OnEnable has run without a matching OnDisable
    bool started_ = false;
    bool queuedStart_ = false;
    bool dead_ = false;
    bool noUpdate_ = false;
    bool noAfterUpdate_ = false;
    bool inUpdateList_ = false;
};

}  // namespace lootline

#include "engine/scene/ReflectTraits.h"
