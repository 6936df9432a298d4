// Timed routines: C++20 coroutines of a component.
//
//   Routine Door::Open() {
//       animator->SetTrigger("Open");
//       co_await Seconds{0.5};       // resumes on the first frame at least 0.5 s later
//       ...
//       co_await NextFrame{};        // resumes after the next frame's per-frame steps
//       co_await Swing();            // another routine, run to its end in the middle of this one
//   }
//   ... StartRoutine(Open());
//
// A routine runs its first step at once, inside StartRoutine. Every later step runs after the
// per-frame steps of a following frame (never twice in one frame). It ends when it returns, when
// it is stopped, or when its component's scene object is destroyed or deactivated.
//
// Awaiting a routine runs that routine's first step at once, in the awaiting one's place; its
// later steps are the awaiting routine's steps, and when it returns the awaiting routine goes on
// in the same step. The awaited routine belongs to the awaiting one: it ends with it (stopped,
// destroyed with its object), so it must not outlive the component whose members it uses.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

#include "engine/scene/Coroutine.h"

namespace lootline {

struct Seconds {
    double value = 0;  // seconds of scene time; 0 or less waits one frame (so does any while the scene hurries)
};
struct NextFrame {};
struct Frames {
    int count = 1;  // frames to wait; the routine resumes `count` frames later
};
struct Until {
    std::function<bool()> condition;  // checked once per frame after the per-frame steps
};

// Identifies a started routine; 0 is none.
using RoutineId = uint64_t;

class Routine;
struct AwaitedRoutine;

struct RoutineWait {
    enum Kind { NextFrame, Seconds, Frames, Until } kind = NextFrame;
    double seconds = 0;
    int frames = 1;
    std::function<bool()> until;
};

class Routine {
public:
    struct promise_type {
        RoutineWait wait;

        Routine get_return_object() { return Routine(co::coroutine_handle<promise_type>::from_promise(*this)); }
        co::suspend_always initial_suspend() noexcept { return {}; }
        co::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }

        co::coroutine_handle<promise_type> awaited;  // the routine this one waits for, while it runs
        co::coroutine_handle<promise_type> awaiting;  // the routine waiting for this one, if any

        struct Awaiter {
            promise_type* promise;
            RoutineWait wait;
            bool await_ready() const noexcept { return false; }
            void await_suspend(co::coroutine_handle<promise_type>) { promise->wait = std::move(wait); }
            void await_resume() const noexcept {}
        };
        Awaiter await_transform(lootline::Seconds s) { return {this, {RoutineWait::Seconds, s.value, 1, {}}}; }
        Awaiter await_transform(lootline::NextFrame) { return {this, {RoutineWait::NextFrame, 0, 1, {}}}; }
        Awaiter await_transform(lootline::Frames f) { return {this, {RoutineWait::Frames, 0, f.count, {}}}; }
        Awaiter await_transform(lootline::Until u) {
            return {this, {RoutineWait::Until, 0, 1, std::move(u.condition)}};
        }
        AwaitedRoutine await_transform(Routine&& routine);
    };
    using Handle = co::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    Handle Release() { return std::exchange(handle_, {}); }

private:
    friend struct AwaitedRoutine;
    Handle handle_;
};

// `co_await routine`: the scene's step (Scene::Resume) sees `awaited` set and runs it; the
// routine is owned here, in the awaiting routine's frame, and freed when that one goes on.
struct AwaitedRoutine {
    Routine routine;
    bool await_ready() const noexcept { return !routine.handle_; }
    void await_suspend(Routine::Handle awaiting) noexcept {
        routine.handle_.promise().awaiting = awaiting;
        awaiting.promise().awaited = routine.handle_;
    }
    void await_resume() const noexcept {}
};

inline AwaitedRoutine Routine::promise_type::await_transform(Routine&& routine) { return {std::move(routine)}; }

}  // namespace lootline
