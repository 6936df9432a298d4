// How a surface looks: a colour, an optional texture, lit or unlit, opaque or transparent.
//
// Materials are shared assets: many renderers point at one material (a level's wall material), so
// a change to it shows on all of them; to change one renderer's look, give it another material. A renderer slot without a
// material draws with Material::Fallback() (magenta), so a missing material is visible, never a
// crash.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace lootline {

// Authored inline ({"color": [1, 0, 0], "lit": false}) or as a file ("materials/wall.json").
struct Material {
    LOOTLINE_TYPE(Material)
    std::string name;
    Color color{1, 1, 1, 1};  // multiplies the texture; alpha is used when `transparent`
    // Asset path of a PNG, multiplied by `color`; empty for none. A texture that does not
    // load is reported once and drawn as a magenta checker.
    std::string texture;
    bool lit = true;           // false: `color` as is, no light or shade
    bool transparent = false;  // blended by alpha, drawn after opaque surfaces, far to near
    float gloss = 0;           // [0, 1]: strength of the light's highlight (jewels, metal)
    Color emission{0, 0, 0, 1};  // added after lighting (glowing parts)

    // The magenta, unlit material drawn where a material is missing or a mesh did not load.
    static const Material& Fallback();
    bool IsFallback() const { return this == &Fallback(); }
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace lootline
