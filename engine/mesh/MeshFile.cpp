#include "engine/mesh/MeshFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

// tinygltf is compiled here and only here. Images are never decoded (materials are our own), and
// the library is used without exceptions.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NOEXCEPTION
#include <tiny_gltf.h>

#include <glm/gtc/type_ptr.hpp>

#include "engine/assets/AssetRoot.h"
#include "engine/core/File.h"
#include "engine/core/Json.h"

namespace lootline {

namespace {

bool SkipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int,
               const unsigned char*, int, void*) {
    return true;
}

// The loader reads every file through these callbacks: the mesh file itself, and the buffers it
// names, which pass the asset path rule relative to the mesh file's folder (no "..", not
// absolute, no link out of the assets folder) before anything is opened.
struct FileGuard {
    std::string root;      // the assets folder
    std::string folder;    // the mesh file's folder, relative to the root ("" at the top)
    std::string file;      // the mesh file
    std::string baseDir;   // the folder the loader puts in front of a URI
    std::set<std::string> allowed;  // buffer files the mesh may read
    bool namesImageFiles = false;    // the file names images outside itself (checked, never read)
    Problem refused;       // the first URI refused: where ("buffer 'x.bin'") and why

    // The asset path of a URI relative to the mesh file, or the problem.
    Result<std::string> AssetPathOf(const std::string& uri) const {
        Result<std::string> clean = CleanAssetPath(uri);
        if (!clean) return clean;
        return folder.empty() ? *clean : folder + "/" + *clean;
    }
    Result<std::string> FileOf(const std::string& uri) const {
        Result<std::string> path = AssetPathOf(uri);
        if (!path) return path;
        return AssetFile(root, *path);
    }

    static std::string Expand(const std::string& path, void*) { return path; }
    static bool Exists(const std::string& path, void* user) {
        FileGuard& g = *static_cast<FileGuard*>(user);
        if (path == g.file || g.allowed.count(path)) return true;
        const std::string prefix = g.baseDir + "/";
        // The loader also looks for a URI in the working folder: never there.
        if (path.compare(0, prefix.size(), prefix) != 0) return false;
        const std::string uri = path.substr(prefix.size());
        Result<std::string> found = g.FileOf(uri);
        if (!found) {
            if (g.refused.Empty()) g.refused = {g.file, "buffer '" + uri + "'", found.Error().expected};
            return false;
        }
        // Only a regular file: opening a FIFO here would wait for a writer forever.
        struct stat info {};
        if (stat(found->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
        g.allowed.insert(path);
        return true;
    }
    static bool Read(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
        FileGuard& g = *static_cast<FileGuard*>(user);
        if (path != g.file && !g.allowed.count(path)) {
            if (err) *err = "not a file the mesh may read";
            return false;
        }
        std::string bytes;
        if (!ReadFileBytes(path, bytes)) {
            if (err) *err = path + ": " + ReadFaultText(errno);
            return false;
        }
        out->assign(bytes.begin(), bytes.end());
        return true;
    }
    static bool Write(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
        if (err) *err = "mesh files are never written";
        return false;
    }
};

// The glTF reader turns "extras" and "extensions" into values by recursion, one call per level:
// a file nesting thousands of levels would exhaust the stack. Real files nest fewer than ten.
constexpr int kMaxGltfJsonDepth = 64;

// The deepest nesting of arrays and objects in JSON text (strings skipped).
int JsonDepth(const char* text, size_t size) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// The JSON of a .gltf file, or the JSON chunk of a .glb (empty when the header is cut short).
std::pair<const char*, size_t> GltfJson(const std::string& bytes, bool binary) {
    if (!binary) return {bytes.data(), bytes.size()};
    if (bytes.size() < 20) return {bytes.data(), 0};
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t length = size_t{b[12]} | (size_t{b[13]} << 8) | (size_t{b[14]} << 16) | (size_t{b[15]} << 24);
    return {bytes.data() + 20, std::min(length, bytes.size() - 20)};
}

uint32_t Le32(const std::string& bytes, size_t at) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}

// What is wrong with a .glb's layout (empty when nothing): the header, every chunk, and every
// buffer stored in the BIN chunk, checked against the bytes present. The glTF reader trusts a
// BIN chunk's length and a buffer's byteLength, and copied past the end of the file when they
// claimed more than it held.
std::string GlbLayoutProblem(const std::string& bytes) {
    constexpr uint32_t kMagic = 0x46546C67, kJson = 0x4E4F534A, kBin = 0x004E4942;
    if (bytes.size() < 20) return "a binary glTF of at least 20 bytes (the file has " + std::to_string(bytes.size()) + ")";
    if (Le32(bytes, 0) != kMagic) return "a binary glTF starting with 'glTF'";
    if (const uint32_t version = Le32(bytes, 4); version != 2)
        return "binary glTF version 2 (the header says " + std::to_string(version) + ")";
    if (const uint32_t length = Le32(bytes, 8); length != bytes.size())
        return "a binary glTF as long as its header says (" + std::to_string(length) + " bytes; the file has " +
               std::to_string(bytes.size()) + ")";
    size_t jsonLength = 0;
    std::optional<size_t> binLength;
    int index = 0;
    for (size_t at = 12; at < bytes.size(); ++index) {
        const std::string chunk = "chunk " + std::to_string(index);
        if (bytes.size() - at < 8) return chunk + " with its 8-byte header inside the file";
        const size_t length = Le32(bytes, at), type = Le32(bytes, at + 4);
        if (length > bytes.size() - at - 8)
            return chunk + " inside the file (it claims " + std::to_string(length) + " bytes; " +
                   std::to_string(bytes.size() - at - 8) + " follow its header)";
        if (length % 4 != 0) return chunk + " a multiple of 4 bytes long (it is " + std::to_string(length) + ")";
        if (index == 0 && (type != kJson || length == 0)) return "a JSON chunk first, not empty";
        if (index == 0) jsonLength = length;
        if (index == 1 && type != kBin) return "a BIN chunk second, or nothing after the JSON chunk";
        if (index == 1) binLength = length;
        at += 8 + length;
    }
    // Only the JSON the depth check has passed is parsed here; a syntax error is the reader's to name.
    if (JsonDepth(bytes.data() + 20, jsonLength) > kMaxGltfJsonDepth) return "";
    const Json json = Json::parse(bytes.begin() + 20, bytes.begin() + 20 + static_cast<std::ptrdiff_t>(jsonLength),
                                  nullptr, false);
    if (json.is_discarded() || !json.is_object()) return "";
    const auto buffers = json.find("buffers");
    if (buffers == json.end() || !buffers->is_array()) return "";
    for (size_t i = 0; i < buffers->size(); ++i) {
        const Json& buffer = (*buffers)[i];
        if (!buffer.is_object() || buffer.contains("uri")) continue;
        const std::string which = "buffer " + std::to_string(i);
        if (!binLength) return which + " in a BIN chunk (the file has none)";
        const auto claimed = buffer.find("byteLength");
        if (claimed == buffer.end() || !claimed->is_number_unsigned()) continue;
        if (claimed->get<uint64_t>() > *binLength)
            return which + " inside the BIN chunk (its byteLength is " + std::to_string(claimed->get<uint64_t>()) +
                   "; the chunk holds " + std::to_string(*binLength) + " bytes)";
    }
    return "";
}

bool IsDataUri(const std::string& uri) { return uri.compare(0, 5, "data:") == 0; }

// %xx escapes as a URI spells them.
std::string UriDecoded(const std::string& uri) {
    std::string out;
    for (size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size() && std::isxdigit(static_cast<unsigned char>(uri[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(uri[i + 2]))) {
            out += static_cast<char>(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += uri[i];
        }
    }
    return out;
}

// Where an accessor's elements lie, after checking that every byte it names is inside its buffer.
struct Span {
    const unsigned char* base = nullptr;
    size_t count = 0;
    size_t stride = 0;
    int componentType = 0;
    int componentSize = 0;
    bool normalized = false;
};

bool Locate(const tinygltf::Model& model, int index, int components, Span& span, std::string& error) {
    const std::string what = "accessor " + std::to_string(index);
    if (index < 0 || index >= static_cast<int>(model.accessors.size())) {
        error = what + " does not exist";
        return false;
    }
    const tinygltf::Accessor& acc = model.accessors[static_cast<size_t>(index)];
    if (acc.sparse.isSparse) {
        error = what + " is sparse, which is not supported";
        return false;
    }
    const int have = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(acc.type));
    if (have != components) {
        error = what + " has " + std::to_string(have) + " components, expected " +
                std::to_string(components);
        return false;
    }
    if (acc.bufferView < 0 || acc.bufferView >= static_cast<int>(model.bufferViews.size())) {
        error = what + " has no buffer view";
        return false;
    }
    const tinygltf::BufferView& view = model.bufferViews[static_cast<size_t>(acc.bufferView)];
    if (view.buffer < 0 || view.buffer >= static_cast<int>(model.buffers.size())) {
        error = what + "'s buffer view names no buffer";
        return false;
    }
    const std::vector<unsigned char>& data = model.buffers[static_cast<size_t>(view.buffer)].data;
    span.componentSize = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(acc.componentType));
    const int stride = acc.ByteStride(view);
    if (span.componentSize <= 0 || stride <= 0) {
        error = what + " has an unknown component type or stride";
        return false;
    }
    const uint64_t element = static_cast<uint64_t>(span.componentSize) * static_cast<uint64_t>(components);
    const uint64_t bytes = acc.count == 0 ? 0 : (acc.count - 1) * static_cast<uint64_t>(stride) + element;
    if (static_cast<uint64_t>(view.byteOffset) + view.byteLength > data.size() ||
        static_cast<uint64_t>(acc.byteOffset) + bytes > view.byteLength) {
        error = what + " reaches past the end of its buffer";
        return false;
    }
    span.base = data.data() + view.byteOffset + acc.byteOffset;
    span.count = acc.count;
    span.stride = static_cast<size_t>(stride);
    span.componentType = acc.componentType;
    span.normalized = acc.normalized;
    return true;
}

// Reads accessor `index` as floats, `components` per element; normalised integers are scaled to
// [0, 1] or [-1, 1].
bool ReadFloats(const tinygltf::Model& model, int index, int components, std::vector<float>& out,
                std::string& error) {
    Span span;
    if (!Locate(model, index, components, span, error)) return false;
    out.resize(span.count * static_cast<size_t>(components));
    for (size_t i = 0; i < span.count; ++i) {
        for (int c = 0; c < components; ++c) {
            const unsigned char* p = span.base + i * span.stride + static_cast<size_t>(c * span.componentSize);
            float v = 0;
            switch (span.componentType) {
                case TINYGLTF_COMPONENT_TYPE_FLOAT: std::memcpy(&v, p, 4); break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: v = span.normalized ? *p / 255.f : *p; break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                    uint16_t s;
                    std::memcpy(&s, p, 2);
                    v = span.normalized ? s / 65535.f : s;
                    break;
                }
                case TINYGLTF_COMPONENT_TYPE_BYTE: {
                    const auto s = static_cast<int8_t>(*p);
                    v = span.normalized ? std::max(s / 127.f, -1.f) : s;
                    break;
                }
                case TINYGLTF_COMPONENT_TYPE_SHORT: {
                    int16_t s;
                    std::memcpy(&s, p, 2);
                    v = span.normalized ? std::max(s / 32767.f, -1.f) : s;
                    break;
                }
                default:
                    error = "accessor " + std::to_string(index) + " cannot be read as numbers";
                    return false;
            }
            if (!std::isfinite(v)) {
                error = "accessor " + std::to_string(index) + " holds a value that is not finite";
                return false;
            }
            out[i * static_cast<size_t>(components) + static_cast<size_t>(c)] = v;
        }
    }
    return true;
}

bool ReadIndices(const tinygltf::Model& model, int index, std::vector<uint32_t>& out,
                 std::string& error) {
    Span span;
    if (!Locate(model, index, 1, span, error)) return false;
    out.resize(span.count);
    for (size_t i = 0; i < span.count; ++i) {
        const unsigned char* p = span.base + i * span.stride;
        switch (span.componentType) {
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: out[i] = *p; break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                uint16_t s;
                std::memcpy(&s, p, 2);
                out[i] = s;
                break;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: std::memcpy(&out[i], p, 4); break;
            default:
                error = "index accessor " + std::to_string(index) + " is not a list of unsigned integers";
                return false;
        }
    }
    return true;
}

Mat4 NodeMatrix(const tinygltf::Node& node) {
    if (node.matrix.size() == 16) {
        Mat4 m;
        for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = static_cast<float>(node.matrix[static_cast<size_t>(i)]);
        return m;
    }
    Mat4 m(1.0f);
    if (node.translation.size() == 3) {
        m = glm::translate(m, Vec3(node.translation[0], node.translation[1], node.translation[2]));
    }
    if (node.rotation.size() == 4) {
        m *= glm::mat4_cast(Quat(static_cast<float>(node.rotation[3]), static_cast<float>(node.rotation[0]),
                                 static_cast<float>(node.rotation[1]), static_cast<float>(node.rotation[2])));
    }
    if (node.scale.size() == 3) m = glm::scale(m, Vec3(node.scale[0], node.scale[1], node.scale[2]));
    return m;
}

struct Collector {
    const tinygltf::Model& model;
    std::map<int, Mesh> byMaterial;  // glTF material -> its triangles
    std::vector<int> materialOrder;
    std::string error;
    int skippedPrimitives = 0;
    std::set<int> visited;

    bool AddMesh(int meshIndex, const Mat4& world) {
        if (meshIndex < 0 || meshIndex >= static_cast<int>(model.meshes.size())) {
            error = "a node names mesh " + std::to_string(meshIndex) + ", which does not exist";
            return false;
        }
        const tinygltf::Mesh& mesh = model.meshes[static_cast<size_t>(meshIndex)];
        for (const tinygltf::Primitive& prim : mesh.primitives) {
            if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) {
                ++skippedPrimitives;  // points and lines have no surface to draw
                continue;
            }
            Mesh part;
            const auto pos = prim.attributes.find("POSITION");
            if (pos == prim.attributes.end()) {
                error = "mesh '" + mesh.name + "' has a primitive without positions";
                return false;
            }
            std::vector<float> f;
            if (!ReadFloats(model, pos->second, 3, f, error)) return false;
            for (size_t i = 0; i + 2 < f.size(); i += 3) part.positions.push_back({f[i], f[i + 1], f[i + 2]});
            if (auto n = prim.attributes.find("NORMAL"); n != prim.attributes.end()) {
                if (!ReadFloats(model, n->second, 3, f, error)) return false;
                for (size_t i = 0; i + 2 < f.size(); i += 3) part.normals.push_back({f[i], f[i + 1], f[i + 2]});
            }
            if (auto t = prim.attributes.find("TEXCOORD_0"); t != prim.attributes.end()) {
                if (!ReadFloats(model, t->second, 2, f, error)) return false;
                for (size_t i = 0; i + 1 < f.size(); i += 2) part.uvs.push_back({f[i], f[i + 1]});
            }
            if (prim.indices >= 0) {
                if (!ReadIndices(model, prim.indices, part.indices, error)) return false;
            } else {
                for (uint32_t i = 0; i < part.positions.size(); ++i) part.indices.push_back(i);
            }
            if (part.indices.size() % 3 != 0) part.indices.resize(part.indices.size() / 3 * 3);
            if (!part.normals.empty() && part.normals.size() != part.positions.size()) part.normals.clear();
            if (!part.uvs.empty() && part.uvs.size() != part.positions.size()) part.uvs.clear();
            if (const std::string why = part.Problem(); !why.empty()) {
                error = "mesh '" + mesh.name + "': " + why;
                return false;
            }
            if (part.normals.empty()) part.RecalculateNormals();
            auto [it, fresh] = byMaterial.try_emplace(prim.material);
            if (fresh) materialOrder.push_back(prim.material);
            Mesh merged = std::move(it->second);
            const auto base = static_cast<uint32_t>(merged.positions.size());
            const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(world)));
            for (size_t i = 0; i < part.positions.size(); ++i) {
                merged.positions.push_back(Vec3(world * Vec4(part.positions[i], 1)));
                merged.normals.push_back(Normalized(normalMatrix * part.normals[i]));
                merged.uvs.push_back(part.uvs.empty() ? Vec2{0} : part.uvs[i]);
            }
            // A mirroring node transform turns triangles inside out; keep them facing out.
            const bool mirrored = glm::determinant(glm::mat3(world)) < 0;
            for (size_t i = 0; i < part.indices.size(); i += 3) {
                merged.indices.push_back(base + part.indices[i]);
                merged.indices.push_back(base + part.indices[mirrored ? i + 2 : i + 1]);
                merged.indices.push_back(base + part.indices[mirrored ? i + 1 : i + 2]);
            }
            it->second = std::move(merged);
        }
        return true;
    }

    // A node tree, depth first with children in order, without recursion (a file may nest
    // thousands of levels). Nodes form trees: one met twice (a loop, or a node with two parents)
    // is refused.
    bool AddTree(int rootIndex, const Mat4& parent) {
        struct Pending {
            int node;
            Mat4 parent;
        };
        std::vector<Pending> todo{{rootIndex, parent}};
        while (!todo.empty()) {
            const Pending p = todo.back();
            todo.pop_back();
            if (p.node < 0 || p.node >= static_cast<int>(model.nodes.size())) {
                error = "node " + std::to_string(p.node) + " does not exist";
                return false;
            }
            if (!visited.insert(p.node).second) {
                error = "node " + std::to_string(p.node) + " is met twice: the node hierarchy loops or shares a node";
                return false;
            }
            const tinygltf::Node& node = model.nodes[static_cast<size_t>(p.node)];
            const Mat4 world = p.parent * NodeMatrix(node);
            if (node.mesh >= 0 && !AddMesh(node.mesh, world)) return false;
            for (auto child = node.children.rbegin(); child != node.children.rend(); ++child) {
                todo.push_back({*child, world});
            }
        }
        return true;
    }
};

Result<std::shared_ptr<Mesh>> MeshFromBytes(FileGuard& guard, const std::string& path, bool binary,
                                            const std::string& bytes);

Result<std::shared_ptr<Mesh>> ReadMeshFile(const std::string& root, const std::string& assetPath, bool share) {
    FileGuard guard;
    guard.root = root;
    std::string path = assetPath;
    // Faults name the file (as found in the assets folder), where in it, and what was expected.
    auto fail = [&](const std::string& where, const std::string& expected) { return Problem{path, where, expected}; };
    Result<std::string> clean = CleanAssetPath(assetPath);
    Result<std::string> file = AssetFile(root, assetPath);
    if (!file) return fail("", file.Error().expected);
    path = *file;
    const size_t cut = clean->find_last_of('/');
    guard.folder = cut == std::string::npos ? "" : clean->substr(0, cut);
    guard.file = path;
    guard.baseDir = path.substr(0, path.find_last_of('/'));

    const bool binary = path.size() >= 4 && path.compare(path.size() - 4, 4, ".glb") == 0;
    const bool text = path.size() >= 5 && path.compare(path.size() - 5, 5, ".gltf") == 0;
    if (!binary && !text) return fail("", "a .gltf or .glb file");
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) return fail("", "a regular file that opens (" + ReadFaultText(errno) + ")");
    // A level names the same file once per piece (a hundred obstacles of one model): the file is
    // read every time, but parsed again only when its bytes differ from the last parse. A load
    // gets a copy of its own; a share gets the mesh the last share handed out while anyone still
    // holds it, so that the pieces draw together. Files with buffers or images of their own
    // elsewhere are always parsed, since those could change behind the same bytes.
    struct Parsed {
        std::string bytes;
        std::shared_ptr<const Mesh> mesh;
        std::weak_ptr<Mesh> shared;
    };
    static std::mutex parsedLock;
    static std::map<std::string, Parsed> parsed;
    {
        std::lock_guard<std::mutex> hold(parsedLock);
        if (auto it = parsed.find(path); it != parsed.end() && it->second.bytes == bytes) {
            if (!share) return std::make_shared<Mesh>(*it->second.mesh);
            if (std::shared_ptr<Mesh> held = it->second.shared.lock()) return held;
            auto copy = std::make_shared<Mesh>(*it->second.mesh);
            it->second.shared = copy;
            return copy;
        }
    }
    Result<std::shared_ptr<Mesh>> made = MeshFromBytes(guard, path, binary, bytes);
    if (made && guard.allowed.empty() && !guard.namesImageFiles) {
        std::lock_guard<std::mutex> hold(parsedLock);
        Parsed& entry = parsed[path];
        entry = {std::move(bytes), std::make_shared<const Mesh>(**made), {}};
        if (share) entry.shared = *made;
    }
    return made;
}

}  // namespace

Result<std::shared_ptr<Mesh>> LoadMeshFile(const std::string& root, const std::string& assetPath) {
    return ReadMeshFile(root, assetPath, false);
}

Result<std::shared_ptr<Mesh>> ShareMeshFile(const std::string& root, const std::string& assetPath) {
    return ReadMeshFile(root, assetPath, true);
}

Result<std::shared_ptr<Mesh>> LoadMeshBytes(const std::string& root, const std::string& assetPath,
                                            const std::string& bytes) {
    Result<std::string> clean = CleanAssetPath(assetPath);
    if (!clean) return Problem{assetPath, "", clean.Error().expected};
    FileGuard guard;
    guard.root = root;
    const std::string path = root + "/" + *clean;
    const size_t cut = clean->find_last_of('/');
    guard.folder = cut == std::string::npos ? "" : clean->substr(0, cut);
    guard.file = path;
    guard.baseDir = path.substr(0, path.find_last_of('/'));
    const bool binary = path.size() >= 4 && path.compare(path.size() - 4, 4, ".glb") == 0;
    return MeshFromBytes(guard, path, binary, bytes);
}

namespace {

Result<std::shared_ptr<Mesh>> MeshFromBytes(FileGuard& guard, const std::string& path, bool binary,
                                            const std::string& bytes) {
    auto fail = [&](const std::string& where, const std::string& expected) { return Problem{path, where, expected}; };
    if (binary) {
        if (const std::string problem = GlbLayoutProblem(bytes); !problem.empty()) return fail("", problem);
    }
    if (const auto [json, size] = GltfJson(bytes, binary); JsonDepth(json, size) > kMaxGltfJsonDepth)
        return fail("", "glTF whose JSON nests at most " + std::to_string(kMaxGltfJsonDepth) + " levels deep");
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(SkipImage, nullptr);
    loader.SetFsCallbacks({&FileGuard::Exists, &FileGuard::Expand, &FileGuard::Read, &FileGuard::Write, &guard});
    tinygltf::Model model;
    std::string err, warn;
    // Read once, from these bytes: the file cannot change between a check and the read.
    const bool ok = binary ? loader.LoadBinaryFromMemory(&model, &err, &warn, reinterpret_cast<const unsigned char*>(bytes.data()),
                                                         static_cast<unsigned int>(bytes.size()), guard.baseDir)
                           : loader.LoadASCIIFromString(&model, &err, &warn, bytes.data(),
                                                        static_cast<unsigned int>(bytes.size()), guard.baseDir);
    if (!guard.refused.Empty()) return guard.refused;
    if (!ok) {
        while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
        return fail("", err.empty() ? "glTF (it cannot be read as glTF)" : "glTF (" + err + ")");
    }
    // Images are never read (materials are the game's own), but a file naming one outside the
    // folder is refused all the same.
    for (size_t i = 0; i < model.images.size(); ++i) {
        const std::string& uri = model.images[i].uri;
        if (uri.empty() || IsDataUri(uri)) continue;
        guard.namesImageFiles = true;
        const std::string decoded = UriDecoded(uri);
        if (Result<std::string> found = guard.FileOf(decoded); !found) {
            return fail("image '" + decoded + "'", found.Error().expected);
        }
    }

    Collector c{model, {}, {}, {}, 0, {}};
    // x mirrored: glTF's right-handed axes to ours.
    const Mat4 mirror = glm::scale(Mat4(1.0f), Vec3{-1, 1, 1});
    if (!model.scenes.empty()) {
        const int sceneIndex = model.defaultScene >= 0 && model.defaultScene < static_cast<int>(model.scenes.size())
                                   ? model.defaultScene : 0;
        for (int top : model.scenes[static_cast<size_t>(sceneIndex)].nodes) {
            if (!c.AddTree(top, mirror)) return fail("", "sound glTF (" + c.error + ")");
        }
    } else {
        for (size_t m = 0; m < model.meshes.size(); ++m) {
            if (!c.AddMesh(static_cast<int>(m), mirror)) return fail("", "sound glTF (" + c.error + ")");
        }
    }
    if (c.byMaterial.empty()) return fail("", "triangles (the file holds no triangles)");

    auto mesh = std::make_shared<Mesh>();
    for (int material : c.materialOrder) mesh->Append(c.byMaterial[material]);
    if (mesh->subMeshes.size() == 1) mesh->subMeshes.clear();
    // Finite accessor values can still place vertices at infinity: a node moved or scaled beyond
    // a float's range.
    if (const std::string problem = mesh->Problem(); !problem.empty()) return fail("", "sound glTF (" + problem + ")");
    mesh->name = path.substr(path.find_last_of('/') + 1);
    return mesh;
}

}  // namespace

}  // namespace lootline
