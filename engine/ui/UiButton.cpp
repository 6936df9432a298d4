#include "engine/ui/UiButton.h"

namespace lootline {

void UiButton::Describe(TypeBuilder<UiButton>& t) {
    t.Field("onClick", &UiButton::onClick);
    t.Field("interactable", &UiButton::interactable);
    t.Method("Click", &UiButton::Click);
    t.Method("SetInteractable", &UiButton::SetInteractable);
}

void UiButton::Click() {
    if (interactable) onClick.Invoke();
}

}  // namespace lootline
