// Private to engine/nav: the web backend's calls into the navigation library (nav-library.js) and
// the handle a NavMesh holds there.
#pragma once

#include "engine/nav/NavMesh.h"

extern "C" {
int lootline_nav_bake(const char* json, float* info, char* message, int capacity);
void lootline_nav_free(int handle);
double lootline_nav_nearest(int handle, const float* point, const float* extents, float* out);
int lootline_nav_path(int handle, const float* from, const float* to, const float* extents, float* out, int max);
int lootline_nav_triangles(int handle, float* out, int capacity);
}

namespace lootline {

struct NavMesh::Impl {
    int handle = 0;
    int polygons = 0;
    Vec3 tileMin{0}, tileMax{0};

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() {
        if (handle > 0) lootline_nav_free(handle);
    }

    // Nearest polygon and point within `halfExtents`; 0 when none. `over`: the point lies straight
    // above or below the polygon.
    double Nearest(const float* point, const float* halfExtents, float* nearest, bool* over = nullptr) const;
    // Nearest within `maxDistance`, widening the search only as far as needed.
    double NearestWithin(const float* point, float maxDistance, float* nearest) const;
};

}  // namespace lootline
