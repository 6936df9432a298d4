// Axis-aligned boxes and the two search trees of the collision world, private to this folder:
//
// - AabbTree: a dynamic tree of boxes, one leaf per body. Bodies come, go and move one at a
//   time; a leaf that moves keeps a box a little larger than the body ("fat") so that small moves
//   change nothing in the tree. Insertion picks the sibling by the surface-area cost and rotates
//   nodes on the way up to keep the tree balanced; Rebuild() rebuilds it top-down when many
//   leaves have come in one by one (a level being loaded).
// - TriangleTree: a static tree over a mesh's triangles, built once per mesh.
//
// Both answer box queries (every leaf whose box touches a given box) and rays walked nearest box
// first, so that once a hit is found everything behind it is skipped: the visitor of a ray answers
// the new length limit.
//
// Not thread-safe; a visitor must not change the tree it is visiting.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/Geometry.h"

namespace lootline {

// An axis-aligned box; lo <= hi on every axis for a real box.
struct Aabb {
    Vec3 lo{0.0f}, hi{0.0f};

    static Aabb Union(const Aabb& a, const Aabb& b) { return {glm::min(a.lo, b.lo), glm::max(a.hi, b.hi)}; }
    Aabb Grown(float by) const { return {lo - Vec3(by), hi + Vec3(by)}; }
    Vec3 Center() const { return (lo + hi) * 0.5f; }
    // Half the surface area: what the cost of a tree is counted in.
    float Area() const {
        Vec3 d = hi - lo;
        return d.x * d.y + d.y * d.z + d.z * d.x;
    }
    bool Contains(const Aabb& b) const {
        return lo.x <= b.lo.x && lo.y <= b.lo.y && lo.z <= b.lo.z && b.hi.x <= hi.x && b.hi.y <= hi.y &&
               b.hi.z <= hi.z;
    }
    // Touching counts.
    bool Overlaps(const Aabb& b) const {
        return lo.x <= b.hi.x && b.lo.x <= hi.x && lo.y <= b.hi.y && b.lo.y <= hi.y && lo.z <= b.hi.z &&
               b.lo.z <= hi.z;
    }
};

// A ray origin + t * direction prepared for box tests. The direction need not be unit length;
// distances are in units of it. Boxes farther than kReach along the ray are never entered, even
// by a ray without a limit (no game distance comes near it).
struct RaySlabs {
    static constexpr float kReach = 1e18f;
    Vec3 origin{0.0f}, direction{0.0f};
    Vec3 inverse{0.0f};  // 1 / direction; 0 along an axis the ray does not move on
    Vec3 scaled{0.0f};   // origin * inverse, so that each side of a slab costs one multiply-add
    bool parallel[3] = {false, false, false};  // the ray does not move along this axis
    bool anyParallel = false;

    RaySlabs() = default;
    RaySlabs(Vec3 o, Vec3 d) : origin(o), direction(d) {
        for (int i = 0; i < 3; ++i) {
            parallel[i] = std::abs(d[i]) < 1e-12f;
            anyParallel = anyParallel || parallel[i];
            inverse[i] = parallel[i] ? 0.0f : 1.0f / d[i];
            scaled[i] = o[i] * inverse[i];
        }
    }
    // Where the ray enters and leaves the box within [0, tMax]; false when it misses it there.
    // A ray that moves along every axis goes without branches; one along an axis or a plane (the
    // same for the whole ray, so well predicted) asks whether the origin is inside those slabs
    // first, which turns most boxes away early.
    bool Cross(const Aabb& box, float tMax, float& enter, float& exit) const {
        float t0 = 0, t1 = tMax < kReach ? tMax : kReach;
        if (anyParallel) {
            for (int i = 0; i < 3; ++i)
                if (parallel[i] && (origin[i] < box.lo[i] || origin[i] > box.hi[i])) return false;
        }
        for (int i = 0; i < 3; ++i) {
            if (anyParallel && parallel[i]) continue;
            float a = box.lo[i] * inverse[i] - scaled[i];
            float b = box.hi[i] * inverse[i] - scaled[i];
            float near = a < b ? a : b, far = a < b ? b : a;
            t0 = near > t0 ? near : t0;
            t1 = far < t1 ? far : t1;
        }
        enter = t0;
        exit = t1;
        return t0 <= t1;
    }
};

namespace detail {
// A stack that lives on the C++ stack until it outgrows `N` entries (a very deep tree).
template <class T, std::size_t N>
class WalkStack {
public:
    void Push(const T& v) {
        if (size_ < N) {
            local_[size_++] = v;
        } else {
            spill_.push_back(v);
            ++size_;
        }
    }
    T Pop() {
        --size_;
        if (size_ >= N) {
            T v = spill_.back();
            spill_.pop_back();
            return v;
        }
        return local_[size_];
    }
    bool Empty() const { return size_ == 0; }

private:
    std::array<T, N> local_;
    std::vector<T> spill_;
    std::size_t size_ = 0;
};
struct RayItem {
    std::int32_t node;
    float enter;
};
}  // namespace detail

class AabbTree {
public:
    static constexpr std::int32_t kNull = -1;

    // `moveMargin`: how much larger than the body a leaf's box is made when the body moves out of
    // it (world units; about a tenth of a unit suits walking speeds at 60 frames a second).
    explicit AabbTree(float moveMargin = 0.1f) : moveMargin_(moveMargin) {}

    // A leaf for `box` carrying `user`; answers its handle (stable until it is removed).
    std::int32_t Insert(const Aabb& box, std::uint32_t user);
    // Remove and Move take a handle of a leaf in the tree; anything else (a removed leaf, an inner
    // node) is misuse, and nothing changes.
    void Remove(std::int32_t leaf);
    // Gives a leaf its body's new box. The tree changes only when the box leaves the leaf's
    // (fat) box; then answers true.
    bool Move(std::int32_t leaf, const Aabb& box);
    // Rebuilds the inner nodes top-down by the surface-area cost; leaf handles stay valid.
    void Rebuild();

    const Aabb& LeafBox(std::int32_t leaf) const { return nodes_[static_cast<std::size_t>(leaf)].box; }
    std::uint32_t User(std::int32_t leaf) const { return nodes_[static_cast<std::size_t>(leaf)].user; }
    std::size_t LeafCount() const { return leaves_; }
    // 0 for an empty tree, 1 for a single leaf.
    int Height() const { return root_ == kNull ? 0 : nodes_[static_cast<std::size_t>(root_)].height + 1; }
    // The sum of the inner nodes' areas over the root's (a tree's cost; lower is better).
    float AreaRatio() const;
    // Empty when the links, heights and boxes hold together; else what is wrong (for tests).
    std::string Problem() const;

    // Calls visit(user) for every leaf whose box touches `box`; visit answers false to stop.
    template <class Visit>
    void Query(const Aabb& box, Visit&& visit) const;

    // Walks the leaves whose boxes the ray crosses within maxT, nearest entry first, calling
    // visit(user, enter) for each leaf entered before the current limit; visit answers the new
    // limit (maxT to go on unchanged, a hit's distance to skip everything behind it, a negative
    // number to stop).
    template <class Visit>
    void CastRay(const RaySlabs& ray, float maxT, Visit&& visit) const;

private:
    struct Node {
        Aabb box;
        // Inner nodes: copies of the two children's boxes, so that a walk decides where to go
        // next from this node alone instead of reading both children.
        Aabb kids[2];
        std::int32_t parent = kNull;
        std::int32_t child1 = kNull;  // kNull for a leaf
        std::int32_t child2 = kNull;
        std::int32_t height = 0;      // 0 for a leaf, -1 for a free node
        std::uint32_t user = 0;
        bool IsLeaf() const { return child1 == kNull; }
    };

    bool IsLeafInTree(std::int32_t i) const {
        return i >= 0 && static_cast<std::size_t>(i) < nodes_.size() && At(i).height == 0;
    }
    Node& At(std::int32_t i) { return nodes_[static_cast<std::size_t>(i)]; }
    const Node& At(std::int32_t i) const { return nodes_[static_cast<std::size_t>(i)]; }
    std::int32_t Allocate();
    void Free(std::int32_t node);
    void InsertLeaf(std::int32_t leaf);
    void RemoveLeaf(std::int32_t leaf);
    std::int32_t BestSibling(const Aabb& box) const;
    // Refits and rebalances from `node` up to the root.
    void FixUpwards(std::int32_t node);
    std::int32_t Balance(std::int32_t a);
    std::int32_t BuildTopDown(std::int32_t* leaves, std::size_t count, int depth);
    // Sets an inner node's box, height and copies of its children's boxes from its children.
    void Refit(Node& n);

    std::vector<Node> nodes_;
    std::int32_t root_ = kNull;
    std::int32_t free_ = kNull;
    std::size_t leaves_ = 0;
    float moveMargin_;
};

template <class Visit>
void AabbTree::Query(const Aabb& box, Visit&& visit) const {
    if (root_ == kNull || !At(root_).box.Overlaps(box)) return;
    detail::WalkStack<std::int32_t, 64> stack;
    stack.Push(root_);
    while (!stack.Empty()) {
        const Node& n = At(stack.Pop());
        if (n.IsLeaf()) {
            if (!visit(n.user)) return;
            continue;
        }
        if (n.kids[0].Overlaps(box)) stack.Push(n.child1);
        if (n.kids[1].Overlaps(box)) stack.Push(n.child2);
    }
}

template <class Visit>
void AabbTree::CastRay(const RaySlabs& ray, float maxT, Visit&& visit) const {
    float enter = 0, exit = 0;
    if (root_ == kNull || !ray.Cross(At(root_).box, maxT, enter, exit)) return;
    detail::WalkStack<detail::RayItem, 64> stack;
    stack.Push({root_, enter});
    while (!stack.Empty()) {
        detail::RayItem item = stack.Pop();
        if (item.enter > maxT) continue;  // the limit shrank since it was pushed
        const Node& n = At(item.node);
        if (n.IsLeaf()) {
            maxT = visit(n.user, item.enter);
            if (maxT < 0) return;
            continue;
        }
        float e1 = 0, e2 = 0;
        bool h1 = ray.Cross(n.kids[0], maxT, e1, exit);
        bool h2 = ray.Cross(n.kids[1], maxT, e2, exit);
        if (h1 && h2) {
            // The nearer one goes on top, to be walked first.
            if (e1 <= e2) {
                stack.Push({n.child2, e2});
                stack.Push({n.child1, e1});
            } else {
                stack.Push({n.child1, e1});
                stack.Push({n.child2, e2});
            }
        } else if (h1) {
            stack.Push({n.child1, e1});
        } else if (h2) {
            stack.Push({n.child2, e2});
        }
    }
}

// A mesh's triangles in a static tree, in the mesh's own space. A ray hits a triangle from its
// outer (counter-clockwise) side only, and only when it starts in front of it.
class TriangleTree {
public:
    // Triangles of three indices each; the indices must be in range (checked by the caller).
    TriangleTree(const std::vector<Vec3>& vertices, const std::vector<std::uint32_t>& indices);

    // Empty (all zero) for a mesh without triangles.
    Aabb Bounds() const { return nodes_.empty() ? Aabb{} : nodes_.front().box; }
    std::size_t TriangleCount() const { return triangles_.size(); }

    // The nearest front-side hit along origin + t * direction with t in (0, maxT]: its t and the
    // triangle's outer normal (not of unit length).
    bool CastRay(const RaySlabs& ray, float maxT, float& t, Vec3& normal) const;

    // Calls visit(triangle) for every triangle whose box touches `box`; visit answers false to stop.
    template <class Visit>
    void Query(const Aabb& box, Visit&& visit) const;

private:
    // Children of an inner node: the next node and `index`. A leaf (count > 0) holds the
    // triangles first .. first + count - 1.
    struct Node {
        Aabb box;
        std::uint32_t index = 0;
        std::uint32_t count = 0;
    };
    std::uint32_t Build(std::uint32_t first, std::uint32_t count, std::vector<Aabb>& boxes, int depth);

    std::vector<Node> nodes_;
    std::vector<geometry::Triangle> triangles_;
};

template <class Visit>
void TriangleTree::Query(const Aabb& box, Visit&& visit) const {
    if (nodes_.empty()) return;
    detail::WalkStack<std::uint32_t, 64> stack;
    stack.Push(0);
    while (!stack.Empty()) {
        std::uint32_t i = stack.Pop();
        const Node& n = nodes_[i];
        if (!n.box.Overlaps(box)) continue;
        if (n.count > 0) {
            for (std::uint32_t k = n.index; k < n.index + n.count; ++k)
                if (!visit(triangles_[k])) return;
            continue;
        }
        stack.Push(i + 1);
        stack.Push(n.index);
    }
}

}  // namespace lootline
