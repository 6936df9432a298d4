// Text standing in the world (the score on the arrow): drawn in the object's own x-y plane,
// reading along +x with +y up, seen from its -z side (from behind, as the game's camera looks).
// `size` is the height of one em in the object's units.
//
//   {"type": "Text3D", "text": "0", "size": 0.5, "color": [1, 1, 1], "alignment": "Center",
//    "anchor": "Middle"}
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/render/Font.h"
#include "engine/scene/Component.h"

namespace lootline {

LOOTLINE_ENUM(TextVertical, Top, Middle, Bottom)

class Text3D : public Component {
    LOOTLINE_TYPE(Text3D)
public:
    // Listed for the render frame while active and enabled (RenderRegistry).
    void OnEnable() override;
    void OnDisable() override;
    std::string text;
    // Asset path of a TrueType file; empty for the default font. One that does not load is
    // reported and drawn with the built-in font.
    std::string font;
    float size = 1;  // units per em, > 0
    Color color{1, 1, 1, 1};
    TextAlign alignment = TextAlign::Center;
    TextVertical anchor = TextVertical::Middle;

    void SetText(const std::string& value) { text = value; }
    const std::string& Text() const { return text; }

    // The font to draw with, loaded when the component starts (so that a run that draws nothing
    // still reports a font that does not load) or on first use after `font` changed.
    const std::shared_ptr<const Font>& LoadedFont() const;
    // The glyph quads in the object's own units, placed by alignment and anchor around the origin.
    void Layout(std::vector<GlyphQuad>& out) const;

    void OnStart() override { LoadedFont(); }

private:
    mutable std::shared_ptr<const Font> loaded_;
    mutable std::string loadedName_;
};

}  // namespace lootline
