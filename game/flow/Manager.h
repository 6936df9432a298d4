// The game manager: owns the round lifecycle and the three game events, builds the current level
// from the catalogue and keeps the player's level index in the store.
//
// Other components never hold the manager. They use its static operations, which act on the one
// registered manager and answer a neutral value (or do nothing) when there is none; a destroyed
// manager counts as none. A second manager destroys its own object when created.
//
// Order of first frames: subscribers hook into the game events on their first frames and the
// manager raises the first GameStart on its own, so its first-frame step must come after all of
// theirs. Its execution order (kExecutionOrder) is above every other component's; a subscriber
// must keep its own order below it.
//
// Trace lines (event names): GameStart, GameOver, EndRound as each is raised; each phase report
// by its name; "levelText" with the text shown; "level" when a level object is created, with its
// catalogue position; "store" for each write of the level index.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Template.h"

namespace lootline {

class ArrowController;
class BorderPointController;
class Camera;
class CameraController;
class HandController;
class InputController;
class LevelData;
class MainUI;
class ObstructionGenerator;
class SafeController;
class ThiefController;
class UiRect;
class UiText;
class WallController;
enum class WallType : int32_t;

using GameStartEvent = Event;
using GameOverEvent = Event;
using EndRoundEvent = Event;

class Manager : public Component {
    LOOTLINE_TYPE(Manager)

    static constexpr int kExecutionOrder = 1000;

    // ---- authored ----
    Ref<ObstructionGenerator> obstructionGenerator;
    Ref<HandController> hand;
    Ref<ThiefController> thiefObject;  // its position and forward are the start of the arm
    TemplateRef<WallController> wallPrefab;
    Ref<UiRect> place;  // on-screen collection point for jewels, read in screen pixels
    Ref<Camera> mainCamera;  // its object carries the CameraController
    Ref<MainUI> currentMainUI;
    Ref<BorderPointController> leftBorderPoint;
    Ref<BorderPointController> rightBorderPoint;
    Ref<SceneObject> pathObject;  // parent of the side walls
    Ref<SafeController> safe;
    Ref<InputController> inputController;
    std::shared_ptr<Template> handscuffsPrefab;
    TemplateRef<ArrowController> arrowPrefab;
    Ref<SceneObject> path;  // the current level object; an authored one is replaced at start
    std::shared_ptr<LevelData> levelData;
    Ref<UiText> levelCountViewer;
    int32_t currentLevelIndex = 0;  // counted from 0; overwritten from the store on the first frame

    // ---- the game events ----
    static inline GameOverEvent OnGameOver;
    static inline GameStartEvent OnGameStart;
    static inline EndRoundEvent OnEndRound;

    // ---- accessors (the registered manager's, or the fallback) ----
    static HandController* Hand();  // none
    static HandController* GetHand() { return Hand(); }
    static Vec3 PlacePosition();            // the zero vector
    static Vec3 GetStartPointPosition();    // (0, 3.5, -12)
    static Vec3 GetStartPointDirection();   // (0, 0, 1)
    static SceneObject* GetCurrentPath();   // none
    static std::shared_ptr<Template> GetHandscuffsPrefab();  // none
    static float LeftBorder() { return leftBorder; }    // world x of the left side wall
    static float RightBorder() { return rightBorder; }  // world x of the right side wall
    // True while a round runs: set by StartRound, cleared by GameOver and FinishRound.
    static bool StartRoundClicked() { return startRoundClicked; }

    // ---- side walls and play borders ----
    // A side wall registers: the border on its side moves to its x (nothing without a manager).
    static void SetLeftWall(WallController* wall);
    static void SetRightWall(WallController* wall);
    // A new border value; the wall on that side is placed at once, or, with no manager alive,
    // flagged to be placed by InitWalls.
    static void SetLeftBorder(float value);
    static void SetRightBorder(float value);
    static bool NeedInitLeftWall() { return needInitLeftWall; }
    static bool NeedInitRightWall() { return needInitRightWall; }
    // The wall template's width; 1 without a manager or template.
    static float GetWallWidth();
    float GetWallWidth_NoStatic() const;
    void InitLeftWall();
    void InitRightWall();
    // The flagged walls, then ten fresh obstacle rows. Not part of the round flow.
    void InitWalls();
    // Authoring layout (immediate destruction): walls at the border markers, fresh rows.
    void InitWallsInEditorMode();
    void ClearWall();
    void InitLeftWallInEditorMode();
    void InitRightWallInEditorMode();
    WallController* LeftWall() const { return leftWall.Get(); }
    WallController* RightWall() const { return rightWall.Get(); }

    // ---- rounds ----
    void StartRound();    // ignored while a round runs
    void RestartRound();  // retry after a lost round: same level object
    void NextRound();     // after a won round: a fresh level object for the advanced index
    static void GameOver();
    static void FinishRound();

    // ---- phase reports: nothing without a registered manager ----
    static void StartHide();
    static void ThiefHandForward();
    static void CameraAnimStartComplete();
    static void CameraHasBringCloserGameOver();
    static void AllJewelFromSafeCollect();
    static void HandIsReturn();
    static void CameraIsMoving();
    static void ArrowHasUp();
    static void AllJewelInScene();

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

    // The class's static values as at program start (tests run many scenes in one process;
    // the game itself never resets them).
    static void ResetStaticState();

private:
    static Manager* Instance() { return instance.Get(); }
    bool Registered() const { return instance.Get() == this; }
    void TraceFlow(const char* event, const Json& fields = Json::object());
    static void TracePhase(const char* name);

    Vec3 GetPositionPlaceInWorld() const;
    CameraController* CameraControllerProperty();
    void InitArrow();
    void SetCurrentPath();
    void SaveNewLevelIndex();
    WallController* CreateWall(WallType type);
    int32_t ReadStoredLevelIndex();

    // ---- run time ----
    Ref<WallController> leftWall;
    Ref<WallController> rightWall;
    Ref<CameraController> cameraController;  // cache behind CameraControllerProperty

    static inline Ref<Manager> instance;
    static inline float leftBorder = -3;
    static inline float rightBorder = 3;
    static inline bool needInitRightWall = false;
    static inline bool needInitLeftWall = false;
    static inline bool startRoundClicked = false;
};

}  // namespace lootline
