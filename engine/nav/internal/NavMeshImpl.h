// Private to engine/nav: the library objects behind a NavMesh. Nothing outside this folder
// includes it.
#pragma once

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include "engine/nav/NavMesh.h"
#include "engine/nav/internal/NavBakeInput.h"

namespace lootline {

struct NavMesh::Impl {
    dtNavMesh* mesh = nullptr;        // owns the baked tile data
    dtNavMeshQuery* query = nullptr;  // for nearest points and paths outside the crowd
    dtQueryFilter filter;             // every walkable polygon (flag 1), cost 1

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }

    // Nearest polygon and point within `halfExtents`; ref 0 when none.
    dtPolyRef Nearest(const float* point, const float* halfExtents, float* nearest) const;
    // Nearest within `maxDistance`, widening the search only as far as needed.
    dtPolyRef NearestWithin(const float* point, float maxDistance, float* nearest) const;
};

}  // namespace lootline
