#include "engine/mesh/MeshAsset.h"

#include <map>

#include "engine/assets/AssetRoot.h"
#include "engine/mesh/MeshFile.h"
#include "engine/scene/Component.h"

namespace lootline {

namespace {

// Reads an optional number field with a lower bound; fails the context when present and wrong.
bool Number(const Json& j, const char* key, float& out, float above, ReadContext& ctx) {
    if (!j.contains(key)) return true;
    ctx.Push(key);
    const Json& v = j[key];
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() <= above) {
        return ctx.Fail("a number above " + std::to_string(static_cast<int>(above)));
    }
    out = v.get<float>();
    ctx.Pop();
    return true;
}

bool Count(const Json& j, const char* key, int& out, ReadContext& ctx) {
    float f = static_cast<float>(out);
    if (!Number(j, key, f, 0, ctx)) return false;
    out = static_cast<int>(f);
    return true;
}

bool Size(const Json& j, Vec3& out, ReadContext& ctx) {
    if (!j.contains("size")) return true;
    ctx.Push("size");
    if (!FieldTraits<Vec3>::Read(j["size"], out, ctx)) return false;
    if (out.x <= 0 || out.y <= 0 || out.z <= 0) return ctx.Fail("three sizes above 0");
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
        Result<std::shared_ptr<Mesh>> load = LoadMeshFile(AssetRoot(), path);
        if (load) {
            (*load)->name = path;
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
    const std::string key = j.dump();
    if (auto it = shared.find(key); it != shared.end()) {
        if (auto existing = it->second.lock()) return existing;
    }
    const std::string kind = j["primitive"].get<std::string>();
    float radius = 0.5f, height = kind == "capsule" ? 2.0f : 1.0f;
    int segments = kind == "roundedBox" ? 3 : 24, rings = 16;
    Vec3 size{1};
    bool ok = Number(j, "radius", radius, 0, ctx) && Number(j, "height", height, 0, ctx) &&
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
        if (!Number(j, "crown", crown, 0, ctx) || !Number(j, "pavilion", pavilion, 0, ctx) ||
            !Number(j, "table", table, 0, ctx) || !Count(j, "facets", facets, ctx)) {
            return nullptr;
        }
        mesh = MakeGem(radius, crown, pavilion, facets, table);
    } else if (kind == "roundedBox") {
        float rounding = 0.1f;
        if (!Number(j, "radius", rounding, 0, ctx)) return nullptr;
        mesh = MakeRoundedBox(size, rounding, segments);
    } else {
        ctx.Push("primitive");
        ctx.Fail("one of box, sphere, cylinder, capsule, cone, gem, roundedBox");
        return nullptr;
    }
    auto made = std::make_shared<Mesh>(std::move(mesh));
    shared[key] = made;
    return made;
}

}  // namespace lootline
