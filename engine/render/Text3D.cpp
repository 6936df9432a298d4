/*
 * Turns a text component into glyph quads for the renderer: LoadedFont caches the font by its
 * asset path, and Layout asks that font for quads, then shifts and scales them.
 */
#include "engine/render/Text3D.h"

#include "engine/render/RenderRegistry.h"

#include "engine/core/Log.h"

namespace lootline {

void Text3D::Describe(TypeBuilder<Text3D>& t) {
    t.Field("text", &Text3D::text);
    t.Field("font", &Text3D::font);
    t.Field("size", &Text3D::size).AtMost(kMaxSize).Above(0).Unit("units");
    t.Field("color", &Text3D::color);
    t.Field("alignment", &Text3D::alignment);
    t.Field("anchor", &Text3D::anchor);
    t.Method("SetText", &Text3D::SetText);
}

const std::shared_ptr<const Font>& Text3D::LoadedFont() const {
    if (loaded_ && loadedName_ == font) return loaded_;
    loadedName_ = font;
    static Log quiet;  // outside a scene (templates) nobody reads the message
    Log& log = HasScene() ? GetLog() : quiet;
    loaded_ = Font::ForAsset(font, log);
    return loaded_;
}

void Text3D::Layout(std::vector<GlyphQuad>& out) const {
    const Font& f = *LoadedFont();
    // Quads already in `out` stay as they are; only those appended below are moved.
    const size_t first = out.size();
    f.Layout(text, alignment, out);
    // The height is in ems: at 1.2, Middle shifts by 0.6, so the text spans -0.6 to 0.6, and a
    // size of 0.5 makes that -0.3 to 0.3.
    const float height = f.Measure(text).y;
    // The layout hangs below y = 0; move it for the anchor, then scale to the object's units.
    const float shift = anchor == TextVertical::Top ? 0 : anchor == TextVertical::Middle ? height / 2 : height;
    for (size_t i = first; i < out.size(); ++i) {
        out[i].min = (out[i].min + Vec2{0, shift}) * size;
        out[i].max = (out[i].max + Vec2{0, shift}) * size;
    }
}

void Text3D::OnEnable() { RenderRegistry::Enter(*this); }
void Text3D::OnDisable() { RenderRegistry::Leave(*this); }

}  // namespace lootline
