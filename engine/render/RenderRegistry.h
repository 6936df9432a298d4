// The pieces a render frame gathers (mesh and line renderers, 3D texts, cameras, lights), listed
// as they become active and enabled and dropped as they stop, so that building a frame reads short
// lists instead of searching the whole scene every frame.
//
// Order: the order in which the pieces last became active and enabled (creation order for a
// scene as loaded). Frames sort their draws afterwards, so the order only settles exact ties.
#pragma once

#include <algorithm>
#include <vector>

#include "engine/scene/Scene.h"

namespace lootline {

class Camera;
class DirectionalLight;
class LineRenderer;
class MeshRenderer;
class Text3D;

class RenderRegistry : public SceneSystem {
public:
    RenderRegistry() = default;  // an empty one
    explicit RenderRegistry(Scene&) {}

    // The scene's registry, or none when nothing was ever listed in it.
    static const RenderRegistry* Of(const Scene& scene) { return scene.FindService<RenderRegistry>(); }
    // For the pieces' OnEnable / OnDisable.
    template <class T>
    static void Enter(T& piece) {
        if (piece.HasScene()) piece.GetScene().template Service<RenderRegistry>().ListOf(static_cast<T*>(nullptr)).push_back(&piece);
    }
    template <class T>
    static void Leave(T& piece) {
        if (!piece.HasScene()) return;
        RenderRegistry* r = piece.GetScene().template FindService<RenderRegistry>();
        if (!r) return;
        auto& list = r->ListOf(static_cast<T*>(nullptr));
        auto it = std::find(list.begin(), list.end(), &piece);
        if (it != list.end()) list.erase(it);
    }

    const std::vector<MeshRenderer*>& MeshRenderers() const { return meshes_; }
    const std::vector<LineRenderer*>& LineRenderers() const { return lines_; }
    const std::vector<Text3D*>& Texts() const { return texts_; }
    const std::vector<Camera*>& Cameras() const { return cameras_; }
    const std::vector<DirectionalLight*>& Lights() const { return lights_; }

private:
    std::vector<MeshRenderer*>& ListOf(MeshRenderer*) { return meshes_; }
    std::vector<LineRenderer*>& ListOf(LineRenderer*) { return lines_; }
    std::vector<Text3D*>& ListOf(Text3D*) { return texts_; }
    std::vector<Camera*>& ListOf(Camera*) { return cameras_; }
    std::vector<DirectionalLight*>& ListOf(DirectionalLight*) { return lights_; }

    std::vector<MeshRenderer*> meshes_;
    std::vector<LineRenderer*> lines_;
    std::vector<Text3D*> texts_;
    std::vector<Camera*> cameras_;
    std::vector<DirectionalLight*> lights_;
};

}  // namespace lootline
