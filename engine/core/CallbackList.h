// An ordered list of callbacks, each removable by the id it was given. Calling goes over a copy,
// so a callback may add or remove callbacks (itself included) while it runs.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace lootline {

template <class... Args>
class CallbackList {
public:
    using Callback = std::function<void(Args...)>;

    int Add(Callback c) {
        entries_.emplace_back(next_, std::move(c));
        return next_++;
    }
    void Remove(int id) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->first == id) {
                entries_.erase(it);
                return;
            }
    }
    bool Empty() const { return entries_.empty(); }
    void Call(Args... args) const {
        const auto copy = entries_;
        for (const auto& [id, c] : copy) c(args...);
    }

private:
    std::vector<std::pair<int, Callback>> entries_;
    int next_ = 1;
};

}  // namespace lootline
