// A small component for the demo scene shown before any level exists: it turns its object and
// writes a log line every second.
#pragma once

#include "engine/scene/Scene.h"

namespace lootline {

class DemoSpinner : public Component {
    LOOTLINE_TYPE(DemoSpinner)
public:
    float degreesPerSecond = 90;  // turn about the object's own up axis
    float logEvery = 1;           // seconds between log lines

    void OnUpdate() override;

private:
    float sinceLog_ = 0;
};

}  // namespace lootline
