/*
 * Turns its object a little each frame in step with the frame's length, and logs the heading each
 * time enough time has added up.
 */
#include "app/Demo.h"

#include <cstdio>

namespace lootline {

void DemoSpinner::Describe(TypeBuilder<DemoSpinner>& t) {
    t.Field("degreesPerSecond", &DemoSpinner::degreesPerSecond).Unit("degrees/s");
    t.Field("logEvery", &DemoSpinner::logEvery).AtLeast(0).Unit("s");
}

void DemoSpinner::OnUpdate() {
    Xform().Rotate(kUp, degreesPerSecond * DeltaTime());
    if (logEvery <= 0) return;
    sinceLog_ += DeltaTime();
    // The small margin counts a sum of float steps that lands just short of logEvery as reached.
    if (sinceLog_ + 1e-6f >= logEvery) {
        sinceLog_ = 0;
        char text[128];
        std::snprintf(text, sizeof text, "%s turned to %.0f degrees", OwnerName().c_str(), Xform().Euler().y);
        GetLog().Info(text);
    }
}

}  // namespace lootline
