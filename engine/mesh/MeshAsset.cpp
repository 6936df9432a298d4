/*
 * Turns a JSON mesh description into a shared Mesh, either by reading a glTF file or by building a
 * primitive. A "file" entry is settled first; otherwise the description is looked up among the
 * primitives still in use, and only a miss has its numbers checked and its geometry built. The
 * field readers leave the caller's default in place when their key is absent and return false on a
 * wrong value, so they chain with &&.
 */
#include "engine/mesh/MeshAsset.h"

#include <cmath>
#include <map>

#include "engine/assets/AssetRoot.h"
#include "engine/mesh/MeshFile.h"
#include "engine/scene/Component.h"

namespace lootline {

namespace {

// Sizes (radius, height, box sides) are above 0 and at most kMaxSize units, as authored sizes are
// everywhere; segments, rings and facets are whole numbers from 1 to kMaxMeshSegments (a sphere of
// 256 x 256 has 66,000 vertices; 1e7 would take gigabytes).
constexpr int kMaxMeshSegments = 256;

// Reads an optional size field; fails the context when present and wrong.
bool Number(const Json& j, const char* key, float& out, ReadContext& ctx) {
    if (!j.contains(key)) return true;
    ctx.Push(key);
    const Json& v = j[key];
    // The range is checked as a double, before narrowing: 1e300 is refused here instead of
    // overflowing the float. Writing the test as !(x > 0) also refuses NaN.
    if (!v.is_number() || !(v.get<double>() > 0) || v.get<double>() > kMaxSize)
        return ctx.Fail("a number above 0 and at most " + std::to_string(static_cast<int>(kMaxSize)));
    out = v.get<float>();
    ctx.Pop();
    return true;
}

bool Count(const Json& j, const char* key, int& out, ReadContext& ctx) {
    if (!j.contains(key)) return true;
    ctx.Push(key);
    const Json& v = j[key];
    // A value that is not a number becomes 0 and so fails the range test below. 24.0 is accepted
    // as 24, while 24.5 differs from its floor and is refused.
    const double d = v.is_number() ? v.get<double>() : 0;
    if (!(d >= 1 && d <= kMaxMeshSegments) || std::floor(d) != d)
        return ctx.Fail("a whole number from 1 to " + std::to_string(kMaxMeshSegments));
    out = static_cast<int>(d);
    ctx.Pop();
    return true;
}

bool Size(const Json& j, Vec3& out, ReadContext& ctx) {
    if (!j.contains("size")) return true;
    ctx.Push("size");
    if (!FieldTraits<Vec3>::Read(j["size"], out, ctx)) return false;
    for (int i = 0; i < 3; ++i)
        if (!(out[i] > 0) || out[i] > kMaxSize)
            return ctx.Fail("three sizes above 0 and at most " + std::to_string(static_cast<int>(kMaxSize)));
    ctx.Pop();
    return true;
}

}  // namespace

std::shared_ptr<void> LoadMeshAsset(const Json& j, ReadContext& ctx) {
    if (!j.is_object()) {
        ctx.Fail("a mesh: {\"primitive\": ...} or {\"file\": \"meshes/....glb\"}");
        return nullptr;
    }
    if (j.contains("file")) {
        ctx.Push("file");
        if (!j["file"].is_string()) {
            ctx.Fail("the asset path of a .gltf or .glb file");
            return nullptr;
        }
        ctx.Pop();
        const std::string path = j["file"].get<std::string>();
        // Pieces that name one file share its mesh, as equal primitives do below.
        Result<std::shared_ptr<Mesh>> load = ShareMeshFile(AssetRoot(), path);
        if (load) {
            if ((*load)->name != path) (*load)->name = path;  // a shared mesh is named already
            return *load;
        }
        auto standIn = std::make_shared<Mesh>(MakeBox());
        standIn->name = path;
        standIn->loadError = "mesh file " + load.Error().Message();
        return standIn;
    }
    if (!j.contains("primitive") || !j["primitive"].is_string()) {
        ctx.Push("primitive");
        ctx.Fail("one of box, sphere, cylinder, capsule, cone, gem, roundedBox (or a \"file\")");
        return nullptr;
    }
    // Equal descriptions share one mesh, so that renderers written alike batch together.
    static std::map<std::string, std::weak_ptr<Mesh>> shared;
    // The key is the whole description, so a box with its default size spelled out does not share
    // with one that omits it.
    const std::string key = j.dump();
    // Entries are weak: the map keeps no mesh alive, and an expired entry is rebuilt and
    // overwritten at the end.
    if (auto it = shared.find(key); it != shared.end()) {
        if (auto existing = it->second.lock()) return existing;
    }
    const std::string kind = j["primitive"].get<std::string>();
    float radius = 0.5f, height = kind == "capsule" ? 2.0f : 1.0f;
    int segments = kind == "roundedBox" ? 3 : 24, rings = 16;
    Vec3 size{1};
    // These fields are checked whatever the primitive, so a box with a "radius" of -1 is refused
    // although it has no use for one.
    bool ok = Number(j, "radius", radius, ctx) && Number(j, "height", height, ctx) &&
              Count(j, "segments", segments, ctx) && Count(j, "rings", rings, ctx) && Size(j, size, ctx);
    if (!ok) return nullptr;
    Mesh mesh;
    if (kind == "box") {
        mesh = MakeBox(size);
    } else if (kind == "sphere") {
        mesh = MakeSphere(radius, segments, rings);
    } else if (kind == "cylinder") {
        mesh = MakeCylinder(radius, height, segments);
    } else if (kind == "capsule") {
        mesh = MakeCapsule(radius, height, segments);
    } else if (kind == "cone") {
        mesh = MakeCone(radius, height, segments);
    } else if (kind == "gem") {
        float crown = 0.2f, pavilion = 0.45f, table = 0.55f;
        int facets = 8;
        if (!Number(j, "crown", crown, ctx) || !Number(j, "pavilion", pavilion, ctx) ||
            !Number(j, "table", table, ctx) || !Count(j, "facets", facets, ctx)) {
            return nullptr;
        }
        mesh = MakeGem(radius, crown, pavilion, facets, table);
    } else if (kind == "roundedBox") {
        float rounding = 0.1f;
        // Read again because the default differs: with no "radius" given, the shared variable
        // holds 0.5 but the rounding must stay 0.1.
        if (!Number(j, "radius", rounding, ctx)) return nullptr;
        mesh = MakeRoundedBox(size, rounding, segments);
    } else {
        // An unknown primitive is noticed only here, so a wrong size in the same description is
        // reported first.
        ctx.Push("primitive");
        ctx.Fail("one of box, sphere, cylinder, capsule, cone, gem, roundedBox");
        return nullptr;
    }
    auto made = std::make_shared<Mesh>(std::move(mesh));
    shared[key] = made;
    return made;
}

}  // namespace lootline
