/*
 * Holds the process-wide assets folder and turns authored paths into file paths inside a folder.
 * CleanAssetPath checks and normalises the text alone; AssetFile adds the root and then compares
 * the real locations on disk.
 */
#include "engine/assets/AssetRoot.h"

#include <climits>
#include <cstdlib>
#include <vector>

namespace lootline {

namespace {

// The environment is read once, on first use; an empty variable counts as unset. SetAssetRoot
// replaces the value afterwards.
std::string& Root() {
    static std::string root = [] {
        const char* env = std::getenv("LOOTLINE_ASSETS");
        return std::string(env != nullptr && *env != '\0' ? env : "assets");
    }();
    return root;
}

Problem Expected(std::string what) { return {"", "", std::move(what)}; }

}  // namespace

void SetAssetRoot(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    Root() = std::move(folder);
}

const std::string& AssetRoot() { return Root(); }

Result<std::string> CleanAssetPath(const std::string& in) {
    if (in.empty()) return Expected("a path relative to the assets folder (it is empty)");
    if (in[0] == '/' || in.find('\\') != std::string::npos || in.find('\0') != std::string::npos ||
        in.find(':') != std::string::npos) {
        return Expected("a relative path with '/' separators inside the assets folder ('" + in + "')");
    }
    std::vector<std::string> parts;
    size_t start = 0;
    // Splits at each '/': "a//./b.png" gives "a", "", "." and "b.png", of which "a" and "b.png"
    // are kept, so the result is "a/b.png".
    while (start <= in.size()) {
        size_t slash = in.find('/', start);
        if (slash == std::string::npos) slash = in.size();
        std::string seg = in.substr(start, slash - start);
        if (seg == "..") return Expected("a path that stays inside the assets folder ('" + in + "' leaves it)");
        if (!seg.empty() && seg != ".") parts.push_back(std::move(seg));
        start = slash + 1;
    }
    if (parts.empty()) return Expected("a path to a file ('" + in + "')");
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
    return out;
}

Result<std::string> AssetFile(const std::string& root, const std::string& path) {
    Result<std::string> clean = CleanAssetPath(path);
    if (!clean) return clean;
    std::string file = root + "/" + *clean;
    // A symbolic link must not lead out of the folder either. A file that is not there is left
    // for the caller to report as missing.
    char rootReal[PATH_MAX], fileReal[PATH_MAX];
    if (realpath(root.c_str(), rootReal) && realpath(file.c_str(), fileReal)) {
        // The closing '/' makes the comparison stop at a folder boundary; without it a sibling
        // "/x/assets2" would pass as lying inside "/x/assets".
        const std::string r = std::string(rootReal) + "/";
        if (std::string(fileReal).compare(0, r.size(), r) != 0) {
            return Expected("a file inside the assets folder ('" + path + "' leads out of it)");
        }
    }
    // The joined path is returned, not the resolved one, so links inside the folder stay as
    // written.
    return file;
}

Result<std::string> AssetFile(const std::string& path) { return AssetFile(Root(), path); }

}  // namespace lootline
