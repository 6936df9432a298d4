// Image: a coloured, optionally textured rectangle, drawn in the rectangle of the UI rectangle on
// the same object. It is also what the pointer hits: an image that accepts pointer events makes
// its object a target of presses and releases (OnPress / OnRelease on every component of the
// object), and it hides what lies below it from the pointer. A fully transparent image still
// catches the pointer: that is how an invisible touch surface is made.
#pragma once

#include <string>

#include "engine/scene/Component.h"

namespace lootline {

class UiRect;

class UiImage : public Component {
    LOOTLINE_TYPE(UiImage)
public:
    Color color{1, 1, 1, 1};  // multiplies the texture; alpha blends
    // Asset path of a PNG, stretched over the rectangle; empty for a plain colour. The
    // renderer draws a texture that does not load as a magenta checker.
    std::string texture;
    bool acceptsPointer = true;  // off: the pointer passes through to what lies below

    void SetAcceptsPointer(bool accepts) { acceptsPointer = accepts; }
    bool AcceptsPointer() const { return acceptsPointer; }
    void SetColor(Color c) { color = c; }

    // The rectangle it fills (on the same object); null when there is none.
    UiRect* Rect() const;

    void OnCreate() override;
};

}  // namespace lootline
