// The base of everything a Ref<T> can point at: scene objects and components. Each object owns a
// small shared liveness flag; references keep the flag, not the object, so they can tell when the
// object is gone.
#pragma once

#include <memory>

namespace lootline {

struct Liveness {
    bool alive = true;
};

class Object {
public:
    Object() : life_(std::make_shared<Liveness>()) {}
    virtual ~Object() { life_->alive = false; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    bool Alive() const { return life_->alive; }
    const std::shared_ptr<Liveness>& Life() const { return life_; }

protected:
    void MarkDead() { life_->alive = false; }

private:
    std::shared_ptr<Liveness> life_;
};

}  // namespace lootline
