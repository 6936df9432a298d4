// Registers the animation types: the Animator component and the clip and controller assets.
// Call once at start-up, with the other modules' Register functions.
#pragma once

namespace lootline {

void RegisterAnimTypes();

}  // namespace lootline
