/*
 * Makes the Animator component known to the type registry and ties clip and controller assets to
 * the loaders that AssetDatabase looks up by type.
 */
#include "engine/anim/Register.h"

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/assets/Assets.h"

namespace lootline {

void RegisterAnimTypes() {
    Registry::Get().Add<Animator>();
    AssetDatabase::RegisterLoader<AnimationClip>(&LoadAnimationClipAsset);
    AssetDatabase::RegisterLoader<AnimatorController>(&LoadAnimatorControllerAsset);
}

}  // namespace lootline
