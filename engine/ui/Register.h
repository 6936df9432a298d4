// Registers the UI's component types (Canvas, UiRect, UiImage, UiText, UiButton) for loading by name.
#pragma once

namespace lootline {

void RegisterUiTypes();

}  // namespace lootline
