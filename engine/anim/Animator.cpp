/*
 * Poses an object and its children from the controller's current state and calls component
 * operations at the clips' event times. Advance binds again if the controller was swapped, steps
 * the playback, writes the pose and only then fires events, so a called operation sees this
 * frame's pose. Bind looks up the targets once, in lists that run parallel to the controller's
 * states and each clip's tracks, so those lists must not change size while bound.
 */
#include "engine/anim/Animator.h"

#include <algorithm>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/internal/JsonRead.h"
#include "engine/scene/Scene.h"

namespace lootline {

// Operations named here can also be called by clip events, which look them up by their described
// name.
void Animator::Describe(TypeBuilder<Animator>& t) {
    t.Field("controller", &Animator::controller);
    t.Method("SetTrigger", &Animator::SetTrigger);
    t.Method("ResetTrigger", &Animator::ResetTrigger);
}

void Animator::SetTrigger(const std::string& name) { playback_.SetTrigger(name); }
void Animator::ResetTrigger(const std::string& name) { playback_.ResetTrigger(name); }
bool Animator::IsTriggerSet(const std::string& name) const { return playback_.IsTriggerSet(name); }

const std::string& Animator::CurrentStateName() const {
    // The function returns a reference, so the empty name needs storage that outlives the call.
    static const std::string none;
    const AnimState* s = playback_.CurrentState();
    return s ? s->name : none;
}

float Animator::NormalizedTime() const { return playback_.NormalizedTime(); }

float Animator::ClipLength(std::string_view name) const { return controller ? controller->ClipLength(name) : 0.0f; }

void Animator::OnEnable() {
    if (HasScene()) GetScene().Service<AnimationSystem>().Add(*this);
}

void Animator::OnDisable() {
    if (!HasScene()) return;
    if (AnimationSystem* s = GetScene().FindService<AnimationSystem>()) s->Remove(*this);
}

void Animator::Bind() {
    // A null controller is recorded too, so Advance does not bind again each frame while there is
    // none.
    bound_ = controller;
    playback_.SetController(bound_);
    targets_.clear();
    fadeFrom_.clear();
    // This list holds addresses of events in the old clips, which could later belong to other
    // events.
    silentEvents_.clear();
    if (!bound_) return;
    targets_.resize(bound_->states.size());
    size_t mostTracks = 0;
    for (size_t s = 0; s < bound_->states.size(); ++s) {
        const AnimState& state = bound_->states[s];
        if (!state.clip) continue;
        const AnimationClip& clip = *state.clip;
        mostTracks = std::max(mostTracks, clip.tracks.size());
        targets_[s].reserve(clip.tracks.size());
        for (const ClipTrack& track : clip.tracks) {
            Transform* target = Xform().Find(track.path);  // "" finds the object itself
            // A missing target still gets an entry, so that index k means the same track here and
            // in the clip.
            targets_[s].emplace_back(target ? &target->Owner() : nullptr);
            if (target) continue;
            const std::string clipName = clip.name.empty() ? "of state '" + state.name + "'" : "'" + clip.name + "'";
            GetLog().WarnOnce("anim.track|" + OwnerName() + "|" + clipName + "|" + track.path,
                              "Animator on '" + OwnerName() + "': clip " + clipName + " animates '" + track.path +
                                  "', which '" + OwnerName() + "' does not have; that track is skipped");
        }
    }
    // Sized for the clip with the most tracks, so one buffer serves every state: clips of 2 and 5
    // tracks give 5 entries.
    fadeFrom_.resize(mostTracks);
}

void Animator::Advance(float dt) {
    // Only a different pointer triggers a new bind; states or tracks edited inside the same
    // controller go unnoticed.
    if (controller != bound_) Bind();
    if (!bound_) return;
    playback_.Step(dt);
    Pose();
    FireEvents();
}

void Animator::Pose() {
    const int s = playback_.State();
    if (s < 0) return;
    const AnimState& state = bound_->states[static_cast<size_t>(s)];
    if (!state.clip) return;
    const AnimationClip& clip = *state.clip;
    const float time = clip.TimeAt(playback_.StateTime(), state.loop);
    const float w = playback_.FadeWeight();
    const bool fading = w < 1;
    const bool fadeStarts = fading && playback_.EnteredThisStep();
    const std::vector<Ref<SceneObject>>& targets = targets_[static_cast<size_t>(s)];
    for (size_t k = 0; k < clip.tracks.size(); ++k) {
        SceneObject* o = targets[k].Get();
        if (!o) continue;
        const ClipTrack& track = clip.tracks[k];
        Transform& x = o->Xform();
        const LocalPose now{x.LocalPosition(), x.LocalRotation(), x.LocalScale()};
        // The fade runs from the pose held when the transition was taken (an interrupted fade
        // starts again from where it had got to).
        if (fadeStarts) fadeFrom_[k] = now;
        LocalPose p = now;
        track.Apply(time, p);
        if (fading) {
            const LocalPose& from = fadeFrom_[k];
            // Position and scale fade per keyed component, so an unkeyed one keeps its present
            // value. From 2 to a clip value of 10 at weight 0.25 gives 4.
            for (int i = 0; i < 3; ++i) {
                if (!track.position[i].Empty()) p.position[i] = Lerp(from.position[i], p.position[i], w);
                if (!track.scale[i].Empty()) p.scale[i] = Lerp(from.scale[i], p.scale[i], w);
            }
            // Rotation is blended as a whole, since the parts of a quaternion do not match the x,
            // y and z curves.
            if (track.parts & kPoseRotation) p.rotation = Nlerp(from.rotation, p.rotation, w);
        }
        if (track.parts & kPosePosition) x.SetLocalPosition(p.position);
        if (track.parts & kPoseRotation) x.SetLocalRotation(p.rotation);
        if (track.parts & kPoseScale) x.SetLocalScale(p.scale);
    }
}

void Animator::FireEvents() {
    // A called operation may deactivate or destroy this animator: stop calling once it has. The
    // controller is held here so that its clips outlive this animator if it goes.
    const std::shared_ptr<Liveness> life = Life();
    const std::shared_ptr<AnimatorController> keep = bound_;
    const int windows = playback_.WindowCount();
    // life->alive is tested before playback_ is touched again, because the playback goes away with
    // this animator.
    for (int i = 0; i < windows && life->alive; ++i) {
        const ControllerPlayback::Window win = playback_.WindowAt(i);
        const AnimState& state = keep->states[static_cast<size_t>(win.state)];
        if (!state.clip) continue;
        state.clip->ForEachEventBetween(win.from, win.to, win.fromStart, state.loop, [&](const ClipEvent& e) {
            // The walk over events cannot be stopped from here, so after a disable or destroy the
            // remaining ones are passed over one by one.
            if (life->alive && ActiveAndEnabled()) Call(state, e);
        });
    }
}

void Animator::Call(const AnimState& state, const ClipEvent& e) {
    const std::shared_ptr<Liveness> life = Life();
    bool received = false;
    const auto& components = Owner().Components();
    // By index: an operation may add components to the object.
    for (size_t i = 0; i < components.size(); ++i) {
        Component* c = components[i].get();
        if (!c->Alive()) continue;
        const MethodInfo* m = c->Type().Method(e.call);
        if (!m || !c->Type().fromComponent) continue;
        // The loop goes on after a match, so each component that has the operation receives the
        // call, not just the first.
        received = true;
        m->call(c->Type().fromComponent(c), e.arg);
        // The component list belongs to the owner, so the loop must end before reading its size
        // once this animator is gone.
        if (!life->alive) return;
    }
    // Remembering the event by address avoids building the message again each time a looping clip
    // passes it.
    if (received || std::find(silentEvents_.begin(), silentEvents_.end(), &e) != silentEvents_.end()) return;
    silentEvents_.push_back(&e);
    const std::string clipName = state.clip->name.empty() ? "of state '" + state.name + "'" : "'" + state.clip->name + "'";
    GetLog().WarnOnce("anim.event|" + OwnerName() + "|" + clipName + "|" + e.call,
                      "Animator on '" + OwnerName() + "': no component of '" + OwnerName() + "' has '" + e.call +
                          "', which clip " + clipName + " calls at " + anim_detail::FormatNumber(e.time) +
                          " s; the event is skipped");
}

}  // namespace lootline
