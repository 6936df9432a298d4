#include "engine/ui/UiRect.h"

#include "engine/scene/Scene.h"
#include "engine/ui/UiSystem.h"

namespace lootline {

void UiRect::Describe(TypeBuilder<UiRect>& t) {
    t.Field("anchorMin", &UiRect::anchorMin);
    t.Field("anchorMax", &UiRect::anchorMax);
    t.Field("pivot", &UiRect::pivot);
    t.Field("position", &UiRect::position).Within(kMaxPosition).Unit("canvas px");
    t.Field("size", &UiRect::size).Within(kMaxPosition).Unit("canvas px");
}

PixelRect UiRect::Place(const PixelRect& parent) const {
    const Vec2 span = parent.Size();
    const Vec2 boxMin = parent.min + anchorMin * span;
    const Vec2 boxMax = parent.min + anchorMax * span;
    // A margin wider than the parent leaves nothing, not a rectangle turned inside out.
    const Vec2 own = glm::max((boxMax - boxMin) + size, Vec2(0));
    const Vec2 pivotAt = boxMin + (boxMax - boxMin) * pivot + position;
    const Vec2 min = pivotAt - own * pivot;
    return {min, min + own};
}

namespace {

// The rectangle an object's children are placed in: the canvas, the object's own rectangle, or
// (for a plain group) its parent's. False when there is no canvas above. Walks up to the canvas
// and back down without recursion: a UI tree may nest thousands of levels.
bool InnerRect(const SceneObject& o, PixelRect& rect, const Canvas*& canvas) {
    std::vector<const SceneObject*> path;  // from `o` up to, not including, the canvas's object
    const SceneObject* at = &o;
    while (!(canvas = at->GetComponent<Canvas>())) {
        path.push_back(at);
        const Transform* parent = at->Xform().Parent();
        if (!parent) return false;
        at = &parent->Owner();
    }
    rect = {Vec2(0), canvas->Size()};
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        if (const UiRect* r = (*it)->GetComponent<UiRect>()) rect = r->Place(rect);
    }
    return true;
}

}  // namespace

bool UiRect::Layout(PixelRect& rect, float& scale) const {
    const Canvas* canvas = nullptr;
    if (!InnerRect(Owner(), rect, canvas)) return false;
    // The rectangle of a canvas's own object is the canvas itself.
    scale = canvas->Scale();
    return true;
}

const Canvas* UiRect::FindCanvas() const {
    PixelRect rect;
    const Canvas* canvas = nullptr;
    return InnerRect(Owner(), rect, canvas) ? canvas : nullptr;
}

PixelRect UiRect::CanvasRect() const {
    PixelRect rect;
    float scale = 0;
    return Layout(rect, scale) ? rect : PixelRect{};
}

PixelRect UiRect::ScreenRect() const {
    PixelRect rect;
    float scale = 0;
    return Layout(rect, scale) ? rect.Scaled(scale) : PixelRect{};
}

Vec2 UiRect::ScreenPosition() const {
    const PixelRect r = ScreenRect();
    return r.min + r.Size() * pivot;
}

void UiRect::OnCreate() { GetScene().Service<UiSystem>(); }

}  // namespace lootline
