#include "engine/assets/AssetRoot.h"

#include <cstdlib>

namespace lootline {

namespace {
std::string& Root() {
    static std::string root = [] {
        const char* env = std::getenv("LOOTLINE_ASSETS");
        return std::string(env != nullptr && *env != '\0' ? env : "assets");
    }();
    return root;
}
}  // namespace

void SetRenderAssetRoot(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    Root() = std::move(folder);
}

const std::string& RenderAssetRoot() { return Root(); }

bool RenderAssetFile(const std::string& assetPath, std::string& file, std::string& problem) {
    if (assetPath.empty()) {
        problem = "an empty path";
        return false;
    }
    if (assetPath[0] == '/' || assetPath.find('\\') != std::string::npos) {
        problem = "'" + assetPath + "' is not a relative path inside the assets folder";
        return false;
    }
    size_t start = 0;
    while (start <= assetPath.size()) {
        size_t slash = assetPath.find('/', start);
        if (slash == std::string::npos) slash = assetPath.size();
        if (assetPath.compare(start, slash - start, "..") == 0 && slash - start == 2) {
            problem = "'" + assetPath + "' leaves the assets folder";
            return false;
        }
        start = slash + 1;
    }
    file = Root() + "/" + assetPath;
    return true;
}

}  // namespace lootline
