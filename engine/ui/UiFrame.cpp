/*
 * Turns the scene's UI draw list into textured screen quads, one per image and one per glyph.
 * Items are handled in list order, which is back to front.
 */
#include "engine/ui/UiFrame.h"

#include "engine/ui/UiImage.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiText.h"

namespace lootline {

void BuildUiFrame(const Scene& scene, ScreenFrame& frame) {
    frame.Clear();
    std::vector<UiDrawItem> items;
    CollectUiDrawList(scene, items);
    std::vector<GlyphQuad> glyphs;
    for (const UiDrawItem& item : items) {
        if (item.image != nullptr) {
            // The bottom-left corner gets v = 1 and the top-right v = 0, because screen y runs up
            // while v runs down the picture; glyphs swap v likewise.
            frame.BatchFor(item.image->texture, nullptr)
                .quads.push_back({item.rect.min, item.rect.max, {0, 1}, {1, 0}, item.image->color});
        } else if (item.text != nullptr && !item.text->text.empty()) {
            const std::shared_ptr<const Font>& font = item.text->LoadedFont();
            glyphs.clear();
            item.text->LayoutIn(*font, item.rect, item.scale, glyphs);
            ScreenBatch& b = frame.BatchFor({}, font);
            for (const GlyphQuad& g : glyphs) {
                b.quads.push_back({g.min, g.max, {g.uvMin.x, g.uvMax.y}, {g.uvMax.x, g.uvMin.y}, item.text->color});
            }
        }
    }
}

}  // namespace lootline
