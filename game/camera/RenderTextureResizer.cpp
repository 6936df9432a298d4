/*
 * Copies the screen's current width and height from the scene's input state onto the texture that
 * the Camera beside this component draws into.
 */
#include "game/camera/RenderTextureResizer.h"

#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"

namespace lootline {

void RenderTextureResizer::Describe(TypeBuilder<RenderTextureResizer>&) {}

void RenderTextureResizer::OnStart() {
    const Camera* camera = Owner().GetComponent<Camera>();
    if (!camera || !camera->TargetTexture()) return;
    const InputState& screen = GetScene().Input();
    camera->TargetTexture()->SetSize(screen.ScreenWidth(), screen.ScreenHeight());
}

}  // namespace lootline
