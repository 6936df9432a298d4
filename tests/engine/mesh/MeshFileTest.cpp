#include "engine/mesh/MeshFile.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/core/Json.h"
#include "tests/engine/render/TempDir.h"

namespace lootline {
namespace {

std::string Base64(const std::string& bytes) {
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 2]);
        out += k[(n >> 18) & 63];
        out += k[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? k[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? k[n & 63] : '=';
    }
    return out;
}

template <class T>
void Put(std::string& buf, const std::vector<T>& values) {
    buf.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

// A unit quad in the xy plane facing -z in glTF's right-handed axes (its front is towards the
// viewer at -z... as glTF sees it), as two primitives with two materials, on a node moved to
// x = 2 under a root scaled by 2.
struct Gltf {
    Json json;
    std::string buffer;
};

Gltf QuadFile() {
    Gltf g;
    // Positions (4 vec3), normals (4 vec3), indices (6 ushort).
    Put(g.buffer, std::vector<float>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
    Put(g.buffer, std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
    Put(g.buffer, std::vector<uint16_t>{0, 1, 2, 0, 2, 3});
    g.json = Json::parse(R"({
      "asset": {"version": "2.0"},
      "scene": 0,
      "scenes": [{"nodes": [0]}],
      "nodes": [{"scale": [2, 2, 2], "children": [1]}, {"translation": [2, 0, 0], "mesh": 0}],
      "materials": [{"name": "paint"}, {"name": "metal"}],
      "meshes": [{"name": "quad", "primitives": [
        {"attributes": {"POSITION": 0, "NORMAL": 1}, "indices": 2, "material": 1},
        {"attributes": {"POSITION": 0}, "indices": 3, "material": 0}]}],
      "accessors": [
        {"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3", "min": [0,0,0], "max": [1,1,0]},
        {"bufferView": 1, "componentType": 5126, "count": 4, "type": "VEC3"},
        {"bufferView": 2, "componentType": 5123, "count": 6, "type": "SCALAR"},
        {"bufferView": 2, "componentType": 5123, "count": 3, "type": "SCALAR"}],
      "bufferViews": [
        {"buffer": 0, "byteOffset": 0, "byteLength": 48},
        {"buffer": 0, "byteOffset": 48, "byteLength": 48},
        {"buffer": 0, "byteOffset": 96, "byteLength": 12}],
      "buffers": [{"byteLength": 108}]
    })");
    return g;
}

std::string AsText(Gltf g) {
    g.json["buffers"][0]["uri"] = "data:application/octet-stream;base64," + Base64(g.buffer);
    return g.json.dump();
}

std::string AsBinary(const Gltf& g) {
    std::string json = g.json.dump();
    while (json.size() % 4) json += ' ';
    std::string bin = g.buffer;
    while (bin.size() % 4) bin += '\0';
    std::string out;
    auto u32 = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    u32(0x46546C67);  // glTF
    u32(2);
    u32(static_cast<uint32_t>(12 + 8 + json.size() + 8 + bin.size()));
    u32(static_cast<uint32_t>(json.size()));
    u32(0x4E4F534A);  // JSON
    out += json;
    u32(static_cast<uint32_t>(bin.size()));
    u32(0x004E4942);  // BIN
    out += bin;
    return out;
}

// A load's mesh (null when it failed) beside its message (empty when it loaded).
struct MeshLoad {
    std::shared_ptr<Mesh> mesh;
    std::string error;
};
MeshLoad Take(Result<std::shared_ptr<Mesh>> r) {
    if (!r) return {nullptr, r.Error().Message()};
    return {*r, ""};
}

// Loads a file the test wrote into `dir`, the assets folder of the load.
MeshLoad Load(const TempDir& dir, const std::string& file) {
    return Take(LoadMeshFile(dir.Path(), file.substr(dir.Path().size() + 1)));
}

TEST(MeshFile, LoadsEveryPrimitiveWithNodeTransformsOneSubMeshPerMaterial) {
    TempDir dir;
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "glb" : "gltf");
        const std::string path = binary ? dir.Write("quad.glb", AsBinary(QuadFile()))
                                        : dir.Write("quad.gltf", AsText(QuadFile()));
        const MeshLoad load = Load(dir, path);
        ASSERT_EQ(load.error, "");
        const Mesh& m = *load.mesh;
        EXPECT_EQ(m.Problem(), "");
        EXPECT_EQ(m.name, binary ? "quad.glb" : "quad.gltf");
        // Material 1 is used first, so it is slot 0; material 0 (one triangle) is slot 1.
        ASSERT_EQ(m.SubMeshCount(), 2);
        EXPECT_EQ(m.SubMeshAt(0).indexCount, 6u);
        EXPECT_EQ(m.SubMeshAt(1).indexCount, 3u);
        // Scaled by 2 around the root, moved 2 in the child's frame: x 4..6 in glTF, mirrored.
        EXPECT_NEAR(m.bounds.min.x, -6, 1e-5f);
        EXPECT_NEAR(m.bounds.max.x, -4, 1e-5f);
        EXPECT_NEAR(m.bounds.max.y, 2, 1e-5f);
        // Mirroring keeps triangles facing where their normals say; the second primitive had no
        // normals and got computed ones.
        for (size_t t = 0; t < m.TriangleCount(); ++t) {
            const auto tri = m.Triangle(t);
            const Vec3 face = glm::cross(tri[1] - tri[0], tri[2] - tri[0]);
            EXPECT_GT(glm::dot(face, m.normals[m.indices[3 * t]]), 0) << "triangle " << t;
        }
    }
}

// A level names one model once per piece: each load is a mesh of its own, the same as a first
// load, and a file whose bytes (or whose buffer file) changed is read anew.
TEST(MeshFile, AFileLoadedAgainIsAMeshOfItsOwnAndFollowsItsBytes) {
    TempDir dir;
    const std::string glb = dir.Write("quad.glb", AsBinary(QuadFile()));
    const MeshLoad first = Load(dir, glb);
    ASSERT_EQ(first.error, "");
    const std::vector<Vec3> positions = first.mesh->positions;
    first.mesh->positions[0] = Vec3(100);  // a caller's copy is its own to edit
    const MeshLoad again = Load(dir, glb);
    ASSERT_EQ(again.error, "");
    EXPECT_NE(again.mesh, first.mesh);
    EXPECT_EQ(again.mesh->positions, positions);
    EXPECT_EQ(again.mesh->indices, first.mesh->indices);
    EXPECT_EQ(again.mesh->name, "quad.glb");

    Gltf moved = QuadFile();
    moved.json["nodes"][1]["translation"] = Json::array({3, 0, 0});
    dir.Write("quad.glb", AsBinary(moved));
    const MeshLoad rewritten = Load(dir, glb);
    ASSERT_EQ(rewritten.error, "");
    EXPECT_NEAR(rewritten.mesh->bounds.max.x, -6, 1e-5f);  // x 6..8 in glTF, mirrored

    // The same .gltf bytes over a buffer file that changed: the buffer is read again.
    Gltf external = QuadFile();
    external.json["buffers"][0]["uri"] = "quad.bin";
    const std::string gltf = dir.Write("external.gltf", external.json.dump());
    dir.Write("quad.bin", external.buffer);
    const MeshLoad before = Load(dir, gltf);
    ASSERT_EQ(before.error, "");
    std::string wider = external.buffer;
    const float x = 3;  // the second and third corners move from x = 1 to 3
    std::memcpy(&wider[3 * sizeof(float)], &x, sizeof x);
    std::memcpy(&wider[6 * sizeof(float)], &x, sizeof x);
    dir.Write("quad.bin", wider);
    const MeshLoad after = Load(dir, gltf);
    ASSERT_EQ(after.error, "");
    EXPECT_NEAR(before.mesh->bounds.min.x, -6, 1e-5f);
    EXPECT_NEAR(after.mesh->bounds.min.x, -10, 1e-5f);
}

// Pieces that name one model share its mesh (so they draw as one batch) while any of them holds
// it; new bytes are a new mesh, and a share after every holder let go is a fresh copy.
TEST(MeshFile, SharesOfOneFileAreOneMeshUntilItsBytesChange) {
    TempDir dir;
    const std::string glb = dir.Write("shared.glb", AsBinary(QuadFile()));
    const std::string asset = glb.substr(dir.Path().size() + 1);
    const MeshLoad first = Take(ShareMeshFile(dir.Path(), asset));
    ASSERT_EQ(first.error, "");
    const MeshLoad second = Take(ShareMeshFile(dir.Path(), asset));
    EXPECT_EQ(second.mesh, first.mesh);
    EXPECT_NE(Load(dir, glb).mesh, first.mesh) << "a load is still a copy of its own";

    Gltf moved = QuadFile();
    moved.json["nodes"][1]["translation"] = Json::array({3, 0, 0});
    dir.Write("shared.glb", AsBinary(moved));
    MeshLoad changed = Take(ShareMeshFile(dir.Path(), asset));
    ASSERT_EQ(changed.error, "");
    EXPECT_NE(changed.mesh, first.mesh);
    EXPECT_NEAR(changed.mesh->bounds.max.x, -6, 1e-5f);

    const std::vector<Vec3> positions = changed.mesh->positions;
    changed.mesh.reset();
    const MeshLoad fresh = Take(ShareMeshFile(dir.Path(), asset));
    ASSERT_EQ(fresh.error, "");
    EXPECT_EQ(fresh.mesh->positions, positions);
    EXPECT_EQ(fresh.mesh.use_count(), 1) << "nothing else holds it";
}

TEST(MeshFile, BadFilesAreRefusedNamingTheFileAndTheFault) {
    TempDir dir;
    struct Case {
        const char* what;
        std::function<std::string()> write;  // answers the path
        const char* expected;
    };
    auto spoiled = [&](const char* name, std::function<void(Gltf&)> spoil) {
        return [&dir, name, spoil] {
            Gltf g = QuadFile();
            spoil(g);
            return dir.Write(name, AsText(g));
        };
    };
    const std::vector<Case> cases = {
        {"missing", [&] { return dir.File("nothing.glb"); }, "a regular file that opens (No such file"},
        {"wrong kind", [&] { return dir.Write("mesh.obj", "v 0 0 0"); }, "a .gltf or .glb file"},
        // Reading a FIFO would wait for a writer for ever.
        {"a FIFO",
         [&] {
             EXPECT_EQ(::mkfifo(dir.File("fifo.glb").c_str(), 0600), 0);
             return dir.File("fifo.glb");
         },
         "(it is not a regular file but a FIFO"},
        {"a FIFO as its buffer",
         [&] {
             EXPECT_EQ(::mkfifo(dir.File("fifo.bin").c_str(), 0600), 0);
             Gltf g = QuadFile();
             g.json["buffers"][0]["uri"] = "fifo.bin";
             return dir.Write("fifobuffer.gltf", g.json.dump());
         },
         "fifo.bin"},
        {"not JSON", [&] { return dir.Write("junk.gltf", "{ this is not"); }, "junk.gltf"},
        {"cut-short binary", [&] { return dir.Write("cut.glb", AsBinary(QuadFile()).substr(0, 40)); }, "cut.glb"},
        {"accessor past its buffer",
         spoiled("long.gltf", [](Gltf& g) { g.json["accessors"][0]["count"] = 400; }), "past the end"},
        {"index past the vertices",
         spoiled("index.gltf", [](Gltf& g) { reinterpret_cast<uint16_t*>(g.buffer.data() + 96)[2] = 77; }),
         "past the last position"},
        {"no positions",
         spoiled("nopos.gltf", [](Gltf& g) { g.json["meshes"][0]["primitives"][0]["attributes"].erase("POSITION"); }),
         "without positions"},
        {"only points",
         spoiled("points.gltf", [](Gltf& g) {
             for (auto& p : g.json["meshes"][0]["primitives"]) p["mode"] = 0;
         }),
         "no triangles"},
        {"a node loop", spoiled("loop.gltf", [](Gltf& g) { g.json["nodes"][1]["children"] = Json::array({0}); }),
         "loops"},
        // Forty levels of two children each naming the same node: visited as a tree, 2^40 nodes.
        {"a shared node",
         spoiled("shared.gltf",
                 [](Gltf& g) {
                     Json nodes = Json::array();
                     for (int i = 0; i < 40; ++i) nodes.push_back({{"children", {i + 1, i + 1}}});
                     nodes.push_back({{"mesh", 0}});
                     g.json["nodes"] = nodes;
                 }),
         "shares a node"},
        {"a node naming no mesh", spoiled("nomesh.gltf", [](Gltf& g) { g.json["nodes"][1]["mesh"] = 9; }),
         "does not exist"},
        {"positions as a pair", spoiled("vec2.gltf", [](Gltf& g) { g.json["accessors"][0]["type"] = "VEC2"; }),
         "expected 3"},
        // The glTF reader reads "extras" and "extensions" by recursion: 50,000 levels overflowed the
        // stack, in a .gltf and in a .glb's JSON chunk alike.
        {"extras nested 50,000 deep",
         [&] {
             std::string text = AsText(QuadFile());
             text.insert(text.find('{') + 1, "\"extras\": " + std::string(50000, '[') + std::string(50000, ']') + ",");
             return dir.Write("deep.gltf", text);
         },
         "nests at most 64 levels deep"},
        // The glTF reader trusts a .glb's BIN chunk length and a buffer's byteLength: a chunk
        // claiming its own 8-byte header as data made it copy past the end of the file.
        {"a .glb longer than the file",
         [&] {
             std::string glb = AsBinary(QuadFile());
             glb.resize(glb.size() - 4);
             return dir.Write("short.glb", glb);
         },
         "as long as its header says"},
        {"a BIN chunk past the end of the .glb",
         [&] {
             std::string glb = AsBinary(QuadFile());
             const size_t bin = glb.size() - 8 - 108;
             const uint32_t claimed = 116;
             std::memcpy(glb.data() + bin, &claimed, 4);
             return dir.Write("overread.glb", glb);
         },
         "chunk 1 inside the file (it claims 116 bytes; 108 follow its header)"},
        {"a buffer past its BIN chunk",
         [&] {
             Gltf g = QuadFile();
             g.json["buffers"][0]["byteLength"] = 112;
             return dir.Write("longbuffer.glb", AsBinary(g));
         },
         "buffer 0 inside the BIN chunk (its byteLength is 112; the chunk holds 108 bytes)"},
        {"a .glb of version 1",
         [&] {
             std::string glb = AsBinary(QuadFile());
             glb[4] = 1;
             return dir.Write("v1.glb", glb);
         },
         "version 2"},
        {"extensions nested 100 deep in a .glb",
         [&] {
             Gltf g = QuadFile();
             Json deep = 1;
             for (int i = 0; i < 100; ++i) deep = Json{{"a", deep}};
             g.json["extensions"] = {{"x", deep}};
             return dir.Write("deep.glb", AsBinary(g));
         },
         "nests at most 64 levels deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = c.write();
        const MeshLoad load = Load(dir, path);
        EXPECT_FALSE(load.mesh);
        EXPECT_NE(load.error.find(path), std::string::npos) << load.error;
        EXPECT_NE(load.error.find(c.expected), std::string::npos) << load.error;
    }
}

// Every glTF file of the fuzz target's corpus (the seeds and the inputs it found faults with,
// named for their fault) loads or is refused naming the file, as the target reads it, under this
// build's sanitizers; the found ones are refused.
TEST(MeshFile, FoundMeshesLoadOrAreRefusedCleanly) {
    const std::string root = LOOTLINE_SOURCE_DIR "/assets";
    int found = 0;
    for (const auto& entry : std::filesystem::directory_iterator(LOOTLINE_SOURCE_DIR "/fuzz/corpus/gltf")) {
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const bool binary = bytes.compare(0, 4, "glTF") == 0;
        const std::string asset = binary ? "art/fuzz.glb" : "art/fuzz.gltf";
        const MeshLoad load = Take(LoadMeshBytes(root, asset, bytes));
        if (!load.mesh) {
            EXPECT_NE(load.error.find(asset), std::string::npos) << load.error;
        }
        if (entry.path().filename() == "buffer-past-the-bin-chunk.glb") {
            EXPECT_NE(load.error.find("chunk 1 inside the file"), std::string::npos) << load.error;
            ++found;
        }
    }
    EXPECT_EQ(found, 1);
}

TEST(MeshFile, AThousandsDeepNodeChainLoadsWithEveryTransform) {
    TempDir dir;
    Gltf g = QuadFile();
    Json nodes = Json::array();
    for (int i = 0; i < 5000; ++i) nodes.push_back({{"translation", {0, 0.001, 0}}, {"children", {i + 1}}});
    nodes.push_back({{"mesh", 0}});
    g.json["nodes"] = nodes;
    const MeshLoad load = Load(dir, dir.Write("deep.gltf", AsText(g)));
    ASSERT_EQ(load.error, "");
    EXPECT_NEAR(load.mesh->bounds.min.y, 5, 1e-2f);
}

// Buffers and images a mesh file names follow the asset path rule, relative to the mesh file's
// folder; what lies outside the assets folder is never opened (not even to say how big it is).
TEST(MeshFile, BuffersAndImagesOutsideTheAssetsFolderAreRefused) {
    TempDir dir;
    const std::string assets = dir.File("assets");
    std::filesystem::create_directories(assets + "/meshes");
    const Gltf quad = QuadFile();
    const std::string outside = dir.Write("outside.bin", quad.buffer);
    dir.Write("assets/meshes/quad.bin", quad.buffer);
    std::filesystem::create_symlink(outside, assets + "/meshes/link.bin");

    auto write = [&](const std::string& name, const char* key, const std::string& uri) {
        Gltf g = QuadFile();
        g.json["buffers"][0]["uri"] = "quad.bin";
        if (std::string(key) == "image") {
            g.json["images"] = Json::array({{{"uri", uri}}});
        } else {
            g.json["buffers"][0]["uri"] = uri;
        }
        std::ofstream(assets + "/meshes/" + name) << g.json.dump();
        return Take(LoadMeshFile(assets, "meshes/" + name));
    };
    struct Case {
        const char* what;
        const char* key;
        std::string uri;
        const char* expected;  // in the error; empty: the file loads
    };
    const std::vector<Case> cases = {
        {"a buffer beside the file", "buffer", "quad.bin", ""},
        {"a buffer in a data URI", "buffer", "data:application/octet-stream;base64," + Base64(quad.buffer), ""},
        {"a buffer up and out", "buffer", "../../outside.bin", "leaves it"},
        {"a buffer up and back in", "buffer", "../meshes/quad.bin", "leaves it"},
        {"a buffer up and out, escaped", "buffer", "%2e%2e/%2e%2e/outside.bin", "leaves it"},
        {"a buffer by absolute path", "buffer", outside, "relative path"},
        {"a buffer through a link out", "buffer", "link.bin", "leads out"},
        {"an image up and out", "image", "../../outside.png", "leaves it"},
        {"an image by absolute path", "image", "/etc/hostname", "relative path"},
        {"an image in a data URI", "image", "data:image/png;base64,AAAA", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MeshLoad load = write("m.gltf", c.key, c.uri);
        if (*c.expected == '\0') {
            EXPECT_EQ(load.error, "");
            EXPECT_TRUE(load.mesh);
            continue;
        }
        EXPECT_FALSE(load.mesh);
        EXPECT_NE(load.error.find("meshes/m.gltf"), std::string::npos) << load.error;
        EXPECT_NE(load.error.find(c.expected), std::string::npos) << load.error;
        EXPECT_EQ(load.error.find("size"), std::string::npos) << load.error;
    }
    // The mesh file's own path follows the rule too.
    for (const char* path : {"../outside.gltf", "/etc/hostname.gltf", ""}) {
        SCOPED_TRACE(path);
        const MeshLoad load = Take(LoadMeshFile(assets, path));
        EXPECT_FALSE(load.mesh);
        EXPECT_NE(load.error.find("expected"), std::string::npos) << load.error;
    }
}

}  // namespace
}  // namespace lootline
