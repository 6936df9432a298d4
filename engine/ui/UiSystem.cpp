/*
 * Walks the canvases of a scene to list what is drawn and to send the pointer to its elements.
 * ForEachUiElement fixes one order, back to front, and both CollectUiDrawList and HitTest rely on
 * it, so the pointer meets what is drawn on top. Canvases join and leave the list through Enter
 * and Leave. Step turns the frame's input into Press and Release, which share pressed_ to pair a
 * release with the object that took the press and to decide whether a button was clicked.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>

#include "engine/ui/UiButton.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"

namespace lootline {

namespace {

using Visit = std::function<void(SceneObject&, const PixelRect&, float)>;

// Depth first, children in order, without recursion: a UI tree may nest thousands of levels.
void WalkBelow(SceneObject& root, const PixelRect& canvasRect, float scale, const Visit& visit) {
    struct Pending {
        SceneObject* object;
        PixelRect outer;  // the rectangle it is placed in
    };
    std::vector<Pending> todo;
    auto pushChildren = [&todo](const SceneObject& o, const PixelRect& inner) {
        const std::vector<Transform*>& children = o.Xform().Children();
        // Pushed in reverse because the stack pops from the back: children A, B, C go in as C, B,
        // A, and A is visited first.
        for (auto it = children.rbegin(); it != children.rend(); ++it) todo.push_back({&(*it)->Owner(), inner});
    };
    pushChildren(root, canvasRect);
    while (!todo.empty()) {
        const Pending p = todo.back();
        todo.pop_back();
        SceneObject& c = *p.object;
        // A nested canvas is a root of its own.
        if (!c.ActiveInHierarchy() || c.GetComponent<Canvas>()) continue;
        const UiRect* rect = c.GetComponent<UiRect>();
        // An object without a UiRect passes the outer rectangle on to its children unchanged and
        // is not visited itself.
        const PixelRect inner = rect ? rect->Place(p.outer) : p.outer;
        if (rect) visit(c, inner.Scaled(scale), scale);
        pushChildren(c, inner);
    }
}

const UiImage* PointerImage(const SceneObject& o) {
    for (const UiImage* image : o.GetComponents<UiImage>())
        if (image->ActiveAndEnabled() && image->acceptsPointer) return image;
    return nullptr;
}

// Searches the object and then its ancestors, skipping buttons that are not active and enabled, so
// a press on an image inside a button finds that button. A null object gives null.
UiButton* NearestButton(const SceneObject* o) {
    for (const Transform* t = o ? &o->Xform() : nullptr; t; t = t->Parent())
        for (UiButton* b : t->Owner().GetComponents<UiButton>())
            if (b->ActiveAndEnabled()) return b;
    return nullptr;
}

void Deliver(SceneObject& o, bool press, const PointerEvent& e) {
    // Refs instead of raw pointers, because a handler may destroy components that are still to be
    // called.
    std::vector<Ref<Component>> targets;
    for (Component* c : o.GetComponents<Component>()) targets.emplace_back(c);
    for (const Ref<Component>& r : targets) {
        Component* c = r.Get();
        if (!c || !c->ActiveAndEnabled()) continue;
        if (press) {
            c->OnPress(e);
        } else {
            c->OnRelease(e);
        }
    }
}

// Where an object stands in hierarchy order: its root's place among the roots, then its sibling
// index at each level down.
std::vector<size_t> HierarchyPlace(const Scene& scene, const SceneObject& o) {
    std::vector<size_t> place;
    const Transform* t = &o.Xform();
    // Indices are gathered from the object upwards and reversed below. The third child of the
    // second root gives {1, 2}, which sorts after {1}, so a parent comes before its children.
    for (; t->Parent(); t = t->Parent()) place.push_back(static_cast<size_t>(t->SiblingIndex()));
    const std::vector<SceneObject*>& roots = scene.Roots();
    place.push_back(static_cast<size_t>(std::find(roots.begin(), roots.end(), &t->Owner()) - roots.begin()));
    std::reverse(place.begin(), place.end());
    return place;
}

}  // namespace

void UiSystem::Enter(Canvas& canvas) {
    if (canvas.HasScene()) canvas.GetScene().Service<UiSystem>().canvases_.push_back(&canvas);
}

void UiSystem::Leave(Canvas& canvas) {
    if (!canvas.HasScene()) return;
    // FindService rather than Service, so that leaving does not create the system just to remove
    // nothing from it.
    UiSystem* ui = canvas.GetScene().FindService<UiSystem>();
    if (!ui) return;
    auto it = std::find(ui->canvases_.begin(), ui->canvases_.end(), &canvas);
    if (it != ui->canvases_.end()) ui->canvases_.erase(it);
}

void ForEachUiElement(const Scene& scene, const Visit& visit) {
    const UiSystem* ui = scene.FindService<UiSystem>();
    if (!ui || ui->Canvases().empty()) return;
    std::vector<Canvas*> canvases = ui->Canvases();
    if (canvases.size() > 1) {
        // By order, then hierarchy order (the list itself is in enabling order).
        std::vector<std::pair<std::vector<size_t>, Canvas*>> keyed;
        for (Canvas* c : canvases) keyed.emplace_back(HierarchyPlace(scene, c->Owner()), c);
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            if (a.second->order != b.second->order) return a.second->order < b.second->order;
            return a.first < b.first;
        });
        for (size_t i = 0; i < keyed.size(); ++i) canvases[i] = keyed[i].second;
    }
    for (Canvas* canvas : canvases) {
        if (!canvas->ActiveAndEnabled()) continue;
        const float scale = canvas->Scale();
        const PixelRect whole{Vec2(0), canvas->Size()};
        SceneObject& root = canvas->Owner();
        visit(root, whole.Scaled(scale), scale);
        WalkBelow(root, whole, scale, visit);
    }
}

void CollectUiDrawList(const Scene& scene, std::vector<UiDrawItem>& out) {
    ForEachUiElement(scene, [&out](SceneObject& o, const PixelRect& rect, float scale) {
        for (const UiImage* image : o.GetComponents<UiImage>())
            if (image->ActiveAndEnabled()) out.push_back({rect, scale, image, nullptr});
        for (const UiText* text : o.GetComponents<UiText>())
            if (text->ActiveAndEnabled()) out.push_back({rect, scale, nullptr, text});
    });
}

bool FindUiElementCenter(const Scene& scene, const std::string& objectName, Vec2& centre) {
    for (const UiRect* rect : scene.FindAll<UiRect>()) {
        if (rect->OwnerName() != objectName || !rect->FindCanvas()) continue;
        centre = rect->ScreenCenter();
        return true;
    }
    return false;
}

SceneObject* UiSystem::HitTest(Vec2 screenPoint) const {
    SceneObject* top = nullptr;
    // Elements come back to front, so the last match is the topmost.
    ForEachUiElement(scene_, [&top, screenPoint](SceneObject& o, const PixelRect& rect, float) {
        if (rect.Contains(screenPoint) && PointerImage(o)) top = &o;
    });
    return top;
}

void UiSystem::Step(FramePoint point) {
    if (point != FramePoint::BeforeUpdates) return;
    const InputState& in = scene_.Input();
    const Vec2 at = in.PointerPosition();
    // A press lands where it went down, also when the pointer moved on within the frame.
    const Vec2 down = in.PressPosition();
    // Still held after both a press and a release means the latest press came after the release.
    // Without the hold it was a tap within the frame, and the press goes first below.
    if (in.PointerPressed() && in.PointerReleased() && in.PointerHeld()) {
        // Lifted and touched again within one frame: the old press ends first.
        Release(at);
        Press(down);
        return;
    }
    if (in.PointerPressed()) Press(down);
    if (in.PointerReleased()) Release(at);
}

void UiSystem::Press(Vec2 at) {
    SceneObject* target = HitTest(at);
    // Stored even when nothing was hit: the empty Ref replaces any earlier target, so the matching
    // release does nothing.
    pressed_ = Ref<SceneObject>(target);
    if (target) Deliver(*target, true, PointerEvent{at});
}

void UiSystem::Release(Vec2 at) {
    // Taken and cleared before any handler runs, so one press gets at most one release.
    const Ref<SceneObject> target = pressed_;
    pressed_.Reset();
    if (!target) return;
    Deliver(*target, false, PointerEvent{at});
    // An OnRelease handler may have destroyed the target.
    if (!target) return;
    const Ref<UiButton> button(NearestButton(target.Get()));
    // Buttons are compared, not objects, so pressing one child of a button and releasing over
    // another still clicks. The hit test runs after the release handlers and sees what they
    // changed.
    if (button && NearestButton(HitTest(at)) == button.Get()) button->Click();
}

}  // namespace lootline
