// A small component for the demo scene shown before any level exists: it turns its object and,
// when asked, writes a log line now and then.
#pragma once

#include "engine/scene/Scene.h"

namespace lootline {

class DemoSpinner : public Component {
    LOOTLINE_TYPE(DemoSpinner)
public:
    float degreesPerSecond = 90;  // turn about the object's own up axis
    float logEvery = 0;           // seconds between log lines; 0: none

    void OnUpdate() override;

private:
    float sinceLog_ = 0;
};

}  // namespace lootline
