/*
 * Runs a scene: creates and copies object trees, calls the life steps of components, advances the
 * frame and tears objects down. A frame is StepFrameUpdates, StepFrameRest and then EndFrame, and
 * each refuses to run from inside another step. Handlers may create or destroy objects in the
 * middle of a step, so stepping_ counts the nested steps. While it is above zero, destroyed
 * objects and components are only marked dead and parked in graveyards, which keeps raw pointers
 * held by running loops valid. CollectGarbage frees them once the count is back at zero.
 */
#include "engine/scene/Scene.h"

#include <algorithm>

namespace lootline {

// One started routine. routines_ holds these through unique_ptr, so a reference to one stays valid
// when its code starts another routine and the vector grows.
struct Scene::RoutineState {
    RoutineId id = 0;
    // The outermost routine, owned here. Destroying it also frees the routines it awaits, since
    // each lives in the frame of the one awaiting it.
    Routine::Handle handle;
    Routine::Handle step;  // the routine that runs next: handle, or the innermost one it awaits
    Component* owner = nullptr;
    int64_t suspendFrame = 0;
    double wakeTime = 0;
    int64_t wakeFrame = 0;
    bool running = false;
    // The coroutine is already destroyed; the entry itself stays until CollectGarbage, so the
    // index loop in RunRoutines keeps its place.
    bool finished = false;
    // Stopped while its own code was on the call stack; Resume destroys it once control comes
    // back.
    bool cancelled = false;
};

Scene::Scene() { trace_.SetClock(&clock_); }

Scene::~Scene() {
    End();
    // Coroutine frames go before the components, because their locals may still refer to them.
    // Systems go last, so they still exist while the objects and components are freed.
    for (auto& r : routines_)
        if (!r->finished && r->handle) r->handle.destroy();
    routines_.clear();
    graveyard_.clear();
    componentGraveyard_.clear();
    systemOrder_.clear();
    systems_.clear();
}

void Scene::End() {
    // From here on ActivationChanged does nothing, so no component is enabled or disabled by an
    // activation change during the teardown.
    tearingDown_ = true;
    ++stepping_;
    ++batching_;
    // Roots in reverse: later objects usually depend on earlier ones. OnDestroy may create
    // objects, which are destroyed in the next pass.
    while (!roots_.empty()) {
        // A copy, because DestroyTree removes entries from roots_ and OnDestroy handlers may add
        // some.
        const std::vector<SceneObject*> roots = roots_;
        for (auto it = roots.rbegin(); it != roots.rend(); ++it) DestroyTree(**it);
        DropDeadRoots();
    }
    --batching_;
    --stepping_;
}

// Null goes back to the scene's own memoryStore_, so store_ is not null after this call. Just the
// pointer is kept: a store passed in must outlive its use here.
void Scene::SetStore(KeyValueStore* store) { store_ = store ? store : &memoryStore_; }

// ---------------------------------------------------------------------------------------------
// objects

SceneObject& Scene::CreateObject(std::string name, Transform* parent) {
    (void)LOOTLINE_CHECK(!parent || parent->Owner().GetScene() == this, "an object created under a parent of another scene");
    auto owned = std::make_unique<SceneObject>(std::move(name), this);
    SceneObject& o = *owned;
    // The object's slot in objects_, which lets DestroyTree remove it without a search. It must be
    // updated whenever the object changes slot.
    o.sceneIndex_ = objects_.size();
    objects_.push_back(std::move(owned));
    ++liveObjects_;
    // A parent that is dead or of another scene is not used: the object becomes a root instead.
    // This also keeps a tree that is being destroyed from gaining children after DestroyTree has
    // listed it.
    if (parent && parent->Owner().GetScene() == this && !parent->Owner().dead_) {
        o.transform_.parent_ = parent;
        parent->children_.push_back(&o.transform_);
        o.activeInHierarchy_ = parent->Owner().activeInHierarchy_;
    } else {
        roots_.push_back(&o);
    }
    return o;
}

// Copies depth first and appends each copy before its children, so `created` ends up in hierarchy
// order. No creation step runs here; FinishSpawn does that once all copies exist and their
// references are remapped.
SceneObject* Scene::CloneTree(const SceneObject& src, Transform* parent, RemapTable& table,
                              std::vector<SceneObject*>& created) {
    SceneObject& dst = CreateObject(src.name_, parent);
    dst.CopyStateFrom(src, table, &log_);
    created.push_back(&dst);
    for (const Transform* child : src.transform_.children_) CloneTree(child->Owner(), &dst.transform_, table, created);
    return &dst;
}

void Scene::FinishSpawn(const std::vector<SceneObject*>& created, const RemapTable& table) {
    SceneObject::RemapAll(created, table);
    // Creation steps in hierarchy order, once the whole copy exists.
    ++stepping_;
    for (SceneObject* o : created) {
        if (o->dead_) continue;
        // By index, with the size read again each time, because a creation step may add components
        // to the object.
        for (size_t i = 0; i < o->components_.size(); ++i) CreateComponent(*o->components_[i]);
    }
    --stepping_;
    if (stepping_ == 0) CollectGarbage();
}

SceneObject* Scene::Spawn(const Template& source, Transform* parent) {
    if (!source.Root()) return nullptr;
    return Spawn(*source.Root(), parent);
}

std::vector<SceneObject*> Scene::SpawnAll(const Template& source, Transform* parent) {
    // One table for all the roots, so RemapAll handles the copies of the whole template together.
    RemapTable table;
    std::vector<SceneObject*> created, roots;
    for (SceneObject* r : source.Roots()) roots.push_back(CloneTree(*r, parent, table, created));
    FinishSpawn(created, table);
    return roots;
}

SceneObject* Scene::Spawn(const SceneObject& original, Transform* parent) {
    RemapTable table;
    std::vector<SceneObject*> created;
    SceneObject* root = CloneTree(original, parent, table, created);
    // A creation step may destroy the new root, and FinishSpawn may then free it, so the result is
    // read from the Ref and not from the raw pointer.
    Ref<SceneObject> keep(root);
    FinishSpawn(created, table);
    return keep.Get();
}

// Depth-first search in hierarchy order that returns the first match or null. Roots and children
// are pushed in reverse so that the first one is popped first. An object that is skipped takes its
// whole subtree out of the search.
SceneObject* Scene::FindObject(const std::string& name, bool includeInactive) const {
    std::vector<const SceneObject*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        const SceneObject* o = stack.back();
        stack.pop_back();
        if (o->dead_ || (!includeInactive && !o->activeInHierarchy_)) continue;
        if (o->name_ == name) return const_cast<SceneObject*>(o);
        const auto& ch = o->transform_.children_;
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(&(*it)->Owner());
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// component life

void Scene::CreateComponent(Component& c) {
    if (c.dead_ || !c.owner_->activeInHierarchy_) return;
    // Each flag is set before its handler runs, so a handler that leads back here does not run the
    // same step twice. OnCreate runs once in a component's life, OnEnable after each change to
    // enabled.
    if (!c.created_) {
        c.created_ = true;
        c.OnCreate();
    }
    // Everything is checked again, since OnCreate may have destroyed or disabled the component or
    // deactivated its object.
    if (!c.dead_ && c.enabled_ && !c.enabledNow_ && c.owner_->activeInHierarchy_) {
        c.enabledNow_ = true;
        c.OnEnable();
    }
    if (!c.dead_ && c.enabledNow_) QueueStart(c);
}

void Scene::QueueStart(Component& c) {
    // One entry per component at most. A component that started earlier is not queued again when
    // it is re-enabled, so OnStart runs once.
    if (c.started_ || c.queuedStart_) return;
    c.queuedStart_ = true;
    startQueue_.push_back(&c);
}

// Handles the components of this object alone, not those of its children. Routines stopped here do
// not come back on reactivation; the component has to start them again.
void Scene::ActivationChanged(SceneObject& o) {
    if (tearingDown_) return;
    if (o.activeInHierarchy_) {
        for (size_t i = 0; i < o.components_.size(); ++i) CreateComponent(*o.components_[i]);
    } else {
        for (size_t i = 0; i < o.components_.size(); ++i) {
            Component& c = *o.components_[i];
            if (c.dead_) continue;
            StopRoutines(c);
            if (c.enabledNow_) {
                c.enabledNow_ = false;
                c.OnDisable();
            }
        }
    }
}

// Unlike deactivating the object, disabling a component does not stop its routines. On an inactive
// object nothing is called; ActivationChanged catches up when the object becomes active.
void Scene::ComponentEnabledChanged(Component& c) {
    if (!c.owner_->activeInHierarchy_) return;
    if (c.enabled_) {
        CreateComponent(c);
    } else if (c.enabledNow_) {
        c.enabledNow_ = false;
        c.OnDisable();
    }
}

void Scene::AddToStepLists(Component& c) {
    if (c.inUpdateList_) return;
    c.inUpdateList_ = true;
    const Entry e{c.type_ ? c.type_->executionOrder : 0, c.startSeq_, &c};
    auto byOrder = [](const Entry& a, const Entry& b) { return a.order < b.order; };
    // Both lists stay sorted by execution order, and upper_bound puts equal orders in the order
    // they started. With orders -10, 0, 0, 5 in the list, a new 0 goes in just before the 5.
    updates_.insert(std::upper_bound(updates_.begin(), updates_.end(), e, byOrder), e);
    afterUpdates_.insert(std::upper_bound(afterUpdates_.begin(), afterUpdates_.end(), e, byOrder), e);
}

// ---------------------------------------------------------------------------------------------
// destruction

void Scene::Destroy(SceneObject* object) {
    if (!object || object->dead_ || object->destroyPending_) return;
    if (!LOOTLINE_CHECK(object->scene_ == this, "Destroy of an object of another scene or of a template")) return;
    object->destroyPending_ = true;
    destroyQueue_.emplace_back(object);
}

void Scene::Destroy(Component* component) {
    if (!component || component->dead_) return;
    if (!LOOTLINE_CHECK(component->HasScene() && &component->GetScene() == this,
                        "Destroy of a component of another scene or of a template"))
        return;
    // May queue the same component twice; the second Ref yields nothing once the first has been
    // handled.
    componentDestroyQueue_.emplace_back(component);
}

void Scene::DestroyNow(SceneObject* object) {
    if (!object || object->dead_) return;
    if (!LOOTLINE_CHECK(object->scene_ == this, "DestroyNow of an object of another scene or of a template")) return;
    DestroyTree(*object);
    if (stepping_ == 0) CollectGarbage();
}

void Scene::DestroyNow(Component* component) {
    if (!component || component->dead_) return;
    if (!LOOTLINE_CHECK(component->HasScene() && &component->GetScene() == this,
                        "DestroyNow of a component of another scene or of a template"))
        return;
    SceneObject& o = component->Owner();
    DestroyComponentNow(*component);
    // Searched after the handlers have run, since they may have changed components_. The component
    // goes to the graveyard and is not freed here, as one of its own methods may be the caller.
    for (auto it = o.components_.begin(); it != o.components_.end(); ++it)
        if (it->get() == component) {
            componentGraveyard_.push_back(std::move(*it));
            o.components_.erase(it);
            break;
        }
    if (stepping_ == 0) CollectGarbage();
}

// The component still counts as alive during OnDisable and OnDestroy and is marked dead after
// them. One that was never created gets no OnDestroy.
void Scene::DestroyComponentNow(Component& c) {
    if (c.dead_) return;
    ++stepping_;
    StopRoutines(c);
    if (c.enabledNow_) {
        c.enabledNow_ = false;
        c.OnDisable();
    }
    if (c.created_) c.OnDestroy();
    StopRoutines(c);  // OnDestroy may have started one
    c.dead_ = true;
    c.MarkDead();
    if (c.queuedStart_) {
        // In a batch the queue is swept once by DropDeadRoots, which saves a search through it for
        // each destroyed component.
        if (batching_ > 0) {
            startQueueDirty_ = true;  // dropped before any memory is freed
        } else {
            startQueue_.erase(std::remove(startQueue_.begin(), startQueue_.end(), &c), startQueue_.end());
        }
        c.queuedStart_ = false;
    }
    // The entries stay for now, because RunUpdates may be walking these lists; it skips dead ones
    // and removes them after its loop, or CollectGarbage does.
    if (c.inUpdateList_) updatesDirty_ = afterUpdatesDirty_ = true;
    --stepping_;
}

void Scene::DestroyTree(SceneObject& root) {
    if (root.dead_) return;
    std::vector<SceneObject*> all;
    std::vector<SceneObject*> stack{&root};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        all.push_back(o);
        const auto& ch = o->transform_.children_;
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(&(*it)->Owner());
    }
    ++stepping_;
    // The whole tree is marked dead before the first component handler runs, so whatever OnDisable
    // or OnDestroy does, no component of the tree is created or started any more.
    for (SceneObject* o : all) {
        o->dead_ = true;  // no creation steps for it from here on
        for (SceneSystem* s : systemOrder_) s->ObjectDestroyed(*o);
    }
    for (SceneObject* o : all)
        for (size_t i = 0; i < o->components_.size(); ++i) DestroyComponentNow(*o->components_[i]);
    for (SceneObject* o : all) o->MarkDead();
    // Only the root is unlinked; the objects below it keep their links to each other and go to the
    // graveyard together.
    if (root.transform_.parent_) {
        root.transform_.Detach();
    } else if (!roots_.empty() && roots_.back() == &root) {
        roots_.pop_back();
    } else if (batching_ > 0) {
        rootsDirty_ = true;
    } else {
        roots_.erase(std::remove(roots_.begin(), roots_.end(), &root), roots_.end());
    }
    // Move the memory to the graveyard; it is freed when no step is running.
    for (SceneObject* o : all) {
        const size_t i = o->sceneIndex_;
        if (i >= objects_.size() || objects_[i].get() != o) continue;
        graveyard_.push_back(std::move(objects_[i]));
        // The last object fills the gap. With five objects and slot 1 removed, the object from
        // slot 4 moves to slot 1 and its sceneIndex_ becomes 1. So objects_ does not keep creation
        // order.
        if (i + 1 != objects_.size()) {
            objects_[i] = std::move(objects_.back());
            objects_[i]->sceneIndex_ = i;
        }
        objects_.pop_back();
    }
    // The count is unsigned; the min keeps it from wrapping below zero.
    liveObjects_ -= std::min(liveObjects_, all.size());
    --stepping_;
}

void Scene::DropDeadRoots() {
    if (rootsDirty_) {
        roots_.erase(std::remove_if(roots_.begin(), roots_.end(), [](const SceneObject* r) { return r->dead_; }),
                     roots_.end());
        rootsDirty_ = false;
    }
    if (startQueueDirty_) {
        startQueue_.erase(std::remove_if(startQueue_.begin(), startQueue_.end(), [](const Component* c) { return c->dead_; }),
                          startQueue_.end());
        startQueueDirty_ = false;
    }
}

// Call it only with stepping_ at zero. The lists are swept before the graveyards are cleared,
// because the sweeps read dead_ through pointers into that memory.
void Scene::CollectGarbage() {
    DropDeadRoots();
    if (updatesDirty_ || afterUpdatesDirty_) {
        auto dead = [](const Entry& e) { return e.component->dead_; };
        updates_.erase(std::remove_if(updates_.begin(), updates_.end(), dead), updates_.end());
        afterUpdates_.erase(std::remove_if(afterUpdates_.begin(), afterUpdates_.end(), dead), afterUpdates_.end());
        updatesDirty_ = afterUpdatesDirty_ = false;
    }
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const auto& r) { return r->finished; }),
                    routines_.end());
    graveyard_.clear();
    componentGraveyard_.clear();
}

// ---------------------------------------------------------------------------------------------
// the frame

void Scene::StepFrame(float deltaTime) {
    StepFrameUpdates(deltaTime);
    // halfStepped_ is still false if the first half was refused, and then the second half is
    // skipped too.
    if (halfStepped_) StepFrameRest();
}

void Scene::StepFrameUpdates(float deltaTime) {
    if (!LOOTLINE_CHECK(stepping_ == 0 && !halfStepped_, "a frame stepped from inside a step of the frame")) return;
    deltaTime = FrameClock::ClampDelta(deltaTime);
    // The clock moves before any step, so all steps of a frame see the same time and frame number.
    clock_.deltaTime = deltaTime;
    clock_.time += static_cast<double>(deltaTime);
    clock_.frame += 1;
    ++stepping_;
    input_.BeginFrame();
    StepSystems(FramePoint::FrameStart);
    // Starts come before the updates, so a component queued before this point gets OnStart and
    // then its first OnUpdate in the same frame.
    RunStarts();
    StepSystems(FramePoint::Contacts);
    StepSystems(FramePoint::BeforeUpdates);
    RunUpdates(updates_, false);
    --stepping_;
    halfStepped_ = true;
}

void Scene::StepFrameRest() {
    if (!LOOTLINE_CHECK(stepping_ == 0 && halfStepped_, "the rest of a frame stepped without its first half")) return;
    halfStepped_ = false;
    ++stepping_;
    StepSystems(FramePoint::AfterUpdates);
    // Routines run after every OnUpdate and before any OnAfterUpdate, so they see this frame's
    // updates and OnAfterUpdate sees what they changed.
    RunRoutines();
    StepSystems(FramePoint::AfterRoutines);
    RunUpdates(afterUpdates_, true);
    StepSystems(FramePoint::AfterLateUpdates);
    --stepping_;
}

void Scene::EndFrame() {
    if (!LOOTLINE_CHECK(stepping_ == 0 && !halfStepped_, "a frame ended from inside a step of the frame")) return;
    ++stepping_;
    StepSystems(FramePoint::EndOfFrame);
    // Objects destroyed by OnDestroy handlers here go in the same pass.
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        // Objects go first: a component queued along with its own object is dead by the time the
        // component queue is read, and its Ref yields nothing.
        DestroyQueued();
        auto comps = std::move(componentDestroyQueue_);
        componentDestroyQueue_.clear();
        for (auto& r : comps)
            if (Component* c = r.Get()) {
                // Drops the count to zero for the call, so that DestroyNow collects garbage right
                // after each component. The loop holds Refs, not raw pointers, and so survives
                // that.
                --stepping_;
                DestroyNow(c);
                ++stepping_;
            }
    }
    --stepping_;
    if (stepping_ == 0) CollectGarbage();
}

void Scene::DestroyQueued() {
    // Taken out of the member first, because OnDestroy handlers may queue more objects while this
    // loop runs. EndFrame calls again until nothing is left.
    auto objects = std::move(destroyQueue_);
    destroyQueue_.clear();
    ++batching_;
    for (auto& r : objects)
        if (SceneObject* o = r.Get()) DestroyTree(*o);
    --batching_;
    DropDeadRoots();
}

void Scene::RunStarts() {
    if (startQueue_.empty()) return;
    // Components queued by an OnStart land in the emptied startQueue_ and start in the next frame.
    std::vector<Component*> batch = std::move(startQueue_);
    startQueue_.clear();
    std::stable_sort(batch.begin(), batch.end(), [](const Component* a, const Component* b) {
        return a->type_->executionOrder < b->type_->executionOrder;
    });
    // Cleared for the whole batch before the first OnStart, so a component that gets disabled and
    // enabled again before its turn can be queued anew. If it has started by then, the next pass
    // skips it through started_.
    for (Component* c : batch) c->queuedStart_ = false;
    for (Component* c : batch) {
        // A component skipped here because it is disabled or inactive is not lost: CreateComponent
        // queues it again when it is enabled or activated.
        if (c->dead_ || c->started_ || !c->enabledNow_ || !c->owner_->activeInHierarchy_) continue;
        c->started_ = true;
        c->startSeq_ = nextSeq_++;
        AddToStepLists(*c);
        c->OnStart();
    }
}

void Scene::RunUpdates(std::vector<Entry>& list, bool after) {
    // A reference to the member, so a component destroyed during the loop, which sets this flag in
    // DestroyComponentNow, is noticed below.
    bool& dirty = after ? afterUpdatesDirty_ : updatesDirty_;
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i].component;
        if (c->dead_) {
            dirty = true;
            continue;
        }
        // A disabled component keeps its place in the list and is just passed over, so enabling it
        // again needs no new insertion.
        if (!c->enabled_ || !c->owner_->activeInHierarchy_) continue;
        if (after) {
            c->OnAfterUpdate();
            dirty = dirty || c->noAfterUpdate_;
        } else {
            c->OnUpdate();
            dirty = dirty || c->noUpdate_;
        }
    }
    // Components without this step (the base version marked them) and dead ones leave the list.
    if (dirty) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [after](const Entry& e) {
                                      const Component* c = e.component;
                                      return c->dead_ || (after ? c->noAfterUpdate_ : c->noUpdate_);
                                  }),
                   list.end());
        dirty = false;
    }
}

void Scene::StepSystems(FramePoint p) {
    // A system created during another's step joins from the next frame point on.
    systemSnapshot_ = systemOrder_;
    for (SceneSystem* s : systemSnapshot_) s->Step(p);
}

void Scene::AddSystem(std::type_index type, std::unique_ptr<SceneSystem> s) {
    SceneSystem* raw = s.get();
    systems_.emplace(type, std::move(s));
    // Sorted by Order(); systems of equal order step in the order they were added.
    systemOrder_.insert(std::upper_bound(systemOrder_.begin(), systemOrder_.end(), raw,
                                         [](const SceneSystem* a, const SceneSystem* b) { return a->Order() < b->Order(); }),
                        raw);
}

void Scene::NotifyQuit() {
    // Collected as Refs before the first call, since an OnQuit may destroy components that come
    // later in the list.
    std::vector<Ref<Component>> all;
    for (SceneObject* r : roots_) {
        if (r->dead_) continue;
        for (Component* c : r->GetComponentsInChildren<Component>(false))
            if (c->created_) all.emplace_back(c);
    }
    ++stepping_;
    for (auto& r : all)
        if (Component* c = r.Get()) c->OnQuit();
    --stepping_;
    if (stepping_ == 0) CollectGarbage();
}

// ---------------------------------------------------------------------------------------------
// routines

RoutineId Scene::StartRoutine(Component& owner, Routine routine) {
    // Takes over ownership, so each refusal below has to destroy the handle. None of the routine's
    // code has run by then, as it starts suspended.
    Routine::Handle h = routine.Release();
    if (!h) return 0;
    if (!LOOTLINE_CHECK(owner.owner_ && owner.owner_->scene_ == this, "a routine started for a component of another scene")) {
        h.destroy();
        return 0;
    }
    if (owner.dead_ || !owner.owner_->activeInHierarchy_ || owner.owner_->dead_) {
        log_.WarnOnce("routine-inactive:" + owner.OwnerName(),
                      "a routine cannot start on the inactive object '" + owner.OwnerName() + "'");
        h.destroy();
        return 0;
    }
    auto state = std::make_unique<RoutineState>();
    state->id = nextRoutine_++;
    state->handle = h;
    state->step = h;
    state->owner = &owner;
    RoutineState& r = *state;
    routines_.push_back(std::move(state));
    const RoutineId id = r.id;
    // The routine may finish within this first step. Its id is returned all the same, and
    // RoutineRunning then gives false for it.
    Resume(r);
    return id;
}

void Scene::Resume(RoutineState& r) {
    r.running = true;
    // Keeps the owner's memory in place if the routine destroys its own object, until control is
    // back here.
    ++stepping_;
    Routine::Handle h = r.step;
    for (;;) {
        h.resume();
        // Stopped during its own step: the code has run on to its next co_await or its end, and
        // goes no further.
        if (r.cancelled) break;
        if (Routine::Handle inner = h.promise().awaited) {
            h = inner;  // it awaits a routine: that one's first step runs now
            continue;
        }
        if (!h.done()) break;  // waiting
        Routine::Handle outer = h.promise().awaiting;
        if (!outer) break;  // the routine itself returned
        // Without this the check above would find the finished inner routine again after the outer
        // one resumes, when its frame is already freed.
        outer.promise().awaited = {};
        h = outer;  // the awaiting routine goes on in this step (and frees the one that returned)
    }
    r.step = h;
    --stepping_;
    r.running = false;
    if (r.cancelled || r.handle.done()) {
        // Destroying the outermost routine destroys the ones it awaits with it.
        r.handle.destroy();
        r.handle = {};
        r.step = {};
        r.finished = true;
        return;
    }
    // The wait of the innermost routine, as that is the one that resumes next.
    const RoutineWait& w = h.promise().wait;
    r.suspendFrame = clock_.frame;
    // Seconds{0.5} at time 10.0 gives a wakeTime of 10.5. Frames{3} at frame 100 gives a wakeFrame
    // of 103, and Frames{0} gives 101, as one frame is the least.
    r.wakeTime = clock_.time + (w.kind == RoutineWait::Seconds ? w.seconds : 0.0);
    r.wakeFrame = clock_.frame + std::max(1, w.kind == RoutineWait::Frames ? w.frames : 1);
}

void Scene::RunRoutines() {
    // Routines started during this pass are appended and skipped (they ran their first step).
    for (size_t i = 0; i < routines_.size(); ++i) {
        RoutineState& r = *routines_[i];
        // The frame test also skips a routine started earlier in this frame, for example from
        // OnUpdate: its first step already ran.
        if (r.finished || r.running || r.suspendFrame >= clock_.frame) continue;
        const RoutineWait& w = r.step.promise().wait;
        bool due = false;
        switch (w.kind) {
            case RoutineWait::NextFrame: due = true; break;
            // The small margin absorbs rounding in the summed frame times: with a wakeTime of
            // 10.5, a clock at 10.4999995 counts as due instead of waiting one more frame.
            case RoutineWait::Seconds: due = hurry_ || clock_.time + 1e-6 >= r.wakeTime; break;
            case RoutineWait::Frames: due = clock_.frame >= r.wakeFrame; break;
            // An empty condition counts as true, so the routine goes on in the next frame.
            case RoutineWait::Until: due = !w.until || w.until(); break;
        }
        if (due) Resume(r);
    }
}

void Scene::StopRoutine(RoutineId id) {
    for (auto& r : routines_)
        if (r->id == id && !r->finished) {
            if (r->running) {
                // A coroutine cannot be destroyed while its code is executing, so it is only
                // marked and Resume destroys it.
                r->cancelled = true;
            } else {
                r->handle.destroy();
                r->handle = {};
                r->step = {};
                r->finished = true;
            }
            return;
        }
}

void Scene::StopRoutines(const Component& owner) {
    for (auto& r : routines_)
        if (r->owner == &owner && !r->finished) StopRoutine(r->id);
}

// Still true for a routine that was stopped from within its own step, until that step ends. An id
// that is not found gives false.
bool Scene::RoutineRunning(RoutineId id) const {
    for (const auto& r : routines_)
        if (r->id == id) return !r->finished;
    return false;
}

size_t Scene::RoutineCount() const {
    size_t n = 0;
    // Finished entries can remain in the list until the next CollectGarbage, so its size would
    // count too many.
    for (const auto& r : routines_) n += r->finished ? 0 : 1;
    return n;
}

}  // namespace lootline
