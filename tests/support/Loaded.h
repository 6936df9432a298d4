// For tests that look at a load's value and its Problem side by side: the asset (null when it did
// not load), with `problem` set to why (emptied when it loaded).
#pragma once

#include <memory>

#include "engine/core/Problem.h"

namespace lootline {

template <class T>
std::shared_ptr<T> Loaded(Result<std::shared_ptr<T>> r, Problem& problem) {
    if (!r) {
        problem = r.Error();
        return nullptr;
    }
    problem = {};
    return std::move(*r);
}

}  // namespace lootline
