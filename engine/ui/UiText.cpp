/*
 * Turns a string and its alignment into glyph quads in screen pixels and keeps the font to draw
 * them with. The font lays text out in ems; LayoutIn scales that to pixels and shifts it to an
 * origin chosen from the rectangle. LoadedFont caches the font by its asset path.
 */
#include "engine/ui/UiText.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/UiRect.h"

namespace lootline {

void UiText::Describe(TypeBuilder<UiText>& t) {
    t.Field("text", &UiText::text);
    t.Field("font", &UiText::font);
    t.Field("fontSize", &UiText::fontSize).Above(0).Unit("canvas px");
    t.Field("horizontalAlign", &UiText::horizontalAlign);
    t.Field("verticalAlign", &UiText::verticalAlign);
    t.Field("color", &UiText::color);
    t.Method("SetText", &UiText::SetText);
}

TextAlign UiText::LineAlign() const {
    switch (horizontalAlign) {
        case HorizontalAlign::Left: return TextAlign::Left;
        case HorizontalAlign::Right: return TextAlign::Right;
        case HorizontalAlign::Center: break;
    }
    return TextAlign::Center;
}

void UiText::LayoutIn(const Font& f, const PixelRect& screenRect, float scale, std::vector<GlyphQuad>& out) const {
    const float px = fontSize * scale;
    if (text.empty() || px <= 0) return;
    Vec2 origin{screenRect.Center()};  // an out-of-range alignment value centres
    switch (horizontalAlign) {
        case HorizontalAlign::Left: origin.x = screenRect.min.x; break;
        case HorizontalAlign::Right: origin.x = screenRect.max.x; break;
        case HorizontalAlign::Center: origin.x = screenRect.Center().x; break;
    }
    // The font lays a block out downwards from y = 0, the top of its first line.
    const float blockHeight = f.Measure(text).y * px;
    switch (verticalAlign) {
        case VerticalAlign::Top: origin.y = screenRect.max.y; break;
        // The block hangs down from the origin, so the origin is raised by its height: with min.y
        // at 100 and a block 60 px high it is 160, and the text ends at 100.
        case VerticalAlign::Bottom: origin.y = screenRect.min.y + blockHeight; break;
        case VerticalAlign::Middle: origin.y = screenRect.Center().y + blockHeight / 2; break;
    }
    // Quads already in out belong to the caller; only those appended from here on are scaled and
    // moved.
    const size_t first = out.size();
    f.Layout(text, LineAlign(), out);
    for (size_t i = first; i < out.size(); ++i) {
        out[i].min = origin + out[i].min * px;
        out[i].max = origin + out[i].max * px;
    }
}

UiRect* UiText::Rect() const { return Owner().GetComponent<UiRect>(); }

const std::shared_ptr<const Font>& UiText::LoadedFont() const {
    // Both names start empty, so it is the pointer test that makes the first call load the default
    // font.
    if (loaded_ && loadedName_ == font) return loaded_;
    loadedName_ = font;
    static Log quiet;  // outside a scene (templates) nobody reads the message
    loaded_ = Font::ForAsset(font, HasScene() ? GetLog() : quiet);
    return loaded_;
}

}  // namespace lootline
