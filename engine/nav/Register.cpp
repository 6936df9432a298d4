/*
 * Enters the navigation components in the shared registry, surface first, then agent.
 */
#include "engine/nav/Register.h"

#include "engine/nav/NavAgent.h"
#include "engine/nav/NavSurface.h"

namespace lootline {

void RegisterNavTypes() {
    Registry::Get().Add<NavSurface>();
    Registry::Get().Add<NavAgent>();
}

}  // namespace lootline
