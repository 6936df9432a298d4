// Event: a parameterless multicast event.
//
//   static Event OnOpened;
//   OnOpened.Subscribe<&Door::Light>(this);    // appends; subscribing twice calls twice
//   OnOpened.Unsubscribe<&Door::Light>(this);  // removes the last equal (object, operation)
//   OnOpened.Raise();                          // calls the handlers in order
//
// Raising calls the handlers as they were when the raise began: handlers subscribed or removed
// during a raise take effect from the next raise. A handler whose object has been destroyed is
// skipped.
#pragma once

#include <memory>
#include <type_traits>
#include <vector>

#include "engine/scene/Object.h"

namespace lootline {

class Event {
public:
    template <auto Method, class T>
    void Subscribe(T* object) {
        Handler h{object, &Call<Method, T>, nullptr};
        if constexpr (std::is_base_of_v<Object, T>) h.life = static_cast<const Object*>(object)->Life();
        Mutable().push_back(std::move(h));
    }

    template <auto Method, class T>
    void Unsubscribe(T* object) {
        if (!handlers_) return;
        auto& list = *handlers_;
        for (size_t i = list.size(); i-- > 0;) {
            if (list[i].object == object && list[i].thunk == &Call<Method, T>) {
                Mutable().erase(Mutable().begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        }
    }

    void Raise() const {
        if (!handlers_ || handlers_->empty()) return;
        const std::shared_ptr<const std::vector<Handler>> snapshot = handlers_;
        for (const Handler& h : *snapshot)
            if (!h.life || h.life->alive) h.thunk(h.object);
    }

    size_t Count() const { return handlers_ ? handlers_->size() : 0; }
    void Clear() { handlers_.reset(); }

private:
    struct Handler {
        void* object;
        void (*thunk)(void*);
        std::shared_ptr<Liveness> life;
    };
    template <auto Method, class T>
    static void Call(void* o) {
        (static_cast<T*>(o)->*Method)();
    }
    // Copy on write while a raise holds the list.
    std::vector<Handler>& Mutable() {
        if (!handlers_) {
            handlers_ = std::make_shared<std::vector<Handler>>();
        } else if (handlers_.use_count() > 1) {
            handlers_ = std::make_shared<std::vector<Handler>>(*handlers_);
        }
        return *handlers_;
    }
    std::shared_ptr<std::vector<Handler>> handlers_;
};

}  // namespace lootline
