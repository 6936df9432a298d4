/*
 * Reads clips from JSON and samples their curves at a clip time. ReadAnimationClip hands each list
 * entry to ReadTrack or ReadEvent, and reading stops at the first failure. A key is pushed on the
 * context before its value is read and popped only on success, so after a failure the context
 * still points at the bad value. ReadTrack ends with Refresh because Apply goes by the parts mask,
 * and the clip's length has to be read before its events, whose times are checked against it.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>

#include "engine/anim/internal/JsonRead.h"

namespace lootline {

using namespace anim_detail;

// ---- playing ----

void ClipTrack::Refresh() {
    // Starting from zero drops the bit of a part whose curves have all been emptied since the last
    // call. One curve is enough to set a bit, so a track keyed only on y still counts as a
    // position track.
    parts = 0;
    for (int i = 0; i < 3; ++i) {
        if (!position[i].Empty()) parts |= kPosePosition;
        if (!rotation[i].Empty()) parts |= kPoseRotation;
        if (!scale[i].Empty()) parts |= kPoseScale;
    }
}

void ClipTrack::Apply(float time, LocalPose& pose) const {
    if (parts & kPosePosition)
        for (int i = 0; i < 3; ++i)
            if (!position[i].Empty()) pose.position[i] = position[i].Evaluate(time);
    if (parts & kPoseRotation) {
        const bool whole = !rotation[0].Empty() && !rotation[1].Empty() && !rotation[2].Empty();
        // Only a partly keyed rotation needs the current angles for the components it leaves alone.
        Vec3 euler = whole ? Vec3(0.0f) : EulerFromQuat(pose.rotation);
        for (int i = 0; i < 3; ++i)
            if (!rotation[i].Empty()) euler[i] = rotation[i].Evaluate(time);
        // The quaternion is rebuilt from all three angles even when one axis is keyed, because a
        // single Euler angle cannot be written into a quaternion by itself.
        pose.rotation = QuatFromEuler(euler);
    }
    if (parts & kPoseScale)
        for (int i = 0; i < 3; ++i)
            if (!scale[i].Empty()) pose.scale[i] = scale[i].Evaluate(time);
}

float AnimationClip::TimeAt(double elapsed, bool looping) const {
    // The negated test also catches a NaN elapsed, which elapsed <= 0 would let through. For a 2 s
    // clip, 5 s of play gives 1 when looping and 2 when not.
    if (length <= 0 || !(elapsed > 0)) return 0;
    if (!looping) return elapsed >= length ? length : static_cast<float>(elapsed);
    // The wrap is done in double because a float loses fractions of a second as the elapsed time
    // grows.
    const double t = std::fmod(elapsed, static_cast<double>(length));
    // fmod can answer the divisor itself after rounding; the pass has ended then.
    return t >= length ? 0.0f : static_cast<float>(t);
}

// ---- reading ----

namespace {

constexpr const char* kPartExpected =
    "{\"x\": curve, \"y\": curve, \"z\": curve} (any of them) or keys [[t, x, y, z], ...]";

// One part of a track: per-component curves, or rows of [t, x, y, z] that become three curves
// with the same smooth tangents as a [[t, v], ...] curve.
bool ReadPart(const Json& j, Curve (&curves)[3], ReadContext& ctx) {
    static const char* const kAxes[3] = {"x", "y", "z"};
    if (j.is_object()) {
        if (j.empty()) return ctx.Fail(kPartExpected);
        if (!OnlyKnownKeys(j, {"x", "y", "z"}, "a track part", ctx)) return false;
        // An axis that is not given keeps its curve as it was, which for a new track is empty and
        // so leaves that component alone.
        for (int i = 0; i < 3; ++i) {
            if (!j.contains(kAxes[i])) continue;
            ctx.Push(kAxes[i]);
            if (!FieldTraits<Curve>::Read(j[kAxes[i]], curves[i], ctx)) return false;
            ctx.Pop();
        }
        return true;
    }
    if (!j.is_array() || j.empty()) return ctx.Fail(kPartExpected);
    // Rows are split by axis so that the ordinary curve reader can do the rest: [[0, 1, 2, 3], [1,
    // 4, 5, 6]] becomes x [[0, 1], [1, 4]], y [[0, 2], [1, 5]] and z [[0, 3], [1, 6]].
    Json perAxis[3] = {Json::array(), Json::array(), Json::array()};
    double lastTime = -INFINITY;
    for (size_t k = 0; k < j.size(); ++k) {
        ctx.Push(k);
        float row[4];
        if (!ReadNumbers(j[k], row, 4, ctx, "a key [t, x, y, z]")) return false;
        // Equal times pass this test and only a step back is refused. The first row passes at any
        // time because lastTime starts at minus infinity.
        if (row[0] < lastTime) return ctx.Fail("keys in increasing time");
        lastTime = row[0];
        for (int i = 0; i < 3; ++i) perAxis[i].push_back(Json::array({row[0], row[i + 1]}));
        ctx.Pop();
    }
    for (int i = 0; i < 3; ++i)
        if (!FieldTraits<Curve>::Read(perAxis[i], curves[i], ctx)) return false;
    return true;
}

bool ReadTrack(const Json& j, ClipTrack& track, ReadContext& ctx) {
    if (!j.is_object()) return ctx.Fail("a track: {\"path\": ..., \"position\" / \"rotation\" / \"scale\": ...}");
    if (!OnlyKnownKeys(j, {"path", "position", "rotation", "scale"}, "a track", ctx)) return false;
    if (j.contains("path")) {
        ctx.Push("path");
        const Json& p = j["path"];
        if (!p.is_string()) return ctx.Fail("a child path such as \"Arm/Hand\" (\"\" is the animated object)");
        track.path = p.get<std::string>();
        const std::string& s = track.path;
        // An empty path is accepted as the object itself, while "/Arm", "Arm/" and "Arm//Hand" are
        // refused because each holds an empty name.
        if (!s.empty() && (s.front() == '/' || s.back() == '/' || s.find("//") != std::string::npos))
            return ctx.Fail("a child path of names joined by '/' ('" + s + "' has an empty name)");
        ctx.Pop();
    }
    struct Part {
        const char* key;
        Curve (&curves)[3];
    };
    const Part parts[] = {{"position", track.position}, {"rotation", track.rotation}, {"scale", track.scale}};
    for (const Part& part : parts) {
        if (!j.contains(part.key)) continue;
        ctx.Push(part.key);
        if (!ReadPart(j[part.key], part.curves, ctx)) return false;
        ctx.Pop();
    }
    // Refresh has to come before the test, since parts stays zero until then. A track that gives
    // only a path is refused here.
    track.Refresh();
    if (track.parts == 0) return ctx.Fail("a track that animates a \"position\", \"rotation\" or \"scale\"");
    return true;
}

bool ArgFits(ArgKind kind, const Json& arg) {
    switch (kind) {
        case ArgKind::None: return arg.is_null();
        case ArgKind::Bool: return arg.is_boolean();
        // A whole number may be written in float form, so 3 and 3.0 both fit and 3.5 does not.
        case ArgKind::Int: return arg.is_number_integer() || (arg.is_number_float() && std::floor(arg.get<double>()) == arg.get<double>());
        case ArgKind::Float: return arg.is_number();
        case ArgKind::String: return arg.is_string();
    }
    return false;
}

const char* ArgName(ArgKind kind) {
    switch (kind) {
        case ArgKind::None: return "no \"arg\"";
        case ArgKind::Bool: return "true or false";
        case ArgKind::Int: return "a whole number";
        case ArgKind::Float: return "a number";
        case ArgKind::String: return "a string";
    }
    return "?";
}

// Whether some registered component type offers `call` taking `arg`; fails at "call" when no
// type has the operation, at "arg" when none takes that argument.
bool CheckCall(const Json& event, const std::string& call, const Json& arg, ReadContext& ctx) {
    // Collects what each type offering the operation would have taken, for the message. It stays
    // empty only when no component type has the operation, which is how the two failures are told
    // apart. One fitting type is enough to accept the event; whether the animated object has such
    // a component shows only at play time.
    std::string takes;
    for (const TypeInfo* type : Registry::Get().All()) {
        if (!type->isComponent) continue;
        const MethodInfo* m = type->Method(call);
        if (!m) continue;
        if (ArgFits(m->arg, arg)) return true;
        takes += (takes.empty() ? "" : " or ") + std::string(ArgName(m->arg));
    }
    if (takes.empty()) {
        ctx.Push("call");
        return ctx.Fail("an operation that a component type offers ('" + call + "' is none)");
    }
    // With no "arg" in the event there is no such key to point at, so the failure is placed at
    // "call" instead.
    ctx.Push(event.contains("arg") ? "arg" : "call");
    return ctx.Fail("an \"arg\" that '" + call + "' takes: " + takes);
}

bool ReadEvent(const Json& j, ClipEvent& e, float length, ReadContext& ctx) {
    if (!j.is_object()) return ctx.Fail("an event: {\"time\": seconds, \"call\": \"Operation\"}");
    if (!OnlyKnownKeys(j, {"time", "call", "arg"}, "an event", ctx)) return false;
    if (!j.contains("time") || !j.contains("call"))
        return ctx.Fail(std::string("an event with a \"") + (j.contains("time") ? "call" : "time") + "\"");
    ctx.Push("time");
    if (!ReadSeconds(j["time"], e.time, ctx)) return false;
    // The end itself is allowed, so a 2 s clip may have an event at 2 but not at 2.1.
    if (e.time > length) return ctx.Fail("a time within the clip's length (" + FormatNumber(length) + " s)");
    ctx.Pop();
    ctx.Push("call");
    if (!ReadName(j["call"], e.call, ctx, "the name of an operation")) return false;
    ctx.Pop();
    if (j.contains("arg")) {
        e.arg = j["arg"];
        if (!e.arg.is_null() && !e.arg.is_boolean() && !e.arg.is_number() && !e.arg.is_string()) {
            ctx.Push("arg");
            return ctx.Fail("a bool, a number or a string");
        }
    }
    // Without an "arg" key e.arg is still null, which fits only operations that take no argument.
    return CheckCall(j, e.call, e.arg, ctx);
}

}  // namespace

// On failure the clip keeps whatever was read up to then, so a caller should drop it, as
// LoadAnimationClipAsset does.
bool ReadAnimationClip(const Json& j, AnimationClip& clip, ReadContext& ctx) {
    if (!j.is_object()) return ctx.Fail("an animation clip: {\"length\": seconds, \"tracks\": [...]}");
    if (!OnlyKnownKeys(j, {"name", "length", "loop", "tracks", "events"}, "AnimationClip", ctx)) return false;
    if (!j.contains("length")) return ctx.Fail("an animation clip with a \"length\" in seconds");
    ctx.Push("length");
    if (!ReadSeconds(j["length"], clip.length, ctx)) return false;
    ctx.Pop();
    if (j.contains("name")) {
        ctx.Push("name");
        if (!FieldTraits<std::string>::Read(j["name"], clip.name, ctx)) return false;
        ctx.Pop();
    }
    if (j.contains("loop")) {
        ctx.Push("loop");
        if (!FieldTraits<bool>::Read(j["loop"], clip.loop, ctx)) return false;
        ctx.Pop();
    }
    if (j.contains("tracks")) {
        ctx.Push("tracks");
        const Json& tracks = j["tracks"];
        if (!tracks.is_array()) return ctx.Fail("a list of tracks");
        clip.tracks.resize(tracks.size());
        for (size_t i = 0; i < tracks.size(); ++i) {
            ctx.Push(i);
            if (!ReadTrack(tracks[i], clip.tracks[i], ctx)) return false;
            ctx.Pop();
        }
        ctx.Pop();
    }
    if (j.contains("events")) {
        ctx.Push("events");
        const Json& events = j["events"];
        if (!events.is_array()) return ctx.Fail("a list of events");
        clip.events.resize(events.size());
        for (size_t i = 0; i < events.size(); ++i) {
            ctx.Push(i);
            if (!ReadEvent(events[i], clip.events[i], clip.length, ctx)) return false;
            ctx.Pop();
        }
        ctx.Pop();
        // Sorting waits until all events are read, so the index in a failure matches the authored
        // list. The stable sort keeps the authored order of events that share a time, and so the
        // order in which they fire.
        std::stable_sort(clip.events.begin(), clip.events.end(),
                         [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
    }
    return true;
}

// The void pointer still deletes the object as an AnimationClip, but whoever casts it back has to
// use that same type. Null means failure, with the reason in ctx.
std::shared_ptr<void> LoadAnimationClipAsset(const Json& json, ReadContext& ctx) {
    auto clip = std::make_shared<AnimationClip>();
    if (!ReadAnimationClip(json, *clip, ctx)) return nullptr;
    return clip;
}

}  // namespace lootline
