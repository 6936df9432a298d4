#include "game/flow/Manager.h"

#include <limits>
#include <string>

#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"
#include "game/arm/HandController.h"
#include "game/camera/CameraController.h"
#include "game/flow/LevelData.h"
#include "game/flow/MainUI.h"
#include "game/input/InputController.h"
#include "game/input/ThiefController.h"
#include "game/look/LevelViewSettings.h"
#include "game/loot/ArrowController.h"
#include "game/loot/HandJewelPlace.h"
#include "game/loot/JewelManager.h"
#include "game/loot/SafeController.h"
#include "game/playfield/BorderPointController.h"
#include "game/playfield/ObstructionController.h"
#include "game/playfield/ObstructionGenerator.h"
#include "game/playfield/WallController.h"
#include "game/publisher/KTManager.h"

namespace lootline {

namespace {
constexpr const char* kLevelIndexKey = "LevelIndex";
constexpr Vec3 kFallbackStartPoint{0, 3.5f, -12};
}  // namespace

void Manager::Describe(TypeBuilder<Manager>& t) {
    t.Field("obstructionGenerator", &Manager::obstructionGenerator);
    t.Field("hand", &Manager::hand);
    t.Field("thiefObject", &Manager::thiefObject);
    t.Field("wallPrefab", &Manager::wallPrefab);
    t.Field("place", &Manager::place);
    t.Field("mainCamera", &Manager::mainCamera);
    t.Field("currentMainUI", &Manager::currentMainUI);
    t.Field("leftBorderPoint", &Manager::leftBorderPoint);
    t.Field("rightBorderPoint", &Manager::rightBorderPoint);
    t.Field("pathObject", &Manager::pathObject);
    t.Field("safe", &Manager::safe);
    t.Field("inputController", &Manager::inputController);
    t.Field("handscuffsPrefab", &Manager::handscuffsPrefab);
    t.Field("arrowPrefab", &Manager::arrowPrefab);
    t.Field("path", &Manager::path);
    t.Field("levelData", &Manager::levelData);
    t.Field("levelCountViewer", &Manager::levelCountViewer);
    t.Field("currentLevelIndex", &Manager::currentLevelIndex).AtLeast(0);
    // The screens' controls.
    t.Method("StartRound", &Manager::StartRound);
    t.Method("RestartRound", &Manager::RestartRound);
    t.Method("NextRound", &Manager::NextRound);
}

void Manager::ResetStaticState() {
    leftBorder = -3;
    rightBorder = 3;
    needInitRightWall = false;
    needInitLeftWall = false;
    startRoundClicked = false;
}

// ---- life ----

void Manager::OnCreate() {
    if (instance) {
        GetScene().Destroy(&Owner());
        return;
    }
    instance = this;
}

void Manager::OnStart() {
    // A duplicate is gone at the end of this frame; it must not start a second game meanwhile.
    if (!Registered()) return;
    currentLevelIndex = ReadStoredLevelIndex();
    OnEndRound.Subscribe<&Manager::SaveNewLevelIndex>(this);
    SetCurrentPath();
    StartRound();
}

void Manager::OnUpdate() {
    if (!Registered()) return;
    // Nothing is saved on the way out: the index is stored at each win already.
    if (GetScene().Input().EscapeDown()) GetScene().App().Quit();
}

void Manager::OnDestroy() {
    if (!Registered()) return;
    OnEndRound.Unsubscribe<&Manager::SaveNewLevelIndex>(this);
    // Never subscribed (levels keep their authored walls), withdrawn all the same so that a build
    // that rebuilds the walls each round cleans up here.
    OnGameStart.Unsubscribe<&Manager::InitWalls>(this);
    instance.Reset();
}

// ---- trace ----

void Manager::TraceFlow(const char* event, const Json& fields) {
    if (HasScene()) GetScene().GetTrace().Write(event, fields);
}

void Manager::TracePhase(const char* name) {
    if (Manager* m = Instance()) m->TraceFlow(name);
}

// ---- accessors ----

HandController* Manager::Hand() {
    Manager* m = Instance();
    return m ? m->hand.Get() : nullptr;
}

Vec3 Manager::PlacePosition() {
    Manager* m = Instance();
    return m ? m->GetPositionPlaceInWorld() : Vec3(0);
}

Vec3 Manager::GetPositionPlaceInWorld() const {
    const Camera* cam = mainCamera.Get();
    const UiRect* rect = place.Get();
    if (!cam || !rect) return Vec3(0);
    const Vec2 screen = rect->ScreenPosition();
    return cam->ScreenToWorld(Vec3(screen.x, screen.y, 10));
}

CameraController* Manager::CameraControllerProperty() {
    if (!cameraController) {
        if (const Camera* cam = mainCamera.Get()) cameraController = cam->Owner().GetComponent<CameraController>();
    }
    return cameraController.Get();
}

Vec3 Manager::GetStartPointPosition() {
    Manager* m = Instance();
    const ThiefController* thief = m ? m->thiefObject.Get() : nullptr;
    return thief ? thief->Xform().Position() : kFallbackStartPoint;
}

Vec3 Manager::GetStartPointDirection() {
    Manager* m = Instance();
    const ThiefController* thief = m ? m->thiefObject.Get() : nullptr;
    return thief ? Normalized(thief->Xform().Forward()) : kForward;
}

SceneObject* Manager::GetCurrentPath() {
    Manager* m = Instance();
    return m ? m->pathObject.Get() : nullptr;
}

std::shared_ptr<Template> Manager::GetHandscuffsPrefab() {
    Manager* m = Instance();
    return m ? m->handscuffsPrefab : nullptr;
}

// ---- rounds ----

void Manager::StartRound() {
    if (startRoundClicked) return;
    Orvex::KTManager::OnGameStarted(currentLevelIndex);
    // 64-bit so that the largest index still shows its number.
    const std::string text = "Level: " + std::to_string(static_cast<int64_t>(currentLevelIndex) + 1);
    if (UiText* viewer = levelCountViewer.Get()) viewer->SetText(text);
    TraceFlow("levelText", Json{{"text", text}});
    startRoundClicked = true;
    GetLog().Info("StartRound");
    TraceFlow("GameStart");
    OnGameStart.Raise();
    // After every GameStart handler, the safe's own reset among them.
    if (SafeController* s = safe.Get()) s->CollectJewel();
}

void Manager::RestartRound() {
    JewelManager::ReturnInScene();
    StartRound();
}

void Manager::NextRound() {
    SetCurrentPath();
    StartRound();
}

// Neither checks that a round runs: called without one, each still reports, clears the flag and
// raises its event.
void Manager::GameOver() {
    Orvex::KTManager::OnGameFinished(false, 0);
    startRoundClicked = false;
    TracePhase("GameOver");
    OnGameOver.Raise();
}

void Manager::FinishRound() {
    Orvex::KTManager::OnGameFinished(true, 0);
    startRoundClicked = false;
    if (HandController* h = Hand()) {
        h->SetActionForOtherObject(false);
        h->Freeze(true);
    }
    TracePhase("EndRound");
    OnEndRound.Raise();
}

// ---- phase reports ----

void Manager::StartHide() {
    Manager* m = Instance();
    if (!m) return;
    m->TraceFlow("StartHide");
    if (MainUI* ui = m->currentMainUI.Get()) ui->StartHide();
}

void Manager::ThiefHandForward() {
    Manager* m = Instance();
    if (!m) return;
    m->TraceFlow("ThiefHandForward");
    if (ThiefController* thief = m->thiefObject.Get()) thief->HandToForward();
}

void Manager::CameraAnimStartComplete() {
    Manager* m = Instance();
    if (!m) return;
    m->TraceFlow("CameraAnimStartComplete");
    if (MainUI* ui = m->currentMainUI.Get()) ui->StartShow();
    if (InputController* input = m->inputController.Get()) input->EnableInutController();
}

void Manager::CameraHasBringCloserGameOver() {
    Manager* m = Instance();
    if (!m) return;
    m->TraceFlow("CameraHasBringCloserGameOver");
    if (MainUI* ui = m->currentMainUI.Get()) ui->InvokeTraced(ui->GameOverEvent, "GameOverEvent");
}

void Manager::AllJewelFromSafeCollect() {
    Manager* m = Instance();
    if (!m) return;
    m->TraceFlow("AllJewelFromSafeCollect");
    if (CameraController* cam = m->CameraControllerProperty()) cam->FinishAnimUp();
    if (HandController* h = m->hand.Get()) {
        h->Freeze(false);
        h->MoveBack();
    }
}

void Manager::HandIsReturn() {
    Manager* m = Instance();
    if (!m) return;
    m->TraceFlow("HandIsReturn");
    if (CameraController* cam = m->CameraControllerProperty()) cam->FinishAnimGo();
}

void Manager::CameraIsMoving() {
    Manager* m = Instance();
    if (!m) return;
    m->TraceFlow("CameraIsMoving");
    m->InitArrow();
}

void Manager::InitArrow() {
    if (!arrowPrefab) return;
    ArrowController* arrow = GetScene().Spawn(arrowPrefab);
    if (!arrow) return;
    const HandController* h = hand.Get();
    if (const HandJewelPlace* holder = h ? h->handJewelPlace.Get() : nullptr)
        arrow->Xform().SetPosition(holder->GetStartPoint());
    if (CameraController* cam = CameraControllerProperty()) cam->FollowForArrow(arrow);
}

void Manager::ArrowHasUp() {
    Manager* m = Instance();
    if (!m) return;
    m->TraceFlow("ArrowHasUp");
    if (MainUI* ui = m->currentMainUI.Get()) ui->InvokeTraced(ui->FinishEvent, "FinishEvent");
}

void Manager::AllJewelInScene() {
    Manager* m = Instance();
    if (!m) return;
    m->TraceFlow("AllJewelInScene");
    if (MainUI* ui = m->currentMainUI.Get()) ui->InvokeTraced(ui->FinishEvent, "FinishEvent");
}

// ---- the level catalogue and the stored index ----

int32_t Manager::ReadStoredLevelIndex() {
    KeyValueStore& store = GetScene().Store();
    if (!store.HasKey(kLevelIndexKey)) return 0;
    const int stored = store.GetInt(kLevelIndexKey, 0);
    if (stored >= 0) return stored;
    // A damaged or hand-edited store: play from the first level, and leave the file alone until
    // the next win writes a sound value.
    GetLog().Warn("the stored \"LevelIndex\" is " + std::to_string(stored) +
                  ", below 0: playing level index 0; the store keeps its value until the next win");
    return 0;
}

void Manager::SetCurrentPath() {
    Scene& scene = GetScene();
    // Takes effect at the end of the frame: old and new level are both there until then.
    if (SceneObject* old = path.Get()) scene.Destroy(old);
    path.Reset();
    const LevelData* data = levelData.get();
    std::shared_ptr<Template> source = data ? data->GetCurrentPath(currentLevelIndex) : nullptr;
    if (!source || !source->Root()) {
        GetLog().WarnOnce("flow:no-level", data && data->Count() > 0
                                               ? "no level object: the catalogue entry has no template"
                                               : "no level object: the level catalogue is empty or missing");
        return;
    }
    SceneObject* level = scene.Spawn(*source);
    path = level;
    if (!level) return;
    TraceFlow("level", Json{{"position", data->PositionOf(currentLevelIndex)},
                            {"levelIndex", currentLevelIndex},
                            {"number", static_cast<int64_t>(currentLevelIndex) + 1},
                            {"template", source->AssetPath()}});
    if (LevelViewSettings* look = level->GetComponent<LevelViewSettings>()) {
        look->ApplyLightSettings();
        // Also the materials, right after the light, so that a level's look is always its
        // settings' look, whatever its template was saved with.
        look->ApplyMaterial();
    }
}

void Manager::SaveNewLevelIndex() {
    // The largest index stays where it is rather than overflow.
    if (currentLevelIndex < std::numeric_limits<int32_t>::max()) ++currentLevelIndex;
    GetScene().Store().SetInt(kLevelIndexKey, currentLevelIndex);
    TraceFlow("store", Json{{"key", kLevelIndexKey}, {"value", currentLevelIndex}});
}

// ---- side walls and play borders ----

void Manager::SetLeftWall(WallController* wall) {
    Manager* m = Instance();
    if (!m || !wall) return;
    m->leftWall = wall;
    leftBorder = wall->Xform().Position().x;
}

void Manager::SetRightWall(WallController* wall) {
    Manager* m = Instance();
    if (!m || !wall) return;
    m->rightWall = wall;
    rightBorder = wall->Xform().Position().x;
}

void Manager::SetLeftBorder(float value) {
    leftBorder = value;
    if (Manager* m = Instance()) {
        m->InitLeftWall();
    } else {
        needInitLeftWall = true;
    }
}

void Manager::SetRightBorder(float value) {
    rightBorder = value;
    if (Manager* m = Instance()) {
        m->InitRightWall();
    } else {
        needInitRightWall = true;
    }
}

float Manager::GetWallWidth() {
    Manager* m = Instance();
    return m ? m->GetWallWidth_NoStatic() : 1.0f;
}

float Manager::GetWallWidth_NoStatic() const {
    const WallController* prototype = wallPrefab.Prototype();
    return prototype ? prototype->Width() : 1.0f;
}

WallController* Manager::CreateWall(WallType type) {
    if (!wallPrefab) return nullptr;
    SceneObject* parent = pathObject.Get();
    WallController* wall = GetScene().Spawn(wallPrefab, parent ? &parent->Xform() : nullptr);
    if (wall) wall->SetCurrentType(type);
    return wall;
}

void Manager::InitLeftWall() {
    if (!leftWall) leftWall = CreateWall(WallType::Left);
    if (WallController* wall = leftWall.Get()) wall->SetXPos(leftBorder);
    if (HandController* h = hand.Get()) h->SetLeftBorder(leftBorder);
}

void Manager::InitRightWall() {
    if (!rightWall) rightWall = CreateWall(WallType::Right);
    if (WallController* wall = rightWall.Get()) wall->SetXPos(rightBorder);
    if (HandController* h = hand.Get()) h->SetRightBorder(rightBorder);
}

void Manager::InitWalls() {
    if (needInitLeftWall) InitLeftWall();
    if (needInitRightWall) InitRightWall();
    if (ObstructionGenerator* g = obstructionGenerator.Get()) {
        g->Clear();
        g->GenerateWallObstruction();
    }
}

void Manager::InitWallsInEditorMode() {
    ClearWall();
    InitLeftWallInEditorMode();
    InitRightWallInEditorMode();
    if (ObstructionGenerator* g = obstructionGenerator.Get()) {
        g->ClearImmediate();
        g->GenerateWallObstruction();
    }
}

void Manager::ClearWall() {
    Scene& scene = GetScene();
    if (WallController* wall = leftWall.Get()) scene.DestroyNow(&wall->Owner());
    if (WallController* wall = rightWall.Get()) scene.DestroyNow(&wall->Owner());
    if (ObstructionGenerator* g = obstructionGenerator.Get()) g->ClearImmediate();
    // Also pieces placed by hand that never registered.
    for (ObstructionController* o : scene.FindAll<ObstructionController>(true))
        if (!o->Owner().DestroyPending()) scene.DestroyNow(&o->Owner());
}

void Manager::InitLeftWallInEditorMode() {
    if (const BorderPointController* point = leftBorderPoint.Get()) leftBorder = point->Xform().Position().x;
    if (WallController* wall = leftWall.Get()) {
        wall->Owner().SetActive(false);
    } else {
        leftWall = CreateWall(WallType::Left);
    }
    WallController* wall = leftWall.Get();
    if (wall) {
        wall->SetXPos(leftBorder);
        wall->type = WallType::Left;
    }
    if (HandController* h = hand.Get()) h->SetLeftBorder(leftBorder);
    if (wall) wall->Owner().SetActive(true);
}

void Manager::InitRightWallInEditorMode() {
    if (const BorderPointController* point = rightBorderPoint.Get()) rightBorder = point->Xform().Position().x;
    if (WallController* wall = rightWall.Get()) {
        wall->Owner().SetActive(false);
    } else {
        rightWall = CreateWall(WallType::Right);
    }
    WallController* wall = rightWall.Get();
    if (wall) {
        wall->SetXPos(rightBorder);
        wall->type = WallType::Right;
    }
    if (HandController* h = hand.Get()) h->SetRightBorder(rightBorder);
    if (wall) wall->Owner().SetActive(true);
}

}  // namespace lootline
