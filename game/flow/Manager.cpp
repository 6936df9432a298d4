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
#include "game/flow/LevelLength.h"
#include "game/flow/LevelSource.h"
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
#include "game/round/TraceEvents.h"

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

// ---- life ----

void Manager::OnCreate() {
    if (!GetRound().RegisterHost(host_, *this)) GetScene().Destroy(&Owner());
}

void Manager::OnStart() {
    // A duplicate is gone at the end of this frame; it must not start a second game meanwhile.
    if (!Registered()) return;
    currentLevelIndex = ReadStoredLevelIndex();
    subscriptions.Add<&Manager::SaveNewLevelIndex>(GetRound().OnEndRound, this);
    SetCurrentPath();
    StartRound();
}

void Manager::OnUpdate() {
    if (!Registered()) return;
    // Nothing is saved on the way out: the index is stored at each win already.
    if (GetScene().Input().EscapeDown()) GetScene().App().Quit();
}

void Manager::OnDestroy() {
    if (Registered()) GetRound().UnregisterHost(host_);
}

// ---- trace ----

void Manager::TraceFlow(TraceEvent event, const Json& fields) {
    if (HasScene()) GetScene().GetTrace().Write(event, fields);
}

// ---- accessors ----

HandController* Manager::Host::Hand() { return m_.hand.Get(); }

Vec3 Manager::Host::PlacePosition() { return m_.GetPositionPlaceInWorld(); }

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

Vec3 Manager::Host::GetStartPointPosition() {
    const ThiefController* thief = m_.thiefObject.Get();
    return thief ? thief->Xform().Position() : kFallbackStartPoint;
}

Vec3 Manager::Host::GetStartPointDirection() {
    const ThiefController* thief = m_.thiefObject.Get();
    return thief ? Normalized(thief->Xform().Forward()) : kForward;
}

SceneObject* Manager::Host::GetCurrentPath() { return m_.pathObject.Get(); }

std::shared_ptr<Template> Manager::Host::GetHandscuffsPrefab() { return m_.handscuffsPrefab; }

// ---- rounds ----

void Manager::StartRound() {
    Round& round = GetRound();
    if (round.startRoundClicked) return;
    if (RoundPublisher* publisher = round.Instance<RoundPublisher>())
        publisher->ReportGameStarted(sourced_ ? sourcedIndex_ : currentLevelIndex);
    // 64-bit so that the largest index still shows its number.
    const std::string text = sourced_ ? sourcedText_ : "Level: " + std::to_string(static_cast<int64_t>(currentLevelIndex) + 1);
    if (UiText* viewer = levelCountViewer.Get()) viewer->SetText(text);
    TraceFlow(events::levelText, Json{{"text", text}});
    round.startRoundClicked = true;
    GetLog().Info("StartRound");
    TraceFlow(events::GameStart);
    round.OnGameStart.Raise();
    // After every GameStart handler, the safe's own reset among them.
    if (SafeController* s = safe.Get()) s->CollectJewel();
}

void Manager::RestartRound() {
    if (JewelManager* jewels = GetRound().Instance<JewelManager>()) jewels->ReturnInSceneLocal();
    StartRound();
}

void Manager::NextRound() {
    SetCurrentPath();
    StartRound();
}

// Neither checks that a round runs: called without one, each still reports, clears the flag and
// raises its event (without a manager the round does the same, less the trace line).
void Manager::ReportFinished(bool won) {
    if (RoundPublisher* publisher = GetRound().Instance<RoundPublisher>()) publisher->ReportGameFinished(won, 0);
}

void Manager::Host::GameOver() {
    Round& round = m_.GetRound();
    m_.ReportFinished(false);
    round.startRoundClicked = false;
    m_.TraceFlow(events::GameOver);
    round.OnGameOver.Raise();
}

void Manager::Host::FinishRound() {
    Round& round = m_.GetRound();
    m_.ReportFinished(true);
    round.startRoundClicked = false;
    if (HandController* h = m_.hand.Get()) {
        h->SetActionForOtherObject(false);
        h->Freeze(true);
    }
    m_.TraceFlow(events::EndRound);
    round.OnEndRound.Raise();
}

// ---- phase reports ----

void Manager::Host::StartHide() {
    Manager* m = &m_;
    m->TraceFlow(events::StartHide);
    if (MainUI* ui = m->currentMainUI.Get()) ui->StartHide();
}

void Manager::Host::ThiefHandForward() {
    Manager* m = &m_;
    m->TraceFlow(events::ThiefHandForward);
    if (ThiefController* thief = m->thiefObject.Get()) thief->HandToForward();
}

void Manager::Host::CameraAnimStartComplete() {
    Manager* m = &m_;
    m->TraceFlow(events::CameraAnimStartComplete);
    if (MainUI* ui = m->currentMainUI.Get()) ui->StartShow();
    if (InputController* input = m->inputController.Get()) input->EnableInutController();
}

void Manager::Host::CameraHasBringCloserGameOver() {
    Manager* m = &m_;
    m->TraceFlow(events::CameraHasBringCloserGameOver);
    if (MainUI* ui = m->currentMainUI.Get()) ui->InvokeTraced(ui->GameOverEvent, "GameOverEvent");
}

void Manager::Host::AllJewelFromSafeCollect() {
    Manager* m = &m_;
    m->TraceFlow(events::AllJewelFromSafeCollect);
    if (CameraController* cam = m->CameraControllerProperty()) cam->FinishAnimUp();
    if (HandController* h = m->hand.Get()) {
        h->Freeze(false);
        h->MoveBack();
    }
}

void Manager::Host::HandIsReturn() {
    Manager* m = &m_;
    m->TraceFlow(events::HandIsReturn);
    if (CameraController* cam = m->CameraControllerProperty()) cam->FinishAnimGo();
}

void Manager::Host::CameraIsMoving() {
    Manager* m = &m_;
    m->TraceFlow(events::CameraIsMoving);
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

void Manager::Host::ArrowHasUp() {
    Manager* m = &m_;
    m->TraceFlow(events::ArrowHasUp);
    if (MainUI* ui = m->currentMainUI.Get()) ui->InvokeTraced(ui->FinishEvent, "FinishEvent");
}

void Manager::Host::AllJewelInScene() {
    Manager* m = &m_;
    m->TraceFlow(events::AllJewelInScene);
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
    LevelSource* other = GetRound().Instance<LevelSource>();
    sourced_ = other && !other->Campaign();
    if (sourced_) {
        SourcedLevel level = other->CurrentLevel();
        sourcedText_ = std::move(level.text);
        sourcedIndex_ = level.index;
        if (!level.level || !level.level->Root()) {
            GetLog().WarnOnce("flow:no-sourced-level", "no level object: the level source made none");
            return;
        }
        BuildLevel(level.level, level.trace);
        return;
    }
    const LevelData* data = levelData.get();
    std::shared_ptr<Template> source = data ? data->GetCurrentPath(currentLevelIndex) : nullptr;
    if (!source || !source->Root()) {
        GetLog().WarnOnce("flow:no-level", data && data->Count() > 0
                                               ? "no level object: the catalogue entry has no template"
                                               : "no level object: the level catalogue is empty or missing");
        return;
    }
    BuildLevel(source, Json{{"position", data->PositionOf(currentLevelIndex)},
                            {"levelIndex", currentLevelIndex},
                            {"number", static_cast<int64_t>(currentLevelIndex) + 1},
                            {"template", source->AssetPath()}});
}

void Manager::BuildLevel(const std::shared_ptr<Template>& source, const Json& traceFields) {
    SceneObject* level = GetScene().Spawn(*source);
    path = level;
    if (!level) return;
    PlaceLevelEnd(*level);
    // The new level's side walls register now rather than on their first frame, so that the
    // round start that follows already keeps to their limits (their own start repeats it).
    for (WallController* wall : level->GetComponentsInChildren<WallController>()) wall->Register();
    TraceFlow(events::level, traceFields);
    if (LevelViewSettings* look = level->GetComponent<LevelViewSettings>()) {
        look->ApplyLightSettings();
        // Also the materials, right after the light, so that a level's look is always its
        // settings' look, whatever its template was saved with.
        look->ApplyMaterial();
    }
}

void Manager::PlaceLevelEnd(const SceneObject& level) {
    SafeController* safeNow = safe.Get();
    if (!safeNow) return;
    HandController* handNow = hand.Get();
    CameraController* camera = CameraControllerProperty();
    SceneObject* finish = camera ? camera->finishPoint.Get() : nullptr;
    Transform& safeAt = safeNow->Owner().Xform();
    if (!sceneEnd_.read) {
        sceneEnd_.read = true;
        sceneEnd_.safeZ = safeAt.Position().z;
        sceneEnd_.maxZPos = handNow ? handNow->maxZPos : 0;
        sceneEnd_.finishZ = finish ? finish->Xform().Position().z : 0;
    }
    const LevelLength* length = level.GetComponent<LevelLength>();
    const float shift = length ? length->safeZ - sceneEnd_.safeZ : 0;
    // A level at the scene's own length moves nothing (and writes no trace line).
    if (shift == endShift_) return;
    endShift_ = shift;
    Vec3 p = safeAt.Position();
    safeAt.SetPosition({p.x, p.y, sceneEnd_.safeZ + shift});
    if (handNow) handNow->maxZPos = sceneEnd_.maxZPos + shift;
    if (finish) {
        p = finish->Xform().Position();
        finish->Xform().SetPosition({p.x, p.y, sceneEnd_.finishZ + shift});
    }
    TraceFlow(events::levelEnd, Json{{"safeZ", sceneEnd_.safeZ + shift}});
}

void Manager::SaveNewLevelIndex() {
    if (sourced_) {
        if (LevelSource* other = GetRound().Instance<LevelSource>()) other->RoundWon();
        return;
    }
    // The largest index stays where it is rather than overflow.
    if (currentLevelIndex < std::numeric_limits<int32_t>::max()) ++currentLevelIndex;
    // A store that cannot be saved has said why in its own warning; the value stays in memory
    // for this run, and the trace records only writes that were made.
    if (GetScene().Store().SetInt(kLevelIndexKey, currentLevelIndex))
        TraceFlow(events::store, Json{{"key", kLevelIndexKey}, {"value", currentLevelIndex}});
}

// ---- side walls and play borders ----

// A registering wall also empties the hand's limit on its side, which the hand then works out
// afresh from the new border: the limits are the level's own, whatever level the hand kept to
// before (a limit cached from a wider level would let it through this one's walls).
void Manager::Host::SetLeftWall(WallController* wall) {
    m_.leftWall = wall;
    m_.GetRound().leftBorder = wall->Xform().Position().x;
    if (HandController* h = m_.hand.Get()) h->ForgetLeftBorder();
}

void Manager::Host::SetRightWall(WallController* wall) {
    m_.rightWall = wall;
    m_.GetRound().rightBorder = wall->Xform().Position().x;
    if (HandController* h = m_.hand.Get()) h->ForgetRightBorder();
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

Manager::WallSide Manager::SideOf(WallType type) {
    Round& round = GetRound();
    if (type == WallType::Left) return {type, leftWall, leftBorderPoint, round.leftBorder, &HandController::SetLeftBorder};
    return {type, rightWall, rightBorderPoint, round.rightBorder, &HandController::SetRightBorder};
}

void Manager::InitWall(const WallSide& side) {
    if (!side.wall) side.wall = CreateWall(side.type);
    if (WallController* wall = side.wall.Get()) wall->SetXPos(side.border);
    if (HandController* h = hand.Get()) (h->*side.setHandBorder)(side.border);
}

void Manager::InitLeftWall() { InitWall(SideOf(WallType::Left)); }

void Manager::InitRightWall() { InitWall(SideOf(WallType::Right)); }

void Manager::InitWalls() {
    Round& round = GetRound();
    if (round.needInitLeftWall) InitLeftWall();
    if (round.needInitRightWall) InitRightWall();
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

void Manager::InitWallInEditorMode(const WallSide& side) {
    if (const BorderPointController* point = side.borderPoint.Get()) side.border = point->Xform().Position().x;
    if (WallController* wall = side.wall.Get()) {
        wall->Owner().SetActive(false);
    } else {
        side.wall = CreateWall(side.type);
    }
    WallController* wall = side.wall.Get();
    if (wall) {
        wall->SetXPos(side.border);
        wall->type = side.type;
    }
    if (HandController* h = hand.Get()) (h->*side.setHandBorder)(side.border);
    if (wall) wall->Owner().SetActive(true);
}

void Manager::InitLeftWallInEditorMode() { InitWallInEditorMode(SideOf(WallType::Left)); }

void Manager::InitRightWallInEditorMode() { InitWallInEditorMode(SideOf(WallType::Right)); }

}  // namespace lootline
