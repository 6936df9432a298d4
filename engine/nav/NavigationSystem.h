// The scene's navigation service: bakes new surfaces, then moves every agent once a frame at
// FramePoint::AfterUpdates (see NavAgent.h for what an agent does then). Surfaces and agents join
// and leave it themselves.
#pragma once

#include <vector>

#include "engine/scene/Scene.h"

namespace lootline {

class NavAgent;
class NavSurface;

class NavigationSystem : public SceneSystem {
public:
    explicit NavigationSystem(Scene& scene) : scene_(scene) {}
    void Step(FramePoint point) override;

    void AddSurface(NavSurface& s);
    // Agents on it let go of it (they stand where they are).
    void RemoveSurface(NavSurface& s);
    // Before a surface bakes again: its agents let go of the old mesh.
    void ReleaseAgentsOf(NavSurface& s);
    void AddAgent(NavAgent& a);
    void RemoveAgent(NavAgent& a);

    const std::vector<NavSurface*>& Surfaces() const { return surfaces_; }
    size_t AgentCount() const { return agents_.size(); }

    // One frame of navigation with `dt` seconds (the Step at AfterUpdates calls it).
    void Advance(float dt);

private:
    void Sync(NavAgent& a);
    void Bind(NavAgent& a);
    void Release(NavAgent& a);
    void Warn(NavAgent& a, int reason, const std::string& text);

    Scene& scene_;
    std::vector<NavSurface*> surfaces_;
    std::vector<NavAgent*> agents_;
};

}  // namespace lootline
