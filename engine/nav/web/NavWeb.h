// Private to engine/nav: the web backend's calls into the navigation library (nav-library.js) and
// the handle a NavMesh holds there.
#pragma once

#include "engine/nav/NavMesh.h"
#include "engine/nav/internal/NavMeshLibrary.h"

extern "C" {
int lootline_nav_bake(const char* json, float* info, char* message, int capacity);
void lootline_nav_free(int handle);
// The polygon reference comes back as a double, JavaScript's own number type, which holds whole
// numbers exactly up to 2^53.
double lootline_nav_nearest(int handle, const float* point, const float* extents, float* out);
int lootline_nav_path(int handle, double startRef, const float* from, double endRef, const float* to, float* out,
                      int max);
int lootline_nav_triangles(int handle, float* out, int capacity);
}

namespace lootline {

class WebNavMesh final : public NavMeshLibrary {
public:
    // Owned by this object. Zero or less means nothing to free, so a default-constructed mesh can
    // be destroyed without calling the library.
    int handle = 0;
    int polygons = 0;

    WebNavMesh() = default;
    // A copy would free the same handle a second time. Deleting it also leaves the class without
    // an implicit move.
    WebNavMesh(const WebNavMesh&) = delete;
    WebNavMesh& operator=(const WebNavMesh&) = delete;
    ~WebNavMesh() override {
        if (handle > 0) lootline_nav_free(handle);
    }

    NavPolyRef Nearest(const float* point, const float* halfExtents, float* nearest, bool* over) const override;
    std::vector<Vec3> Path(NavPolyRef start, const float* startPos, NavPolyRef end, const float* endPos) const override;
    int PolygonCount() const override { return polygons; }
    std::vector<Vec3> Triangles() const override;
};

// The web's library behind `mesh`.
inline const WebNavMesh& Web(const NavMesh& mesh) { return static_cast<const WebNavMesh&>(mesh.Library()); }

}  // namespace lootline
