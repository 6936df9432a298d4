// What is drawn over the cameras' pictures in one frame (the UI layer), as plain data: runs of
// screen-space quads, each run from one texture or one font's atlas, in drawing order. The UI
// builds it (engine/ui/UiFrame.h) the way FrameBuilder.h builds a camera's RenderFrame; the GL
// renderer draws it without knowing where it came from.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Font.h"

namespace lootline {

// A quad in pixels from the bottom-left of the screen.
struct ScreenQuad {
    Vec2 min{0}, max{0};
    Vec2 uvMin{0, 1}, uvMax{1, 0};  // v runs down the image
    Color color;
};

// Quads drawn with one texture: an image by asset path (empty for plain colour), or, when `font`
// is set, that font's atlas.
struct ScreenBatch {
    std::vector<ScreenQuad> quads;
    std::string texture;
    std::shared_ptr<const Font> font;
};

struct ScreenFrame {
    // Batches [0, count) are this frame's; those after it keep their memory for later frames.
    std::vector<ScreenBatch> batches;
    size_t count = 0;

    void Clear() { count = 0; }
    // The batch for the next quads: the last one when it has the same texture (or font), so that
    // neighbours share a draw call; else a fresh one. Order is kept.
    ScreenBatch& BatchFor(const std::string& texture, const std::shared_ptr<const Font>& font);
};

}  // namespace lootline
