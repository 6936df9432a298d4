#include "engine/render/RenderFrame.h"

#include <algorithm>
#include <tuple>

namespace lootline {

void RenderFrame::Clear() {
    opaque.clear();
    transparent.clear();
    lineVertices.clear();
    lineIndices.clear();
    lines.clear();
    textVertices.clear();
    texts.clear();
}

void RenderFrame::Sort() {
    // Sorted as small keys, near to far inside a batch with the draw's index as the last
    // tie-break, then the draws moved once into their places.
    keys_.clear();
    keys_.reserve(opaque.size());
    for (size_t i = 0; i < opaque.size(); ++i) {
        MeshDraw& d = opaque[i];
        d.listed = static_cast<uint32_t>(i);
        keys_.push_back({d.throughWalls, d.material, d.mesh.get(), d.subMesh, d.distance, static_cast<uint32_t>(i)});
    }
    std::sort(keys_.begin(), keys_.end(), [](const SortKey& a, const SortKey& b) {
        return std::tie(a.throughWalls, a.material, a.mesh, a.subMesh, a.distance, a.index) <
               std::tie(b.throughWalls, b.material, b.mesh, b.subMesh, b.distance, b.index);
    });
    // Then whole batches near to far, by their nearest member: what is drawn first hides what
    // lies behind it, and hidden pixels are never shaded (the big floor goes last).
    runs_.clear();
    for (size_t i = 0; i < keys_.size();) {
        size_t end = i + 1;
        float nearest = opaque[keys_[i].index].distance;
        while (end < keys_.size() && keys_[end].throughWalls == keys_[i].throughWalls &&
               keys_[end].material == keys_[i].material && keys_[end].mesh == keys_[i].mesh &&
               keys_[end].subMesh == keys_[i].subMesh)
            nearest = std::min(nearest, opaque[keys_[end++].index].distance);
        runs_.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(end - i), keys_[i].throughWalls, nearest});
        i = end;
    }
    std::sort(runs_.begin(), runs_.end(), [](const SortRun& a, const SortRun& b) {
        return std::make_tuple(a.throughWalls, a.nearest, a.first) < std::make_tuple(b.throughWalls, b.nearest, b.first);
    });
    sorted_.clear();
    sorted_.reserve(opaque.size());
    for (const SortRun& r : runs_) {
        for (uint32_t k = 0; k < r.count; ++k) sorted_.push_back(std::move(opaque[keys_[r.first + k].index]));
    }
    opaque.swap(sorted_);
    std::stable_sort(transparent.begin(), transparent.end(),
                     [](const MeshDraw& a, const MeshDraw& b) { return a.distance > b.distance; });
}

int RenderFrame::BatchCount() const {
    int count = 0;
    for (size_t i = 0; i < opaque.size(); ++i) count += i == 0 || !SameBatch(opaque[i - 1], opaque[i]);
    for (size_t i = 0; i < transparent.size(); ++i) {
        count += i == 0 || !SameBatch(transparent[i - 1], transparent[i]);
    }
    return count + static_cast<int>(lines.size() + texts.size());
}

}  // namespace lootline
