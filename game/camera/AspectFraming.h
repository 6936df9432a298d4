// Widens the camera on the same object for screens narrower than the ones the scene was framed
// for: its vertical field of view grows so that the view is never narrower than
// `minHorizontalFieldOfView`, so the corridor's walls (and a hand running along one) stay on a tall
// phone as on the desktop's window. Screens at least that wide keep the authored field of view
// (the desktop's 9:16 window draws as it did). Follows the screen's size every frame: a phone
// turned or a page resized is framed again.
#pragma once

#include "engine/scene/Component.h"

namespace lootline {

class AspectFraming : public Component {
    LOOTLINE_TYPE(AspectFraming)

public:
    float minHorizontalFieldOfView = 29;  // degrees

    void OnStart() override;
    void OnUpdate() override;

    // The vertical field of view (degrees) for a screen of `aspect` (width / height): the authored
    // one, or wider where that would show less than `minHorizontal` across.
    static float FieldOfViewFor(float authoredVertical, float minHorizontal, float aspect);

private:
    void Frame();
    float authored_ = 0;  // the camera's own field of view, read on the first frame
};

}  // namespace lootline
