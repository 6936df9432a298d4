#include "engine/physics/AabbTree.h"

#include "engine/core/Check.h"

#include <cmath>
#include <numeric>

namespace lootline {
namespace {

// Below this depth a top-down build splits by the surface-area cost; deeper (boxes spread in a
// way that keeps peeling one off) it halves the set, which bounds the height.
constexpr int kCostSplitDepth = 40;

// The split of boxes[0..count) (already sorted along one axis) that minimises the surface-area
// cost; answers the count on the left side and the cost.
template <class BoxOf>
std::pair<std::size_t, float> BestSweepSplit(std::size_t count, BoxOf&& boxOf, std::vector<float>& rightAreas) {
    rightAreas.assign(count, 0.0f);
    Aabb right = boxOf(count - 1);
    for (std::size_t i = count - 1; i > 0; --i) {
        right = Aabb::Union(right, boxOf(i));
        rightAreas[i] = right.Area();
    }
    Aabb left = boxOf(0);
    std::size_t best = count / 2;
    float bestCost = std::numeric_limits<float>::infinity();
    for (std::size_t i = 1; i < count; ++i) {
        // Left holds [0, i), right [i, count).
        float cost = left.Area() * static_cast<float>(i) + rightAreas[i] * static_cast<float>(count - i);
        if (cost < bestCost) {
            bestCost = cost;
            best = i;
        }
        left = Aabb::Union(left, boxOf(i));
    }
    return {best, bestCost};
}

// Where the centres of the boxes of items[0..count) lie: the low corner of their bounds, the
// bounds' size and the axis along which it is largest.
struct CentreSpread {
    Vec3 lo;
    Vec3 extent;
    int widest;
};

template <class Item, class BoxOf>
CentreSpread SpreadOfCentres(const Item* items, std::size_t count, BoxOf& boxOf) {
    Vec3 lo(std::numeric_limits<float>::infinity()), hi(-std::numeric_limits<float>::infinity());
    for (std::size_t i = 0; i < count; ++i) {
        Vec3 c = boxOf(items[i]).Center();
        lo = glm::min(lo, c);
        hi = glm::max(hi, c);
    }
    Vec3 extent = hi - lo;
    int widest = extent.x >= extent.y && extent.x >= extent.z ? 0 : (extent.y >= extent.z ? 1 : 2);
    return {lo, extent, widest};
}

// Sorts items[0..count) by the centre of their boxes along the axis where the surface-area split
// is cheapest, and answers where to split: the exact best split, for the box tree's rebuild (a
// few thousand leaves at most). Falls back to halving when the centres coincide.
template <class Item, class BoxOf>
std::size_t SweepSplit(Item* items, std::size_t count, BoxOf&& boxOf, int depth) {
    const CentreSpread spread = SpreadOfCentres(items, count, boxOf);
    const Vec3 extent = spread.extent;
    const int widest = spread.widest;
    auto byAxis = [&](int axis) {
        std::sort(items, items + count, [&](const Item& a, const Item& b) {
            return boxOf(a).Center()[axis] < boxOf(b).Center()[axis];
        });
    };
    if (!(extent[widest] > 0) || depth >= kCostSplitDepth) {
        byAxis(widest);
        return count / 2;
    }
    std::vector<float> scratch;
    int bestAxis = widest;
    std::size_t bestSplit = count / 2;
    float bestCost = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        if (!(extent[axis] > 0)) continue;
        byAxis(axis);
        auto [split, cost] = BestSweepSplit(count, [&](std::size_t i) { return boxOf(items[i]); }, scratch);
        if (cost < bestCost) {
            bestCost = cost;
            bestAxis = axis;
            bestSplit = split;
        }
    }
    if (bestAxis != 2) byAxis(bestAxis);  // the last sort was along z
    return bestSplit;
}

constexpr int kBins = 16;

// Reorders items[0..count) into two groups and answers the size of the first: the split by
// planes across the spread of the box centres, binned, that minimises the surface-area cost
// (area of a group's bounds times its size). Near the exact split at a fraction of the cost, for
// meshes of many triangles. Halves the set at the median instead when the centres coincide or
// the tree is already deep.
template <class Item, class BoxOf>
std::size_t BinnedSplit(Item* items, std::size_t count, BoxOf&& boxOf, int depth) {
    const CentreSpread spread = SpreadOfCentres(items, count, boxOf);
    const Vec3 lo = spread.lo, extent = spread.extent;
    const int widest = spread.widest;
    auto halveAtMedian = [&] {
        std::size_t half = count / 2;
        std::nth_element(items, items + half, items + count, [&](const Item& x, const Item& y) {
            return boxOf(x).Center()[widest] < boxOf(y).Center()[widest];
        });
        return half;
    };
    if (!(extent[widest] > 0) || depth >= kCostSplitDepth) return halveAtMedian();
    auto binOf = [&](const Item& item, int axis) {
        float f = (boxOf(item).Center()[axis] - lo[axis]) / extent[axis];
        return std::min(kBins - 1, static_cast<int>(f * kBins));
    };
    int bestAxis = widest, bestBin = kBins / 2;
    float bestCost = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        if (!(extent[axis] > 0)) continue;
        std::array<Aabb, kBins> boxes;
        std::array<std::size_t, kBins> counts{};
        for (std::size_t i = 0; i < count; ++i) {
            int bin = binOf(items[i], axis);
            const Aabb& box = boxOf(items[i]);
            boxes[static_cast<std::size_t>(bin)] = counts[static_cast<std::size_t>(bin)]++ == 0
                                                       ? box
                                                       : Aabb::Union(boxes[static_cast<std::size_t>(bin)], box);
        }
        // rightCost[k]: cost of bins k.. on the right.
        std::array<float, kBins> rightCost{};
        Aabb right{};
        std::size_t rightCount = 0;
        for (int k = kBins - 1; k > 0; --k) {
            auto kb = static_cast<std::size_t>(k);
            if (counts[kb] > 0) right = rightCount == 0 ? boxes[kb] : Aabb::Union(right, boxes[kb]);
            rightCount += counts[kb];
            rightCost[kb] = rightCount == 0 ? 0 : right.Area() * static_cast<float>(rightCount);
        }
        Aabb left{};
        std::size_t leftCount = 0;
        for (int k = 1; k < kBins; ++k) {  // split between bins k - 1 and k
            auto kb = static_cast<std::size_t>(k - 1);
            if (counts[kb] > 0) left = leftCount == 0 ? boxes[kb] : Aabb::Union(left, boxes[kb]);
            leftCount += counts[kb];
            if (leftCount == 0 || leftCount == count) continue;
            float cost = left.Area() * static_cast<float>(leftCount) + rightCost[static_cast<std::size_t>(k)];
            if (cost < bestCost) {
                bestCost = cost;
                bestAxis = axis;
                bestBin = k;
            }
        }
    }
    if (!(bestCost < std::numeric_limits<float>::infinity())) return halveAtMedian();  // every centre in one bin
    Item* middle = std::partition(items, items + count, [&](const Item& item) { return binOf(item, bestAxis) < bestBin; });
    return static_cast<std::size_t>(middle - items);
}

}  // namespace

// --- AabbTree ------------------------------------------------------------------------------------

std::int32_t AabbTree::Allocate() {
    if (free_ != kNull) {
        std::int32_t i = free_;
        free_ = At(i).parent;
        At(i) = Node{};
        return i;
    }
    nodes_.emplace_back();
    return static_cast<std::int32_t>(nodes_.size() - 1);
}

void AabbTree::Free(std::int32_t node) {
    Node& n = At(node);
    n = Node{};
    n.height = -1;
    n.parent = free_;
    free_ = node;
}

std::int32_t AabbTree::Insert(const Aabb& box, std::uint32_t user) {
    std::int32_t leaf = Allocate();
    Node& n = At(leaf);
    n.box = box;
    n.user = user;
    n.height = 0;
    InsertLeaf(leaf);
    ++leaves_;
    return leaf;
}

void AabbTree::Remove(std::int32_t leaf) {
    if (!LOOTLINE_CHECK(IsLeafInTree(leaf), "Remove of a handle that is no leaf of this tree")) return;
    RemoveLeaf(leaf);
    Free(leaf);
    --leaves_;
}

bool AabbTree::Move(std::int32_t leaf, const Aabb& box) {
    if (!LOOTLINE_CHECK(IsLeafInTree(leaf), "Move of a handle that is no leaf of this tree")) return false;
    const Aabb& fat = At(leaf).box;
    // Inside its box and the box not grossly larger than needed: nothing to do.
    if (fat.Contains(box) && box.Grown(4 * moveMargin_).Contains(fat)) return false;
    RemoveLeaf(leaf);
    At(leaf).box = box.Grown(moveMargin_);
    InsertLeaf(leaf);
    return true;
}

// Walks down from the root towards the child whose box grows least by the new one, and stops
// where making a new parent costs less than going on (the greedy form of the surface-area rule).
std::int32_t AabbTree::BestSibling(const Aabb& box) const {
    std::int32_t index = root_;
    while (!At(index).IsLeaf()) {
        const Node& n = At(index);
        float area = n.box.Area();
        float combined = Aabb::Union(n.box, box).Area();
        float cost = 2 * combined;               // a new parent of this node and the leaf
        float inherited = 2 * (combined - area);  // what every node below pays for the growth
        auto descend = [&](std::int32_t child) {
            const Node& c = At(child);
            float grown = Aabb::Union(c.box, box).Area();
            return (c.IsLeaf() ? grown : grown - c.box.Area()) + inherited;
        };
        float cost1 = descend(n.child1), cost2 = descend(n.child2);
        if (cost < cost1 && cost < cost2) break;
        index = cost1 < cost2 ? n.child1 : n.child2;
    }
    return index;
}

void AabbTree::InsertLeaf(std::int32_t leaf) {
    if (root_ == kNull) {
        root_ = leaf;
        At(leaf).parent = kNull;
        return;
    }
    Aabb box = At(leaf).box;
    std::int32_t sibling = BestSibling(box);
    std::int32_t oldParent = At(sibling).parent;
    std::int32_t parent = Allocate();
    Node& p = At(parent);
    p.parent = oldParent;
    p.box = Aabb::Union(box, At(sibling).box);
    p.height = At(sibling).height + 1;
    p.child1 = sibling;
    p.child2 = leaf;
    if (oldParent == kNull) {
        root_ = parent;
    } else if (At(oldParent).child1 == sibling) {
        At(oldParent).child1 = parent;
    } else {
        At(oldParent).child2 = parent;
    }
    At(sibling).parent = parent;
    At(leaf).parent = parent;
    FixUpwards(parent);
}

void AabbTree::RemoveLeaf(std::int32_t leaf) {
    if (leaf == root_) {
        root_ = kNull;
        return;
    }
    std::int32_t parent = At(leaf).parent;
    std::int32_t grand = At(parent).parent;
    std::int32_t sibling = At(parent).child1 == leaf ? At(parent).child2 : At(parent).child1;
    if (grand == kNull) {
        root_ = sibling;
        At(sibling).parent = kNull;
        Free(parent);
        return;
    }
    if (At(grand).child1 == parent) {
        At(grand).child1 = sibling;
    } else {
        At(grand).child2 = sibling;
    }
    At(sibling).parent = grand;
    Free(parent);
    FixUpwards(grand);
}

void AabbTree::Refit(Node& n) {
    const Node& c1 = At(n.child1);
    const Node& c2 = At(n.child2);
    n.height = 1 + std::max(c1.height, c2.height);
    n.box = Aabb::Union(c1.box, c2.box);
    n.kids[0] = c1.box;
    n.kids[1] = c2.box;
}

void AabbTree::FixUpwards(std::int32_t index) {
    while (index != kNull) {
        index = Balance(index);
        Node& n = At(index);
        Refit(n);
        index = n.parent;
    }
}

// If one child of `a` is more than one level taller than the other, lifts the taller child into
// a's place and hands a the taller of its grandchildren on that side (a rotation). Answers the
// node now at a's place.
std::int32_t AabbTree::Balance(std::int32_t a) {
    Node& A = At(a);
    if (A.IsLeaf() || A.height < 2) return a;
    std::int32_t b = A.child1, c = A.child2;
    int balance = At(c).height - At(b).height;
    if (balance >= -1 && balance <= 1) return a;

    // `up` is the taller child; its children are f and g.
    bool liftSecond = balance > 1;
    std::int32_t up = liftSecond ? c : b;
    Node& U = At(up);
    std::int32_t f = U.child1, g = U.child2;

    U.child1 = a;
    U.parent = A.parent;
    A.parent = up;
    if (U.parent == kNull) {
        root_ = up;
    } else if (At(U.parent).child1 == a) {
        At(U.parent).child1 = up;
    } else {
        At(U.parent).child2 = up;
    }
    // The taller grandchild stays under `up`; the shorter goes to `a` in up's old place.
    std::int32_t keep = At(f).height > At(g).height ? f : g;
    std::int32_t give = keep == f ? g : f;
    U.child2 = keep;
    if (liftSecond) {
        A.child2 = give;
    } else {
        A.child1 = give;
    }
    At(give).parent = a;
    Refit(A);
    Refit(U);
    return up;
}

void AabbTree::Rebuild() {
    std::vector<std::int32_t> leaves;
    leaves.reserve(leaves_);
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        Node& n = nodes_[i];
        if (n.height == 0) {
            leaves.push_back(static_cast<std::int32_t>(i));
        } else if (n.height > 0) {
            Free(static_cast<std::int32_t>(i));
        }
    }
    root_ = kNull;
    if (leaves.empty()) return;
    root_ = BuildTopDown(leaves.data(), leaves.size(), 0);
    At(root_).parent = kNull;
}

std::int32_t AabbTree::BuildTopDown(std::int32_t* leaves, std::size_t count, int depth) {
    if (count == 1) return leaves[0];
    auto boxOf = [this](std::int32_t leaf) -> const Aabb& { return At(leaf).box; };
    std::size_t split = SweepSplit(leaves, count, boxOf, depth);
    std::int32_t c1 = BuildTopDown(leaves, split, depth + 1);
    std::int32_t c2 = BuildTopDown(leaves + split, count - split, depth + 1);
    std::int32_t node = Allocate();
    Node& n = At(node);
    n.child1 = c1;
    n.child2 = c2;
    Refit(n);
    At(c1).parent = node;
    At(c2).parent = node;
    return node;
}

float AabbTree::AreaRatio() const {
    if (root_ == kNull) return 0;
    float inner = 0;
    for (const Node& n : nodes_)
        if (n.height > 0) inner += n.box.Area();
    float rootArea = At(root_).box.Area();
    return rootArea > 0 ? inner / rootArea : 0;
}

std::string AabbTree::Problem() const {
    if (root_ == kNull) return leaves_ == 0 ? "" : "no root but leaves counted";
    if (At(root_).parent != kNull) return "the root has a parent";
    std::size_t leaves = 0;
    std::vector<std::int32_t> stack{root_};
    while (!stack.empty()) {
        std::int32_t i = stack.back();
        stack.pop_back();
        const Node& n = At(i);
        if (n.IsLeaf()) {
            if (n.height != 0) return "leaf " + std::to_string(i) + " has height " + std::to_string(n.height);
            ++leaves;
            continue;
        }
        const Node& c1 = At(n.child1);
        const Node& c2 = At(n.child2);
        if (c1.parent != i || c2.parent != i) return "node " + std::to_string(i) + ": a child names another parent";
        if (n.height != 1 + std::max(c1.height, c2.height)) return "node " + std::to_string(i) + ": wrong height";
        if (!n.box.Contains(c1.box) || !n.box.Contains(c2.box))
            return "node " + std::to_string(i) + ": box does not hold its children";
        auto same = [](const Aabb& x, const Aabb& y) { return x.lo == y.lo && x.hi == y.hi; };
        if (!same(n.kids[0], c1.box) || !same(n.kids[1], c2.box))
            return "node " + std::to_string(i) + ": stale copy of a child's box";
        stack.push_back(n.child1);
        stack.push_back(n.child2);
    }
    if (leaves != leaves_) return "reached " + std::to_string(leaves) + " leaves of " + std::to_string(leaves_);
    return "";
}

// --- TriangleTree --------------------------------------------------------------------------------

namespace {
constexpr std::uint32_t kTrianglesPerLeaf = 4;
}

TriangleTree::TriangleTree(const std::vector<Vec3>& vertices, const std::vector<std::uint32_t>& indices) {
    std::uint32_t count = static_cast<std::uint32_t>(indices.size() / 3);
    if (count == 0) return;
    triangles_.reserve(count);
    std::vector<Aabb> boxes;
    for (std::uint32_t t = 0; t < count; ++t) {
        geometry::Triangle tri{vertices[indices[3 * t]], vertices[indices[3 * t + 1]], vertices[indices[3 * t + 2]]};
        triangles_.push_back(tri);
        boxes.push_back({glm::min(tri.a, glm::min(tri.b, tri.c)), glm::max(tri.a, glm::max(tri.b, tri.c))});
    }
    nodes_.reserve(2 * count / kTrianglesPerLeaf + 1);
    Build(0, count, boxes, 0);
}

std::uint32_t TriangleTree::Build(std::uint32_t first, std::uint32_t count, std::vector<Aabb>& boxes, int depth) {
    std::uint32_t index = static_cast<std::uint32_t>(nodes_.size());
    nodes_.emplace_back();
    Aabb box = boxes[first];
    for (std::uint32_t i = first + 1; i < first + count; ++i) box = Aabb::Union(box, boxes[i]);
    nodes_[index].box = box;
    if (count <= kTrianglesPerLeaf) {
        nodes_[index].index = first;
        nodes_[index].count = count;
        return index;
    }
    // Sort a permutation of this range, then apply it to both the triangles and their boxes.
    std::vector<std::uint32_t> order(count);
    std::iota(order.begin(), order.end(), first);
    std::size_t split = BinnedSplit(order.data(), count, [&](std::uint32_t i) -> const Aabb& { return boxes[i]; }, depth);
    std::vector<geometry::Triangle> tris(count);
    std::vector<Aabb> bs(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        tris[i] = triangles_[order[i]];
        bs[i] = boxes[order[i]];
    }
    std::copy(tris.begin(), tris.end(), triangles_.begin() + first);
    std::copy(bs.begin(), bs.end(), boxes.begin() + first);
    std::uint32_t left = static_cast<std::uint32_t>(split);
    Build(first, left, boxes, depth + 1);  // lands at index + 1
    std::uint32_t right = Build(first + left, count - left, boxes, depth + 1);
    nodes_[index].index = right;
    return index;
}

namespace {

// The ray's entry through the triangle's outer side. The ray must start strictly in front of the
// triangle's plane; points on an edge (within a small tolerance) count, so a ray along the
// diagonal between two triangles of a quad is not lost.
bool HitFront(const geometry::Triangle& tri, const RaySlabs& ray, float maxT, float& t, Vec3& normal) {
    Vec3 n = glm::cross(tri.b - tri.a, tri.c - tri.a);
    float approach = glm::dot(n, ray.direction);
    if (!(approach < 0)) return false;
    float front = glm::dot(n, ray.origin - tri.a);
    if (!(front > 0)) return false;
    float at = front / -approach;
    if (!(at <= maxT)) return false;
    Vec3 p = ray.origin + ray.direction * at;
    float tolerance = -1e-4f * glm::dot(n, n);
    if (glm::dot(glm::cross(tri.a - p, tri.b - p), n) < tolerance) return false;
    if (glm::dot(glm::cross(tri.b - p, tri.c - p), n) < tolerance) return false;
    if (glm::dot(glm::cross(tri.c - p, tri.a - p), n) < tolerance) return false;
    t = at;
    normal = n;
    return true;
}

}  // namespace

bool TriangleTree::CastRay(const RaySlabs& ray, float maxT, float& t, Vec3& normal) const {
    float enter = 0, exit = 0;
    if (nodes_.empty() || !ray.Cross(nodes_[0].box, maxT, enter, exit)) return false;
    bool hit = false;
    detail::WalkStack<detail::RayItem, 64> stack;
    stack.Push({0, enter});
    while (!stack.Empty()) {
        detail::RayItem item = stack.Pop();
        if (item.enter > maxT) continue;
        const Node& n = nodes_[static_cast<std::size_t>(item.node)];
        if (n.count > 0) {
            for (std::uint32_t k = n.index; k < n.index + n.count; ++k) {
                if (HitFront(triangles_[k], ray, maxT, t, normal)) {
                    maxT = t;
                    hit = true;
                }
            }
            continue;
        }
        auto c1 = static_cast<std::int32_t>(item.node + 1), c2 = static_cast<std::int32_t>(n.index);
        float e1 = 0, e2 = 0;
        bool h1 = ray.Cross(nodes_[static_cast<std::size_t>(c1)].box, maxT, e1, exit);
        bool h2 = ray.Cross(nodes_[static_cast<std::size_t>(c2)].box, maxT, e2, exit);
        if (h1 && h2) {
            if (e1 <= e2) {
                stack.Push({c2, e2});
                stack.Push({c1, e1});
            } else {
                stack.Push({c1, e1});
                stack.Push({c2, e2});
            }
        } else if (h1) {
            stack.Push({c1, e1});
        } else if (h2) {
            stack.Push({c2, e2});
        }
    }
    return hit;
}

}  // namespace lootline
