// Text: a string drawn inside the rectangle of the UI rectangle on the same object, aligned
// horizontally and vertically within it. Lines break only at '\n'; text wider than the rectangle
// runs over its edges. Text does not catch the pointer (put an image under it for that).
#pragma once

#include <string>
#include <vector>

#include "engine/render/Font.h"
#include "engine/scene/Component.h"
#include "engine/ui/Canvas.h"

namespace lootline {

LOOTLINE_ENUM(HorizontalAlign, Left, Center, Right)
LOOTLINE_ENUM(VerticalAlign, Top, Middle, Bottom)

class UiRect;

class UiText : public Component {
    LOOTLINE_TYPE(UiText)
public:
    std::string text;
    // Asset path of a TrueType file; empty for the default font (Font::kDefaultPath). A font that
    // does not load is reported (once per font) and drawn with the built-in font.
    std::string font;
    float fontSize = 48;  // canvas px per em, > 0; scaled with the canvas like everything else
    HorizontalAlign horizontalAlign = HorizontalAlign::Center;
    VerticalAlign verticalAlign = VerticalAlign::Middle;
    Color color{1, 1, 1, 1};

    void SetText(const std::string& value) { text = value; }
    const std::string& Text() const { return text; }
    TextAlign LineAlign() const;

    // Glyph quads of the text in screen pixels (y up) for a rectangle in screen pixels and the
    // canvas scale; uv coordinates index the font's atlas.
    void LayoutIn(const Font& f, const PixelRect& screenRect, float scale, std::vector<GlyphQuad>& out) const;

    UiRect* Rect() const;

    // The font to draw with, loaded when the component starts (so that a run that draws nothing
    // still reports a font that does not load) or on first use after `font` changed.
    const std::shared_ptr<const Font>& LoadedFont() const;
    void OnStart() override { LoadedFont(); }

private:
    mutable std::shared_ptr<const Font> loaded_;
    mutable std::string loadedName_;
};

}  // namespace lootline
