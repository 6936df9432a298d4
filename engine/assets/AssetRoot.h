// Where the renderer finds files that authored data names by asset path (mesh files, textures,
// fonts): the assets folder. The app sets it once at start; by default it is $LOOTLINE_ASSETS,
// else "assets".
#pragma once

#include <string>

namespace lootline {

void SetRenderAssetRoot(std::string folder);
const std::string& RenderAssetRoot();
// The file for an asset path; false (with `problem`) for an empty or absolute path, or one that
// leaves the assets folder.
bool RenderAssetFile(const std::string& assetPath, std::string& file, std::string& problem);

}  // namespace lootline
