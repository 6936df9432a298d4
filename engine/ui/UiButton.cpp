#include "engine/ui/UiButton.h"

#include "engine/scene/Scene.h"

namespace lootline {

void UiButton::Describe(TypeBuilder<UiButton>& t) {
    t.Field("onClick", &UiButton::onClick);
    t.Field("interactable", &UiButton::interactable);
    t.Method("Click", &UiButton::Click);
    t.Method("SetInteractable", &UiButton::SetInteractable);
}

void UiButton::Click() {
    if (!interactable) return;
    // Seen from outside (tests, the web page): which button a player's tap reached.
    if (HasScene()) GetScene().GetTrace().Write(events::click, Json{{"object", OwnerName()}});
    onClick.Invoke();
}

}  // namespace lootline
