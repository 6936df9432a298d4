/*
 * Fills the process-wide type registry that scenes and data files rely on when they name a type.
 * One function adds the game's own types, group by group, along with two data loaders, a start-up
 * hook and the trace events. The other wraps it with the engine's registrations and guards the
 * whole sequence with a flag, so it can be called from several entry points. Nothing is loaded or
 * created for a scene here, so both belong before the first scene load.
 */
#include "game/Register.h"

#include "engine/anim/Register.h"
#include "engine/assets/Assets.h"
#include "engine/audio/Register.h"
#include "engine/glue/Register.h"
#include "engine/nav/Register.h"
#include "engine/physics/Register.h"
#include "engine/platform/Application.h"
#include "engine/render/Register.h"
#include "engine/scene/Reflect.h"
#include "engine/ui/Register.h"
#include "game/arm/HandController.h"
#include "game/arm/PathManager.h"
#include "game/arm/ShoulderController.h"
#include "game/camera/AspectFraming.h"
#include "game/camera/CameraController.h"
#include "game/camera/RenderTextureResizer.h"
#include "game/feedback/HandBump.h"
#include "game/feedback/Haptics.h"
#include "game/feedback/OfficerSigns.h"
#include "game/flow/GameSettings.h"
#include "game/flow/LevelData.h"
#include "game/flow/LevelLength.h"
#include "game/generate/DifficultyCurve.h"
#include "game/flow/MainUI.h"
#include "game/flow/Manager.h"
#include "game/input/InputController.h"
#include "game/input/ThiefController.h"
#include "game/look/LevelViewItem.h"
#include "game/look/LevelViewSettings.h"
#include "game/loot/ArrowController.h"
#include "game/loot/BumpEffect.h"
#include "game/loot/HandJewelPlace.h"
#include "game/loot/JewelController.h"
#include "game/loot/JewelData.h"
#include "game/loot/JewelInSafePlace.h"
#include "game/loot/JewelManager.h"
#include "game/loot/SafeController.h"
#include "game/modes/ModeChoice.h"
#include "game/modes/PlayModes.h"
#include "game/playfield/BorderPointController.h"
#include "game/playfield/ObstructionController.h"
#include "game/playfield/ObstructionGenerator.h"
#include "game/playfield/WallController.h"
#include "game/police/PoliceController.h"
#include "game/police/PoliceRangeView.h"
#include "game/publisher/KTManager.h"
#include "game/publisher/KTSDKEventHandler.h"
#include "game/round/TraceEvents.h"
#include "game/screens/GestureHint.h"
#include "game/screens/Screens.h"
#include "game/screens/Settings.h"
#include "game/sound/SoundCues.h"

namespace lootline {

// Has no guard of its own: each call runs the whole list again. A program that uses
// RegisterEngineAndGameTypes should not call this one as well.
void RegisterGameTypes() {
    Registry& r = Registry::Get();
    // flow
    r.Add<Manager>();
    r.Add<LevelData>();
    r.Add<LevelDataItem>();
    r.Add<LevelLength>();
    r.Add<MainUI>();
    // modes
    r.Add<PlayModes>();
    r.Add<ModeChoice>();
    // screens
    r.Add<SteeringHint>();
    r.Add<LootCounter>();
    r.Add<FinishSummary>();
    r.Add<FinishSkip>();
    r.Add<RoundControls>();
    r.Add<SettingsScreen>();
    r.Add<GestureHint>();
    // Adding a type and giving it a loader are separate steps: LevelData gets its Add above and
    // its loader here, and DifficultyCurve follows the same pattern below.
    LevelData::RegisterLoader();
    r.Add<DifficultyCurve>();
    r.Add<DifficultyStep>();
    r.Add<LevelLook>();
    DifficultyCurve::RegisterLoader();
    // Only the function's address is handed over; the settings are not applied during
    // registration.
    Application::AddBeforeSceneLoad(&GameSettings::OnBeforeSceneLoadRuntimeMethod);
    // look
    r.Add<LevelViewSettings>();
    r.Add<LevelViewItem>();
    // publisher
    r.Add<Orvex::KTManager>();
    r.Add<KTSDKEventHandler>();
    // input
    r.Add<InputController>();
    r.Add<ThiefController>();
    // arm
    r.Add<HandController>();
    r.Add<PathManager>();
    // A plain record with no Component base, yet it is added through the same call as the
    // components.
    r.Add<DistanceItem>();
    r.Add<ShoulderController>();
    // playfield
    r.Add<BorderPointController>();
    r.Add<ObstructionGenerator>();
    r.Add<ObstructionController>();
    r.Add<WallController>();
    // police
    r.Add<PoliceController>();
    r.Add<PoliceRangeView>();
    // loot
    r.Add<JewelData>();
    r.Add<JewelDataItem>();
    r.Add<JewelController>();
    r.Add<SafeController>();
    r.Add<JewelInSafePlace>();
    r.Add<JewelItem>();
    r.Add<BumpEffect>();
    r.Add<JewelManager>();
    r.Add<HandJewelPlace>();
    r.Add<ArrowController>();
    // camera
    r.Add<CameraController>();
    r.Add<AspectFraming>();
    r.Add<RenderTextureResizer>();
    // sound
    r.Add<SoundCues>();
    r.Add<SoundCue>();
    // feedback
    r.Add<HandBump>();
    r.Add<OfficerSigns>();
    r.Add<Haptics>();
    r.Add<HapticPulse>();
    // An event table, not a type, so it goes through its own function instead of the registry.
    RegisterTraceEvents(events::kGameTraceEvents);
}

void RegisterEngineAndGameTypes() {
    static bool done = false;
    if (done) return;
    // Set before the work starts, so a nested call made during registration returns at once
    // instead of recursing.
    done = true;
    RegisterAssetTypes();
    RegisterPhysicsTypes();
    RegisterNavTypes();
    RegisterAnimTypes();
    RegisterAudioTypes();
    RegisterRenderTypes();
    RegisterUiTypes();
    RegisterGameTypes();
    // Runs last, once the types of the services it links have been registered.
    RegisterEngineGlue();
}

}  // namespace lootline
