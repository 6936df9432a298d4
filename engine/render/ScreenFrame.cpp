/*
 * Groups consecutive screen quads into draw batches without reordering them.
 */
#include "engine/render/ScreenFrame.h"

namespace lootline {

ScreenBatch& ScreenFrame::BatchFor(const std::string& texture, const std::shared_ptr<const Font>& font) {
    if (count > 0) {
        ScreenBatch& last = batches[count - 1];
        // With a font set the texture path plays no part in the match.
        if (last.font == font && (font || last.texture == texture)) return last;
    }
    if (batches.size() <= count) batches.emplace_back();
    ScreenBatch& b = batches[count++];
    b.quads.clear();
    b.texture = texture;
    b.font = font;
    return b;
}

}  // namespace lootline
