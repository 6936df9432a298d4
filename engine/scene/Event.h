// Event: a parameterless multicast event, and the handles that end a subscription with their
// owner.
//
//   Event OnOpened;
//   Subscription s = OnOpened.Subscribe<&Door::Light>(this);  // appends; ends when s dies
//   OnOpened.Unsubscribe<&Door::Light>(this);  // removes the last equal (object, operation)
//   OnOpened.Raise();                          // calls the handlers in order
//
//   class Door : public Component {
//       Subscriptions subscriptions;  // every subscription ends with the door
//       void OnStart() override { subscriptions.Add<&Door::Light>(OnOpened, this); }
//   };
//
// Subscribing twice calls twice (two handles). Raising calls the handlers as they were when the
// raise began: handlers subscribed or removed during a raise take effect from the next raise. A
// handler whose object has been destroyed is skipped.
//
// A Subscription holds its event weakly: ending it after the event is gone (or after Clear, or
// after an Unsubscribe removed its handler) does nothing. Handles move; they do not copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Check.h"
#include "engine/scene/Object.h"

namespace lootline {

class Subscription;

class Event {
public:
    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    template <auto Method, class T>
    [[nodiscard]] Subscription Subscribe(T* object);

    template <auto Method, class T>
    void Unsubscribe(T* object) {
        if (!list_) return;
        const auto& handlers = *list_->handlers;
        for (size_t i = handlers.size(); i-- > 0;) {
            if (handlers[i].object == object && handlers[i].thunk == &Call<Method, T>) {
                list_->EraseAt(i);
                return;
            }
        }
    }

    void Raise() const {
        if (!list_ || list_->handlers->empty()) return;
        const std::shared_ptr<const std::vector<Handler>> snapshot = list_->handlers;
        for (const Handler& h : *snapshot)
            if (!h.life || h.life->alive) h.thunk(h.object);
    }

    size_t Count() const { return list_ ? list_->handlers->size() : 0; }
    // Drops every handler; handles still held end harmlessly.
    void Clear() { list_.reset(); }

private:
    friend class Subscription;
    struct Handler {
        void* object;
        void (*thunk)(void*);
        std::shared_ptr<Liveness> life;
        uint64_t id;
    };
    // The handler list, shared with the handles (weakly). Copy on write while a raise holds it.
    struct List {
        std::shared_ptr<std::vector<Handler>> handlers = std::make_shared<std::vector<Handler>>();
        uint64_t nextId = 1;

        std::vector<Handler>& Mutable() {
            if (handlers.use_count() > 1) handlers = std::make_shared<std::vector<Handler>>(*handlers);
            return *handlers;
        }
        void EraseAt(size_t i) {
            auto& v = Mutable();
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
        }
        void Remove(uint64_t id) {
            const auto& v = *handlers;
            for (size_t i = 0; i < v.size(); ++i) {
                if (v[i].id == id) {
                    EraseAt(i);
                    return;
                }
            }
        }
    };
    template <auto Method, class T>
    static void Call(void* o) {
        (static_cast<T*>(o)->*Method)();
    }

    std::shared_ptr<List> list_;
};

// Ends its subscription when destroyed (or on End). Empty when default-made or moved from.
class Subscription {
public:
    Subscription() = default;
    Subscription(Subscription&& other) noexcept : list_(std::move(other.list_)), id_(std::exchange(other.id_, 0)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            End();
            list_ = std::move(other.list_);
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { End(); }

    // Removes the handler now; harmless when already ended or when the event is gone.
    void End() {
        if (id_ == 0) return;
        if (std::shared_ptr<Event::List> list = list_.lock()) list->Remove(id_);
        list_.reset();
        id_ = 0;
    }
    // Its handler is still in a live event.
    bool Active() const {
        const std::shared_ptr<Event::List> list = list_.lock();
        if (!list || id_ == 0) return false;
        for (const Event::Handler& h : *list->handlers)
            if (h.id == id_) return true;
        return false;
    }

private:
    friend class Event;
    Subscription(const std::shared_ptr<Event::List>& list, uint64_t id) : list_(list), id_(id) {}
    std::weak_ptr<Event::List> list_;
    uint64_t id_ = 0;
};

// A bag of subscriptions that all end when it is destroyed (keep it as a member of the subscriber).
class Subscriptions {
public:
    template <auto Method, class T>
    void Add(Event& event, T* object) {
        items_.push_back(event.Subscribe<Method>(object));
    }
    void Add(Subscription s) { items_.push_back(std::move(s)); }
    void Clear() { items_.clear(); }  // ends them all now
    size_t Count() const { return items_.size(); }

private:
    std::vector<Subscription> items_;
};

template <auto Method, class T>
Subscription Event::Subscribe(T* object) {
    if (!LOOTLINE_CHECK(object != nullptr, "Subscribe with no object to call")) return Subscription();
    if (!list_) list_ = std::make_shared<List>();
    Handler h{object, &Call<Method, T>, nullptr, list_->nextId++};
    if constexpr (std::is_base_of_v<Object, T>) h.life = static_cast<const Object*>(object)->Life();
    const uint64_t id = h.id;
    list_->Mutable().push_back(std::move(h));
    return Subscription(list_, id);
}

}  // namespace lootline
