// The UI layer of a scene: pointer routing, hit testing, what to draw, and element look-up for
// input scripts.
//
// Pointer routing (at FramePoint::BeforeUpdates, before any per-frame step): a press goes to the
// topmost element under the pointer whose image accepts pointer events, as OnPress on every
// active, enabled component of that element's object; the matching release goes to the same
// object as OnRelease, wherever the pointer is then and whether or not the image still accepts
// pointer events (a destroyed or deactivated object gets nothing). After the release, the nearest
// button at or above the pressed object is clicked if the release lands on an element whose
// nearest button is the same one.
//
// Order: canvases by ascending `order` (then hierarchy order), then within a canvas hierarchy
// order, parents before children and earlier siblings before later ones; an object's image comes
// before its text. Later means drawn on top and hit first. Only objects with a UI rectangle (and
// a canvas's own object) are elements; inactive objects and everything below them are skipped.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"

namespace lootline {

class UiImage;
class UiText;

// One thing to draw. The pointers are valid until the scene runs again.
struct UiDrawItem {
    PixelRect rect;                  // screen pixels from the bottom-left
    float scale = 1;                 // canvas px -> screen px; text sizes are in canvas px
    const UiImage* image = nullptr;  // exactly one of image and text is set
    const UiText* text = nullptr;
};

class UiSystem : public SceneSystem {
public:
    explicit UiSystem(Scene& scene) : scene_(scene) {}
    void Step(FramePoint point) override;

    // The topmost element accepting pointer events under a point in screen pixels, or null.
    SceneObject* HitTest(Vec2 screenPoint) const;
    // The object that got the press under way, or null.
    SceneObject* Pressed() const { return pressed_.Get(); }

    // The canvases that are active and enabled, listed by their OnEnable / OnDisable so that a
    // frame never searches the scene for them. In the order they last became enabled.
    const std::vector<Canvas*>& Canvases() const { return canvases_; }
    static void Enter(Canvas& canvas);
    static void Leave(Canvas& canvas);

private:
    void Press(Vec2 at);
    void Release(Vec2 at);

    Scene& scene_;
    Ref<SceneObject> pressed_;
    std::vector<Canvas*> canvases_;
};

// Visits every element in drawing order with its rectangle in screen pixels and its canvas scale.
void ForEachUiElement(const Scene& scene, const std::function<void(SceneObject&, const PixelRect&, float)>& visit);

// Everything the UI draws, back to front (see the order above). Disabled images and texts are left
// out; transparent ones are not.
void CollectUiDrawList(const Scene& scene, std::vector<UiDrawItem>& out);

// The centre, in screen pixels from the bottom-left, of the UI rectangle of the first active
// object of this name (hierarchy order) laid out on a canvas: where an input script presses to
// "click" it. False when there is none.
bool FindUiElementCenter(const Scene& scene, const std::string& objectName, Vec2& centre);

}  // namespace lootline
