/*
 * Describes the sample's fields for reflection, bounding distance and position by kMaxPosition and
 * leaving direction without a range.
 */
#include "game/arm/DistanceItem.h"

namespace lootline {

void DistanceItem::Describe(TypeBuilder<DistanceItem>& t) {
    t.Field("distance", &DistanceItem::distance).Within(kMaxPosition).Unit("units");
    t.Field("position", &DistanceItem::position).Within(kMaxPosition);
    t.Field("direction", &DistanceItem::direction);
}

}  // namespace lootline
