/*
 * Finds a route by dynamic programming. MakeGrid turns the level into a table of free cells, Run
 * gives the cells it can reach their cheapest cost and the cell they came from, and PlanRoute
 * picks a goal and walks those parents back to the start. PlanRoute does this twice: first with
 * sight ignored, to learn whether the hand can end beside the safe, then for the aim itself. Grid
 * and Search share one flat layout, slice * cells + cell, so a change to it must be made in both.
 * Plan's own methods read the finished points and rely on z not decreasing along them.
 */
#include "game/bot/Planner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace lootline {

namespace {

// Marks a cell that no route reaches. Adding a finite cost leaves it infinite, so the comparisons
// below need no separate flag.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kTurnCost = 0.4f;  // a quarter-turn pair is worth this much sideways travel
constexpr float kShiftCost = 0.01f;  // a straight line beats a wobble of equal length

// The edge itself counts as inside. Both half sizes grow by the same amount, so the widened
// corners stay square.
bool Inside(const Rect2& r, float x, float z, float grow) {
    return std::abs(x - r.x) <= r.halfWidth + grow && std::abs(z - r.z) <= r.halfLength + grow;
}

// Compares squares, which spares a root; `reach` must not be negative, as its sign would be lost.
bool Near(const Circle2& c, float x, float z, float reach) {
    const float dx = x - c.x, dz = z - c.z;
    return dx * dx + dz * dz <= reach * reach;
}

// The level sampled at points x0 + j * dx, z0 + i * dz. Free does no bounds check: callers keep i
// below `slices` and j below `cells`.
struct Grid {
    int slices = 0, cells = 0;
    float x0 = 0, z0 = 0, dx = 0, dz = 0;
    std::vector<unsigned char> free;  // slice-major
    float X(int j) const { return x0 + static_cast<float>(j) * dx; }
    float Z(int i) const { return z0 + static_cast<float>(i) * dz; }
    bool Free(int i, int j) const { return free[static_cast<size_t>(i) * static_cast<size_t>(cells) + static_cast<size_t>(j)] != 0; }
};

Grid MakeGrid(const LevelPicture& level, const PlanSettings& s, bool avoidSight) {
    Grid g;
    g.dx = s.dx;
    g.dz = s.dz;
    g.x0 = level.left;
    g.z0 = level.startZ;
    // Rounded down, so no cell lies past the right limit. Limits of -2.5 and 2.5 with dx 0.05 give
    // 101 cells, both ends included.
    g.cells = std::max(1, static_cast<int>(std::floor((level.right - level.left) / s.dx)) + 1);
    // Rounded up, so the last slice reaches maxZ or passes it by less than one dz. From 0 to 40 at
    // dz 0.1 that is 401 slices.
    g.slices = std::max(1, static_cast<int>(std::ceil((level.maxZ - level.startZ) / s.dz)) + 1);
    g.free.assign(static_cast<size_t>(g.slices) * static_cast<size_t>(g.cells), 1);
    const float grow = level.clearance + s.obstacleMargin;
    // Only the pieces and officers that reach a slice are tested across it: a long corridor holds
    // dozens of them, and each slice meets a few. The z test is the cell test's own (for the
    // sight, a little wider), so the grid is the same as testing every one.
    std::vector<const Rect2*> rects;
    std::vector<const Circle2*> sights;
    for (int i = 0; i < g.slices; ++i) {
        // The last slice may lie past maxZ, where the hand cannot go, so it is tested at maxZ
        // itself.
        const float z = std::min(g.Z(i), level.maxZ);
        rects.clear();
        sights.clear();
        for (const Rect2& r : level.obstacles)
            if (std::abs(z - r.z) <= r.halfLength + grow) rects.push_back(&r);
        // The slack in this test covers rounding: it compares lengths while Near compares squares,
        // and an exact test could drop a circle that Near would still accept at its rim.
        if (avoidSight)
            for (const Circle2& o : level.officers)
                if (std::abs(z - o.z) <= (o.radius + s.sightMargin) * 1.001f + 1e-3f) sights.push_back(&o);
        for (int j = 0; j < g.cells; ++j) {
            const float x = g.X(j);
            bool ok = true;
            for (const Rect2* r : rects)
                if (Inside(*r, x, z, grow)) ok = false;
            if (ok)
                for (const Circle2* o : sights)
                    if (Near(*o, x, z, o->radius + s.sightMargin)) ok = false;
            g.free[static_cast<size_t>(i) * static_cast<size_t>(g.cells) + static_cast<size_t>(j)] = ok;
        }
    }
    return g;
}

// The result of Run, laid out like Grid::free. Following `parent` from a reached cell leads back
// to the start.
struct Search {
    std::vector<float> cost;
    std::vector<int> parent;  // index of the previous cell; -1 at the start
    bool sideways = false;    // right angles: a cell's parent may be in its own slice
};

// Costs from the start to every cell, slice by slice; `bonus(i, j)` is taken off on arrival.
template <class Bonus>
Search Run(const Grid& g, const LevelPicture& level, const PlanSettings& s, const Bonus& bonus) {
    Search r;
    const size_t total = static_cast<size_t>(g.slices) * static_cast<size_t>(g.cells);
    r.cost.assign(total, kInf);
    r.parent.assign(total, -1);
    auto at = [&](int i, int j) { return static_cast<size_t>(i) * static_cast<size_t>(g.cells) + static_cast<size_t>(j); };
    // The start snaps to the nearest cell, and the clamp keeps it on the grid when startX lies
    // outside the limits. PlanRoute puts the exact startX back afterwards.
    const int j0 = std::clamp(static_cast<int>(std::lround((level.startX - g.x0) / g.dx)), 0, g.cells - 1);
    r.cost[at(0, j0)] = 0;  // the hand is where it is, seen or not
    // Whole cells a step may move sideways. With slope 1.2, dz 0.1 and dx 0.05 the ratio is 2.4,
    // so the reach is 2 cells. The small addition keeps a ratio meant to be whole, such as 2, from
    // rounding down to 1.
    const int reach = std::max(0, static_cast<int>(std::floor(s.maxSlope * g.dz / g.dx + 1e-4f)));
    std::vector<float> left(static_cast<size_t>(g.cells)), right(static_cast<size_t>(g.cells));
    std::vector<int> leftFrom(static_cast<size_t>(g.cells)), rightFrom(static_cast<size_t>(g.cells));
    for (int i = 0; i < g.slices; ++i) {
        if (i > 0) {
            for (int j = 0; j < g.cells; ++j) {
                if (!g.Free(i, j)) continue;
                float best = kInf;
                int from = -1;
                // With right angles the forward step goes straight ahead; the sideways part is
                // done by the passes further down.
                const int lo = s.rightAngles ? j : std::max(0, j - reach);
                const int hi = s.rightAngles ? j : std::min(g.cells - 1, j + reach);
                for (int k = lo; k <= hi; ++k) {
                    const float c = r.cost[at(i - 1, k)];
                    if (c == kInf) continue;
                    // Two cells aside at dx 0.05 cost 0.1 + 0.01 = 0.11, and straight on costs
                    // nothing.
                    const float step = c + static_cast<float>(std::abs(k - j)) * g.dx + (k != j ? kShiftCost : 0);
                    // Strictly less, so among equal costs the leftmost origin is kept and the same
                    // level gives the same route.
                    if (step < best) {
                        best = step;
                        from = static_cast<int>(at(i - 1, k));
                    }
                }
                if (from < 0) continue;
                // A bonus can make costs negative. That is harmless here because a forward step
                // reads the slice before, which is already final.
                r.cost[at(i, j)] = best - bonus(i, j);
                r.parent[at(i, j)] = from;
            }
        }
        if (!s.rightAngles) continue;
        // Sideways within the slice, along free cells, from a cell reached going forward.
        r.sideways = true;
        for (int j = 0; j < g.cells; ++j) {
            // left[j] is the cheapest way to arrive at j moving right from a cell in this slice,
            // turn included. A blocked cell stays infinite, which cuts the run so that nothing
            // slides through an obstacle.
            left[static_cast<size_t>(j)] = kInf;
            if (!g.Free(i, j) && !(i == 0 && j == j0)) continue;
            // The turn is paid once, where the run begins; each further cell adds dx. Moving four
            // cells of 0.05 costs 0.4 + 0.2 = 0.6.
            const float own = r.cost[at(i, j)] + kTurnCost;
            if (j > 0 && left[static_cast<size_t>(j - 1)] + g.dx < own) {
                left[static_cast<size_t>(j)] = left[static_cast<size_t>(j - 1)] + g.dx;
                leftFrom[static_cast<size_t>(j)] = leftFrom[static_cast<size_t>(j - 1)];
            } else if (own < kInf) {
                left[static_cast<size_t>(j)] = own;
                leftFrom[static_cast<size_t>(j)] = j;
            }
        }
        // The mirror pass, for arriving from the right. It reads the same forward costs, so
        // neither pass builds on the other.
        for (int j = g.cells - 1; j >= 0; --j) {
            right[static_cast<size_t>(j)] = kInf;
            if (!g.Free(i, j) && !(i == 0 && j == j0)) continue;
            const float own = r.cost[at(i, j)] + kTurnCost;
            if (j + 1 < g.cells && right[static_cast<size_t>(j + 1)] + g.dx < own) {
                right[static_cast<size_t>(j)] = right[static_cast<size_t>(j + 1)] + g.dx;
                rightFrom[static_cast<size_t>(j)] = rightFrom[static_cast<size_t>(j + 1)];
            } else if (own < kInf) {
                right[static_cast<size_t>(j)] = own;
                rightFrom[static_cast<size_t>(j)] = j;
            }
        }
        // The origins keep their own (forward) parents; a moved cell points at its origin.
        std::vector<float> before(r.cost.begin() + static_cast<long>(at(i, 0)), r.cost.begin() + static_cast<long>(at(i, 0)) + g.cells);
        for (int j = 0; j < g.cells; ++j) {
            const size_t u = static_cast<size_t>(j);
            float best = before[u];
            int from = -2;
            // A run that begins at j itself is no move. leftFrom may hold a value from an earlier
            // slice where left is infinite, but the cost test comes first and rules that out.
            if (left[u] < best && leftFrom[u] != j) best = left[u], from = leftFrom[u];
            if (right[u] < best && rightFrom[u] != j) best = right[u], from = rightFrom[u];
            // An origin chosen here is not itself moved in this slice: whatever reached it more
            // cheaply from the side would also serve this cell more cheaply. Parents within a
            // slice therefore cannot form a loop, which the walk back in PlanRoute depends on.
            if (from >= 0 && before[static_cast<size_t>(from)] < kInf) {
                r.cost[at(i, j)] = best - bonus(i, j);
                r.parent[at(i, j)] = static_cast<int>(at(i, from));
            }
        }
    }
    return r;
}

}  // namespace

// Interpolates between the points around z. At the z of a sideways step past the first point it
// gives the step's end: with (0, 0.9), (0, 1), (0.5, 1), (0.5, 1.1) as x and z, z 0.95 gives 0 and
// z 1 gives 0.5. With no points the answer is 0.
float Plan::XAt(float z) const {
    if (points.empty()) return 0;
    if (z <= points.front().z) return points.front().x;
    for (size_t k = 1; k < points.size(); ++k) {
        const Waypoint& a = points[k - 1];
        const Waypoint& b = points[k];
        if (z < b.z) {
            const float t = b.z > a.z ? (z - a.z) / (b.z - a.z) : 1.0f;
            return a.x + (b.x - a.x) * t;
        }
        if (z == b.z && k + 1 < points.size() && points[k + 1].z == b.z) continue;
    }
    return points.back().x;
}

// Keeps the two ends and those points where the direction changes.
std::vector<Waypoint> Plan::Corners() const {
    std::vector<Waypoint> out;
    for (size_t k = 0; k < points.size(); ++k) {
        if (k == 0 || k + 1 == points.size()) {
            out.push_back(points[k]);
            continue;
        }
        const Waypoint& a = points[k - 1];
        const Waypoint& b = points[k];
        const Waypoint& c = points[k + 1];
        // Twice the area of the triangle a, b, c, zero when they lie on one line. Straight on for
        // 0.1 and then 0.05 aside over 0.1 gives 0.005 in size, well above the threshold for
        // rounding noise.
        const float cross = (b.x - a.x) * (c.z - b.z) - (b.z - a.z) * (c.x - b.x);
        if (std::abs(cross) > 1e-5f) out.push_back(b);
    }
    return out;
}

Plan PlanRoute(const LevelPicture& level, BotAim aim, const PlanSettings& s) {
    Plan plan;
    if (level.right < level.left) {
        plan.reason = "the corridor is narrower than the hand";
        return plan;
    }
    // Where the hand stops at the far end and cannot slide along it to the safe, a round never
    // ends: a stretch of the last slice that the hand reaches and that touches no part of the safe.
    {
        // Sight is ignored and no bonus given, since the question is where the hand can get to,
        // not where it should go. This runs before the aim is looked at, so the answer is there
        // even when no route is found.
        const Grid reachable = MakeGrid(level, s, false);
        const Search all = Run(reachable, level, s, [](int, int) { return 0.0f; });
        const int last = reachable.slices - 1;
        const float touch = level.safe.halfWidth + level.handRadius;
        // If the hand's trigger falls short of the safe's near edge at maxZ, no x touches it, and
        // the first stretch reached counts as stuck.
        const bool reachesSafeZ = level.maxZ + level.handRadius >= level.safe.z - level.safe.halfLength;
        for (int j = 0; j < reachable.cells && !plan.canGetStuck;) {
            if (!reachable.Free(last, j)) {
                ++j;
                continue;
            }
            // The whole free stretch is examined, not just its reached cells, because the hand may
            // slide along it to the safe. With the safe at x 0 and touch 1.3, a stretch from -2.5
            // to -1.5 counts as stuck if reached, one from -2.5 to 2.5 does not.
            int end = j;
            bool reached = false, touches = false;
            float reachedX = 0;
            for (; end < reachable.cells && reachable.Free(last, end); ++end) {
                const float x = reachable.X(end);
                if (all.cost[static_cast<size_t>(last) * static_cast<size_t>(reachable.cells) + static_cast<size_t>(end)] < kInf && !reached) {
                    reached = true;
                    reachedX = x;
                }
                if (reachesSafeZ && std::abs(x - level.safe.x) <= touch) touches = true;
            }
            if (reached && !touches) {
                plan.canGetStuck = true;
                char text[200];
                std::snprintf(text, sizeof text,
                              "the hand can reach the far end at x %.2f, beside the safe (x %.2f to %.2f, z %.2f), and stop there",
                              static_cast<double>(reachedX), static_cast<double>(level.safe.x - touch),
                              static_cast<double>(level.safe.x + touch), static_cast<double>(level.safe.z));
                plan.stuckReason = text;
            }
            j = end;
        }
    }
    if (aim == BotAim::Lose && level.officers.empty()) {
        plan.reason = "no officer on the level";
        return plan;
    }
    // Only a route meant to win avoids sight; otherwise the officers' circles have to stay open,
    // as they hold the goals.
    const Grid g = MakeGrid(level, s, aim == BotAim::Win);
    // Each jewel counts on the slice nearest it.
    auto bonus = [&](int i, int j) {
        if (aim != BotAim::Win) return 0.0f;
        float b = 0;
        for (const Circle2& jw : level.jewels)
            if (std::abs(g.Z(i) - jw.z) <= g.dz * 0.5f && Near(jw, g.X(j), g.Z(i), jw.radius)) b += s.jewelBonus;
        return b;
    };
    const Search r = Run(g, level, s, bonus);
    // To win, the triggers must overlap by a margin, not just meet: 0.15 in depth and 0.25 across.
    // With the safe's near edge at z 39.5 and handRadius 0.3, z must be at least 39.35. To lose,
    // the goal lies well inside the sight: a radius of 3 asks for 1.2 from the officer, a radius
    // of 1 for 0.6.
    auto isGoal = [&](int i, int j) {
        const float x = g.X(j), z = g.Z(i);
        if (aim == BotAim::Win)
            return z + level.handRadius >= level.safe.z - level.safe.halfLength + 0.15f &&
                   std::abs(x - level.safe.x) <= level.safe.halfWidth + level.handRadius - 0.25f;
        for (const Circle2& o : level.officers)
            if (Near(o, x, z, std::max(0.6f, o.radius * 0.4f))) return true;
        return false;
    };
    int goal = -1;
    float best = kInf;
    // The nearest slice with a goal ends the search, and cost decides only among the cells of that
    // slice. Later slices are not weighed, even if a jewel would make them cheaper.
    for (int i = 0; i < g.slices && goal < 0; ++i)
        for (int j = 0; j < g.cells; ++j) {
            const float c = r.cost[static_cast<size_t>(i) * static_cast<size_t>(g.cells) + static_cast<size_t>(j)];
            if (c < best && isGoal(i, j)) {
                best = c;
                goal = static_cast<int>(static_cast<size_t>(i) * static_cast<size_t>(g.cells) + static_cast<size_t>(j));
            }
        }
    if (goal < 0) {
        // Say how far the free corridor goes, to point at the blockage.
        float furthest = level.startZ;
        for (int i = 0; i < g.slices; ++i)
            for (int j = 0; j < g.cells; ++j)
                if (r.cost[static_cast<size_t>(i) * static_cast<size_t>(g.cells) + static_cast<size_t>(j)] < kInf) furthest = g.Z(i);
        char text[200];
        // Both formats take a string and then a number, so one argument list serves either.
        std::snprintf(text, sizeof text, aim == BotAim::Win ? "no way to the safe%s: the corridor ends at z %.1f"
                                                            : "no way into an officer's sight%s: the corridor ends at z %.1f",
                      aim == BotAim::Win && !level.officers.empty() ? " out of the officers' sight" : "",
                      static_cast<double>(furthest));
        plan.reason = text;
        return plan;
    }
    // The start's parent is -1, which ends the walk. With right angles a slice gives two points
    // where the route steps aside, the origin and the arrival, without the cells between.
    for (int c = goal; c >= 0; c = r.parent[static_cast<size_t>(c)]) {
        const int i = c / g.cells, j = c % g.cells;
        plan.points.push_back({g.X(j), std::min(g.Z(i), level.maxZ)});
    }
    std::reverse(plan.points.begin(), plan.points.end());
    // The first cell was rounded to the grid, while the hand really stands at startX.
    plan.points.front().x = level.startX;
    // Counted from the finished points whatever the aim, so a route that got no bonus still
    // reports the jewels it passes.
    for (const Circle2& jw : level.jewels)
        for (const Waypoint& p : plan.points)
            if (std::abs(p.z - jw.z) <= g.dz * 0.5f && Near(jw, p.x, p.z, jw.radius)) {
                // Leaving the inner loop here counts a jewel once, however many points lie within
                // its radius.
                ++plan.jewels;
                break;
            }
    plan.found = true;
    return plan;
}

}  // namespace lootline
