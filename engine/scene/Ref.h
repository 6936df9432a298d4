// Ref<T>: the only way one component holds another component or a scene object. It answers none
// (nullptr) once its target has been destroyed; a target destroyed "at the end of the frame" stays
// valid until then. Raw pointers taken from a Ref never outlive the call that took them.
//
// Test a Ref (`if (ref)`, Get()) before reaching through it: `->` and `*` on a Ref that answers
// none are misuse that stops the program in every build (a LOOTLINE_STOP): no caller has a way out.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

#include "engine/core/Check.h"
#include "engine/scene/Object.h"

namespace lootline {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Set(target); }
    Ref(T& target) { Set(&target); }
    template <class U>
        requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>)
    Ref(const Ref<U>& other) : target_(other.Unchecked()), life_(other.LifeToken()) {}

    T* Get() const { return life_ && life_->alive ? target_ : nullptr; }
    T* operator->() const {
        T* target = Get();
        LOOTLINE_STOP(target != nullptr, "-> on a Ref whose target is gone or none");
        return target;
    }
    T& operator*() const {
        T* target = Get();
        LOOTLINE_STOP(target != nullptr, "* on a Ref whose target is gone or none");
        return *target;
    }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsNone() const { return Get() == nullptr; }
    void Reset() {
        target_ = nullptr;
        life_.reset();
    }

    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

    // For the runtime: the stored pointer even when dead (remapping copies), and the liveness flag.
    T* Unchecked() const { return target_; }
    const std::shared_ptr<Liveness>& LifeToken() const { return life_; }

private:
    void Set(T* target) {
        if (!target) return;
        target_ = target;
        life_ = static_cast<const Object*>(target)->Life();
    }
    T* target_ = nullptr;
    std::shared_ptr<Liveness> life_;
};

}  // namespace lootline
