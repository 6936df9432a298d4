// Scene: owns every scene object, runs the frame and hands out the per-scene services (clock,
// random numbers, log, trace, input, store, and engine systems such as collision or navigation).
//
// One frame, in order (Frame() = StepFrame() + EndFrame(); the app draws between the two):
//   1. input is polled (InputState::BeginFrame), then systems at FramePoint::FrameStart
//   2. first-frame steps of components that have not had one (created before this frame began)
//   3. systems at FramePoint::Contacts (trigger contacts)
//   4. systems at FramePoint::BeforeUpdates (UI pointer presses and releases)
//   5. per-frame steps (OnUpdate)
//   6. systems at FramePoint::AfterUpdates (navigation agents)
//   7. due routines
//   8. systems at FramePoint::AfterRoutines (animators)
//   9. after-update steps (OnAfterUpdate)
//  10. systems at FramePoint::AfterLateUpdates (layout, render preparation)
//      --- drawing (the app) ---
//  11. systems at FramePoint::EndOfFrame, then end-of-frame destruction
#pragma once

#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Trace.h"
#include "engine/platform/Application.h"
#include "engine/platform/Input.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Template.h"
#include "engine/scene/Transform.h"

namespace lootline {

enum class FramePoint { FrameStart, Contacts, BeforeUpdates, AfterUpdates, AfterRoutines, AfterLateUpdates, EndOfFrame };

// An engine service living in a scene, stepped at frame points. Created on first use through
// Scene::Service<T>(); T must be constructible from Scene&.
class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    virtual void Step(FramePoint point) { (void)point; }
    // Systems at the same frame point run by ascending order.
    virtual int Order() const { return 0; }
    // Told before a scene object's components get OnDestroy (the object is still whole).
    virtual void ObjectDestroyed(SceneObject& object) { (void)object; }
};

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // ---- objects ----
    // A new empty object (active) under `parent`, or at the top of the scene.
    SceneObject& CreateObject(std::string name, Transform* parent = nullptr);
    // A copy of the template's first root (or of all roots with SpawnAll), with references inside
    // the copy pointing into the copy. The copy keeps the template's local placement, taken
    // relative to `parent`. Creation steps of the copy run before this returns.
    SceneObject* Spawn(const Template& source, Transform* parent = nullptr);
    std::vector<SceneObject*> SpawnAll(const Template& source, Transform* parent = nullptr);
    // A copy of a live object (or a prototype) and everything below it.
    SceneObject* Spawn(const SceneObject& original, Transform* parent = nullptr);
    template <class T>
    T* Spawn(const TemplateRef<T>& source, Transform* parent = nullptr) {
        if (!source) return nullptr;
        SceneObject* o = Spawn(*source.asset, parent);
        return o ? o->GetComponent<T>() : nullptr;
    }

    // Destroys the object (with everything below it) at the end of the frame.
    void Destroy(SceneObject* object);
    void Destroy(Component* component);
    // Destroys at once (authoring operations and clean-up outside the frame).
    void DestroyNow(SceneObject* object);
    void DestroyNow(Component* component);

    // The scene's end, as its destruction begins: every object is destroyed (roots in reverse
    // order, with their OnDestroy steps) and activation changes no longer start anything. Called
    // by the destructor; callers that must see what the end writes (the trace) call it first.
    void End();

    // The root objects in order. While a batch of objects is destroyed (the end of a frame, the
    // scene's end), roots already destroyed in it stay listed until the batch ends, their
    // components destroyed: the searches below skip them; an OnDestroy step that walks Roots()
    // itself may meet them.
    const std::vector<SceneObject*>& Roots() const { return roots_; }
    size_t ObjectCount() const { return liveObjects_; }
    // First object with this name, searching in hierarchy order (active ones unless asked).
    SceneObject* FindObject(const std::string& name, bool includeInactive = false) const;
    // Components of a kind in the whole scene, in hierarchy order.
    template <class T>
    std::vector<T*> FindAll(bool includeInactive = false) const {
        std::vector<T*> out;
        for (SceneObject* r : roots_) {
            if (r->dead_) continue;
            auto part = r->GetComponentsInChildren<T>(includeInactive);
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    }
    template <class T>
    T* FindFirst(bool includeInactive = false) const {
        for (SceneObject* r : roots_)
            if (!r->dead_)
                if (T* t = r->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }

    // ---- the frame ----
    void Frame(float deltaTime) {
        StepFrame(deltaTime);
        EndFrame();
    }
    void StepFrame(float deltaTime);
    void EndFrame();
    // StepFrame in two halves, for work done in slices of a few milliseconds: steps 1-5, then 6-10
    // (a level made by a per-frame step is baked for navigation at 6). Nothing else may step or
    // end this scene's frame between the halves; the frame is the same as StepFrame's.
    void StepFrameUpdates(float deltaTime);
    void StepFrameRest();
    // Tells every component of an active object that the application quits (OnQuit).
    void NotifyQuit();

    // ---- routines ----
    RoutineId StartRoutine(Component& owner, Routine routine);
    void StopRoutine(RoutineId id);
    void StopRoutines(const Component& owner);
    bool RoutineRunning(RoutineId id) const;
    size_t RoutineCount() const;
    // Hurry: while on, every running Tween applies its end on its next step and every Seconds
    // wait is due on the next frame, so a chain of timed moves runs to its end within a few
    // frames, each move and each end action still in its order. Off again when asked.
    void SetHurry(bool on) { hurry_ = on; }
    bool Hurrying() const { return hurry_; }

    // ---- services ----
    FrameClock& Clock() { return clock_; }
    const FrameClock& Clock() const { return clock_; }
    Random& Rng() { return random_; }
    Log& GetLog() { return log_; }
    Trace& GetTrace() { return trace_; }
    InputState& Input() { return input_; }
    Application& App() { return Application::Get(); }
    KeyValueStore& Store() { return *store_; }
    // Uses `store` (not owned; must outlive the scene); null goes back to a memory store.
    void SetStore(KeyValueStore* store);

    template <class T>
    T& Service() {
        auto it = systems_.find(typeid(T));
        if (it != systems_.end()) return static_cast<T&>(*it->second);
        auto s = std::make_unique<T>(*this);
        T& ref = *s;
        AddSystem(typeid(T), std::move(s));
        return ref;
    }
    template <class T>
    T* FindService() const {
        auto it = systems_.find(typeid(T));
        return it == systems_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

private:
    friend class SceneObject;
    friend class Component;
    struct Entry {
        int order;
        uint64_t seq;
        Component* component;
    };
    struct RoutineState;

    SceneObject* CloneTree(const SceneObject& src, Transform* parent, RemapTable& table,
                           std::vector<SceneObject*>& created);
    void FinishSpawn(const std::vector<SceneObject*>& created, const RemapTable& table);
    void CreateComponent(Component& c);  // creation and enable steps when its object is active
    void ActivationChanged(SceneObject& o);
    void ComponentEnabledChanged(Component& c);
    void QueueStart(Component& c);
    void AddToStepLists(Component& c);
    void DestroyTree(SceneObject& o);
    void DestroyQueued();
    void DropDeadRoots();
    void DestroyComponentNow(Component& c);
    void CollectGarbage();
    void RunStarts();
    void RunUpdates(std::vector<Entry>& list, bool after);
    void RunRoutines();
    void Resume(RoutineState& r);
    void StepSystems(FramePoint p);
    void AddSystem(std::type_index type, std::unique_ptr<SceneSystem> s);

    std::vector<std::unique_ptr<SceneObject>> objects_;  // owning; order of creation
    std::vector<SceneObject*> roots_;
    std::vector<std::unique_ptr<SceneObject>> graveyard_;
    std::vector<std::unique_ptr<Component>> componentGraveyard_;
    std::vector<Ref<SceneObject>> destroyQueue_;
    std::vector<Ref<Component>> componentDestroyQueue_;
    std::vector<Component*> startQueue_;
    std::vector<Entry> updates_, afterUpdates_;
    bool updatesDirty_ = false, afterUpdatesDirty_ = false;
    bool hurry_ = false;
    std::vector<std::unique_ptr<RoutineState>> routines_;
    RoutineId nextRoutine_ = 1;
    uint64_t nextSeq_ = 1;
    bool halfStepped_ = false;  // between StepFrameUpdates and StepFrameRest
    int stepping_ = 0;  // > 0 while the frame or a routine runs: memory is freed later
    size_t liveObjects_ = 0;

    FrameClock clock_;
    Random random_;
    Log log_;
    Trace trace_;
    InputState input_;
    MemoryStore memoryStore_;
    KeyValueStore* store_ = &memoryStore_;
    std::unordered_map<std::type_index, std::unique_ptr<SceneSystem>> systems_;
    std::vector<SceneSystem*> systemOrder_;
    std::vector<SceneSystem*> systemSnapshot_;
    bool tearingDown_ = false;
    // While a batch of trees is destroyed, dead roots stay in roots_ (skipped by every search)
    // and dead components in startQueue_, and each list is compacted once at the end, so that
    // destroying n objects costs O(n), not O(n^2).
    int batching_ = 0;
    bool rootsDirty_ = false;
    bool startQueueDirty_ = false;
};

}  // namespace lootline
