// The corridor of a typical level, for the navigation benchmark and the tests that compare our
// queries with the library's: floor x in [-5, 5], z in [0, 60]; two side walls; 38 pieces in 19
// rows, each row blocking two of three lanes, every fourth piece turned a little.
#pragma once

#include "engine/nav/NavMesh.h"

namespace lootline {

inline NavGeometry ReferenceCorridor() {
    NavGeometry g;
    g.AddWalkableBoxTop({{0, -0.25f, 30}, {5, 0.25f, 30}, {1, 0, 0, 0}});
    g.obstacleBoxes.push_back({{-5.25f, 1, 30}, {0.25f, 1, 30}, {1, 0, 0, 0}});
    g.obstacleBoxes.push_back({{5.25f, 1, 30}, {0.25f, 1, 30}, {1, 0, 0, 0}});
    const float lane = 10.0f / 3.0f;
    unsigned seed = 12345;
    int piece = 0;
    for (int row = 0; row < 19; ++row) {
        seed = seed * 1103515245u + 12345u;
        const int open = static_cast<int>((seed >> 16) % 3);
        for (int l = 0; l < 3; ++l) {
            if (l == open) continue;
            const float x = -5.0f + lane * (static_cast<float>(l) + 0.5f);
            const float z = 4.0f + 2.8f * static_cast<float>(row);
            const float turn = (piece++ % 4 == 3) ? 15.0f : 0.0f;
            g.obstacleBoxes.push_back({{x, 0.75f, z}, {lane * 0.5f, 0.75f, 0.25f}, QuatFromEuler({0, turn, 0})});
        }
    }
    return g;
}

}  // namespace lootline
