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
