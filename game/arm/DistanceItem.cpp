#include "game/arm/DistanceItem.h"

namespace lootline {

void DistanceItem::Describe(TypeBuilder<DistanceItem>& t) {
    t.Field("distance", &DistanceItem::distance).Unit("units");
    t.Field("position", &DistanceItem::position);
    t.Field("direction", &DistanceItem::direction);
}

}  // namespace lootline
