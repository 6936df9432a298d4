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
    std::stable_sort(opaque.begin(), opaque.end(), [](const MeshDraw& a, const MeshDraw& b) {
        return std::make_tuple(a.throughWalls, a.material, a.mesh.get(), a.subMesh) <
               std::make_tuple(b.throughWalls, b.material, b.mesh.get(), b.subMesh);
    });
    // Then whole batches near to far, by their nearest member: what is drawn first hides what
    // lies behind it, and hidden pixels are never shaded (the big floor goes last).
    struct Run {
        size_t first, count;
        bool throughWalls;
        float nearest;
    };
    std::vector<Run> runs;
    for (size_t i = 0; i < opaque.size();) {
        size_t end = i + 1;
        float nearest = opaque[i].distance;
        while (end < opaque.size() && SameBatch(opaque[i], opaque[end])) nearest = std::min(nearest, opaque[end++].distance);
        runs.push_back({i, end - i, opaque[i].throughWalls, nearest});
        i = end;
    }
    std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
        return std::make_tuple(a.throughWalls, a.nearest) < std::make_tuple(b.throughWalls, b.nearest);
    });
    std::vector<MeshDraw> ordered;
    ordered.reserve(opaque.size());
    for (const Run& r : runs) {
        for (size_t k = 0; k < r.count; ++k) ordered.push_back(std::move(opaque[r.first + k]));
    }
    opaque.swap(ordered);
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
