/*
 * Turns authored JSON into an AnimatorController and answers lookups by name on the finished one.
 * ReadAnimatorController works in passes over one document: it collects the state names, then
 * reads the default cross-fade, the states with their transitions, the any-state transitions and
 * the entry state. State and trigger names become indices on the way, so that playback compares
 * numbers instead of strings. Each reader pushes a path segment before it looks at a field and
 * pops it only on success, so a failure is reported at the field that caused it.
 */
#include "engine/anim/AnimatorController.h"

#include "engine/anim/internal/JsonRead.h"

namespace lootline {

using namespace anim_detail;

// A linear search for an exact match. The reader refuses duplicate state names, so for a loaded
// controller the first match is the only one.
int AnimatorController::FindState(std::string_view name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindTrigger(std::string_view name) const {
    for (size_t i = 0; i < triggers.size(); ++i)
        if (triggers[i] == name) return static_cast<int>(i);
    return -1;
}

float AnimatorController::ClipLength(std::string_view name) const {
    // A state's name wins over a clip's: a state called "Open" without a clip gives 0 even if
    // another state plays a clip named "Open".
    const int s = FindState(name);
    if (s >= 0) return states[static_cast<size_t>(s)].Length();
    // Clips without a name are passed over, so asking for an empty name does not match one of
    // them.
    for (const AnimState& st : states)
        if (st.clip && !st.clip->name.empty() && st.clip->name == name) return st.clip->length;
    return 0;
}

namespace {

std::string StateNames(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += (s.empty() ? "" : ", ") + n;
    return s;
}

// Fills `t`, which must come in with `to` still at -1, because the search below stops as soon as
// `to` is set. A trigger name not met before is added to `c.triggers`.
bool ReadTransition(const Json& j, AnimTransition& t, const std::vector<std::string>& stateNames,
                    bool fromAnyState, AnimatorController& c, ReadContext& ctx) {
    if (!j.is_object()) return ctx.Fail("a transition: {\"to\": \"State\", \"trigger\": \"Name\"}");
    if (!OnlyKnownKeys(j, {"to", "trigger", "exitTime", "duration"}, "a transition", ctx)) return false;
    if (!j.contains("to")) return ctx.Fail("a transition with a target state (\"to\")");
    // Without a trigger an any-state transition would be taken again on every frame.
    if (fromAnyState && !j.contains("trigger")) return ctx.Fail("an any-state transition with a \"trigger\"");
    // With neither condition ControllerPlayback::Ready would hold at once, and the state would be
    // left on the Step after it was entered.
    if (!j.contains("trigger") && !j.contains("exitTime"))
        return ctx.Fail("a transition with a \"trigger\", an \"exitTime\" or both");
    ctx.Push("to");
    std::string to;
    if (!ReadName(j["to"], to, ctx, "the name of a state")) return false;
    for (size_t i = 0; i < stateNames.size() && t.to < 0; ++i)
        if (stateNames[i] == to) t.to = static_cast<int>(i);
    if (t.to < 0) return ctx.Fail("a state of this controller ('" + to + "' is not one of: " + StateNames(stateNames) + ")");
    ctx.Pop();
    if (j.contains("trigger")) {
        ctx.Push("trigger");
        std::string name;
        if (!ReadName(j["trigger"], name, ctx, "the name of a trigger")) return false;
        // Indices follow first use: if the states use "Punch" and then "Open" they get 0 and 1,
        // and a later any-state transition on "Punch" gets 0 again.
        t.trigger = c.FindTrigger(name);
        if (t.trigger < 0) {
            t.trigger = static_cast<int>(c.triggers.size());
            c.triggers.push_back(std::move(name));
        }
        ctx.Pop();
    }
    if (j.contains("exitTime")) {
        ctx.Push("exitTime");
        const Json& e = j["exitTime"];
        // Checked as a double before narrowing: 1e39 is finite as a double but too large for a
        // float. Negative values are refused because a negative exitTime means "none".
        if (!e.is_number() || !std::isfinite(e.get<double>()) || e.get<double>() < 0 ||
            e.get<double>() > std::numeric_limits<float>::max())
            return ctx.Fail("a normalised time of the state, 0 or more (1 is the end of its clip), within the range of a float");
        t.exitTime = e.get<float>();
        ctx.Pop();
    }
    // The controller's default must have been read by now. With a crossFade of 0.2, a transition
    // without "duration" fades for 0.2 s, while one with "duration": 0 still cuts.
    t.duration = c.crossFade;
    if (j.contains("duration")) {
        ctx.Push("duration");
        if (!ReadSeconds(j["duration"], t.duration, ctx)) return false;
        ctx.Pop();
    }
    return true;
}

bool ReadTransitions(const Json& j, std::vector<AnimTransition>& out, const std::vector<std::string>& stateNames,
                     bool fromAnyState, AnimatorController& c, ReadContext& ctx) {
    if (!j.is_array()) return ctx.Fail("a list of transitions");
    // Makes one default transition per entry, with `to` at -1 as ReadTransition needs it. The
    // authored order is kept, and playback takes the first one that is ready.
    out.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        ctx.Push(i);
        if (!ReadTransition(j[i], out[i], stateNames, fromAnyState, c, ctx)) return false;
        ctx.Pop();
    }
    return true;
}

bool ReadClip(const Json& j, std::shared_ptr<AnimationClip>& clip, ReadContext& ctx) {
    // Inline clips are read here, so they load with any reading context, not only the asset
    // database's.
    if (j.is_object()) {
        // Read into a fresh clip and handed over only on success, so a failed read leaves `clip`
        // as it was.
        auto c = std::make_shared<AnimationClip>();
        if (!ReadAnimationClip(j, *c, ctx)) return false;
        clip = std::move(c);
        return true;
    }
    return FieldTraits<std::shared_ptr<AnimationClip>>::Read(j, clip, ctx);
}

bool ReadState(const Json& j, AnimState& s, const std::vector<std::string>& stateNames, AnimatorController& c,
               ReadContext& ctx) {
    if (!OnlyKnownKeys(j, {"name", "clip", "loop", "transitions"}, "a state", ctx)) return false;
    s.name = j["name"].get<std::string>();  // checked by the caller
    if (j.contains("clip")) {
        ctx.Push("clip");
        if (!ReadClip(j["clip"], s.clip, ctx)) return false;
        ctx.Pop();
    }
    // The clip's own setting is the default and a "loop" on the state overrides it, so two states
    // can play one clip differently. A state without a clip starts from false.
    s.loop = s.clip && s.clip->loop;
    if (j.contains("loop")) {
        ctx.Push("loop");
        if (!FieldTraits<bool>::Read(j["loop"], s.loop, ctx)) return false;
        ctx.Pop();
    }
    if (j.contains("transitions")) {
        ctx.Push("transitions");
        if (!ReadTransitions(j["transitions"], s.transitions, stateNames, false, c, ctx)) return false;
        ctx.Pop();
    }
    return true;
}

}  // namespace

bool ReadAnimatorController(const Json& j, AnimatorController& c, ReadContext& ctx) {
    if (!j.is_object()) return ctx.Fail("an animator controller: {\"states\": [...], \"entry\": \"State\"}");
    if (!OnlyKnownKeys(j, {"entry", "crossFade", "states", "anyState"}, "AnimatorController", ctx)) return false;
    if (!j.contains("states")) return ctx.Fail("an animator controller with \"states\"");
    const Json& states = j["states"];
    ctx.Push("states");
    if (!states.is_array() || states.empty()) return ctx.Fail("a list of at least one state");
    // Names first: a transition may lead to a state written after it.
    std::vector<std::string> names;
    // This pass also checks that each state is an object with a non-empty, unique name; ReadState
    // relies on that when it takes the name unchecked.
    for (size_t i = 0; i < states.size(); ++i) {
        ctx.Push(i);
        const Json& s = states[i];
        if (!s.is_object()) return ctx.Fail("a state: {\"name\": ..., \"clip\": ...}");
        if (!s.contains("name")) return ctx.Fail("a state with a \"name\"");
        ctx.Push("name");
        std::string name;
        if (!ReadName(s["name"], name, ctx, "a state name")) return false;
        for (const std::string& n : names)
            if (n == name) return ctx.Fail("a state name used once ('" + name + "' is taken)");
        names.push_back(std::move(name));
        ctx.Pop();
        ctx.Pop();
    }
    ctx.Pop();
    // Read before any transition, since ReadTransition copies this value as its default duration.
    if (j.contains("crossFade")) {
        ctx.Push("crossFade");
        if (!ReadSeconds(j["crossFade"], c.crossFade, ctx)) return false;
        ctx.Pop();
    }
    c.states.resize(states.size());
    ctx.Push("states");
    for (size_t i = 0; i < states.size(); ++i) {
        ctx.Push(i);
        if (!ReadState(states[i], c.states[i], names, c, ctx)) return false;
        ctx.Pop();
    }
    ctx.Pop();
    if (j.contains("anyState")) {
        ctx.Push("anyState");
        if (!ReadTransitions(j["anyState"], c.anyState, names, true, c, ctx)) return false;
        ctx.Pop();
    }
    // Without "entry" play starts at the first state written.
    c.entry = 0;
    if (j.contains("entry")) {
        ctx.Push("entry");
        std::string entry;
        if (!ReadName(j["entry"], entry, ctx, "the name of a state")) return false;
        // FindState searches `c.states`, whose names ReadState has filled in, so this has to come
        // after the states.
        c.entry = c.FindState(entry);
        if (c.entry < 0) return ctx.Fail("a state of this controller ('" + entry + "' is not one of: " + StateNames(names) + ")");
        ctx.Pop();
    }
    return true;
}

std::shared_ptr<void> LoadAnimatorControllerAsset(const Json& json, ReadContext& ctx) {
    auto c = std::make_shared<AnimatorController>();
    if (!ReadAnimatorController(json, *c, ctx)) return nullptr;
    return c;
}

}  // namespace lootline
