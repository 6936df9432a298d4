// The assets folder, and the one rule for every path that authored data names: scenes,
// templates, data assets, mesh files and the buffers and images they name, textures, fonts.
//
// A path is relative to the assets folder and written with '/' separators; it names a file; it has
// no ".." segment (not even one that would come back inside); and no symbolic link on its way
// leads out of the folder. "a/./b" and "a//b" are taken as "a/b".
//
// The assets folder is set once at start by the app; by default it is $LOOTLINE_ASSETS, else
// "assets". An AssetDatabase keeps a folder of its own and applies the same rule.
#pragma once

#include <string>

#include "engine/core/Problem.h"

namespace lootline {

void SetAssetRoot(std::string folder);
const std::string& AssetRoot();

// The path made clean, or why it breaks the rule (the problem's `expected` only: the caller
// knows where the path was written).
Result<std::string> CleanAssetPath(const std::string& path);
// The file `path` names inside `root` (the rule above, links included).
Result<std::string> AssetFile(const std::string& root, const std::string& path);
// The same inside AssetRoot().
Result<std::string> AssetFile(const std::string& path);

}  // namespace lootline
