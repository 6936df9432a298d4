/*
 * Publishes the image's authored fields and finds the rectangle on the same object. Creating an
 * image also asks for the scene's UiSystem, so pointer routing does not wait for a canvas.
 */
#include "engine/ui/UiImage.h"

#include "engine/scene/Scene.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

namespace lootline {

void UiImage::Describe(TypeBuilder<UiImage>& t) {
    t.Field("color", &UiImage::color);
    t.Field("texture", &UiImage::texture);
    t.Field("acceptsPointer", &UiImage::acceptsPointer);
    t.Method("SetAcceptsPointer", &UiImage::SetAcceptsPointer);
}

UiRect* UiImage::Rect() const { return Owner().GetComponent<UiRect>(); }

void UiImage::OnCreate() { GetScene().Service<UiSystem>(); }

}  // namespace lootline
