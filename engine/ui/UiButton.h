// Button: invokes its authored event `onClick` when clicked, that is when a press on its object
// is released over the same object (nothing else on top of it under the pointer). The button's
// object needs a UI rectangle and an image that accepts pointer events: the image is what the
// pointer hits (a transparent one will do).
#pragma once

#include "engine/core/TraceEvent.h"
#include "engine/scene/Component.h"
#include "engine/ui/AuthoredEvent.h"

namespace lootline {

namespace events {
inline constexpr TraceEvent click{"click"};  // a button clicked: "object", its object's name
}

class UiButton : public Component {
    LOOTLINE_TYPE(UiButton)
public:
    AuthoredEvent onClick;
    bool interactable = true;  // off: clicks are ignored (the image still catches the pointer)

    // Invokes onClick when interactable (the UI layer calls it on a click; scripts may too),
    // after writing {"event": "click", "object": <its object's name>} to the trace.
    void Click();
    void SetInteractable(bool on) { interactable = on; }
};

}  // namespace lootline
