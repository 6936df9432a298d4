/*
 * Fills the registry that AuthoredEvent::CheckCall searches, so it must run before events naming
 * these kinds are read, and registers the click trace event.
 */
#include "engine/ui/Register.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"

namespace lootline {

void RegisterUiTypes() {
    Registry& r = Registry::Get();
    r.Add<Canvas>();
    r.Add<UiRect>();
    r.Add<UiImage>();
    r.Add<UiText>();
    r.Add<UiButton>();
    RegisterTraceEvents({events::click});
}

}  // namespace lootline
