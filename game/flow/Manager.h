// The game manager: owns the round lifecycle and raises the three game events of its scene's
// round, builds the current level from the catalogue and keeps the player's level index in the
// store.
//
// Other components never hold the manager, nor include this header: they reach it through their
// own scene's round (game/round/Round.h: Round::Of(*this).Host(), null when there is none; a
// destroyed manager counts as none). The round's statics, and the manager's own, which forward to
// them, act on the current round's manager and answer a neutral value (or do nothing) without one;
// they are for callers outside a scene's frame. A second manager in a scene destroys its own
// object when created.
//
// Order of first frames: subscribers hook into the game events on their first frames and the
// manager raises the first GameStart on its own, so its first-frame step must come after all of
// theirs. Its execution order (kExecutionOrder) is above every other component's; a subscriber
// must keep its own order below it.
//
// Trace lines (event names): GameStart, GameOver, EndRound as each is raised; each phase report
// by its name; "levelText" with the text shown; "level" when a level object is created, with its
// catalogue position; "levelEnd" when a level moves the safe (game/flow/LevelLength.h), with its
// z; "store" for each write of the level index that the store saved (one it
// could not save is told by the store's warning instead).
//
// A level source registered in the round (game/flow/LevelSource.h: endless, the daily level, a
// level code) supplies the level, its text and its progress in place of the catalogue while it
// does not answer Campaign(); the catalogue, "LevelIndex" and the "Level: N" text are then left
// alone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/TraceEvent.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Template.h"
#include "game/round/Round.h"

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

    // The game events are the round's: Round::Of(component).OnGameStart, OnGameOver, OnEndRound.

    // ---- accessors (the current round's manager's, or the fallback) ----
    static HandController* Hand() { return Round::Hand(); }  // none
    static HandController* GetHand() { return Hand(); }
    static Vec3 PlacePosition() { return Round::PlacePosition(); }                  // the zero vector
    static Vec3 GetStartPointPosition() { return Round::GetStartPointPosition(); }  // (0, 3.5, -12)
    static Vec3 GetStartPointDirection() { return Round::GetStartPointDirection(); }  // (0, 0, 1)
    static SceneObject* GetCurrentPath() { return Round::GetCurrentPath(); }        // none
    static std::shared_ptr<Template> GetHandscuffsPrefab() { return Round::GetHandscuffsPrefab(); }  // none
    static float LeftBorder() { return Round::LeftBorder(); }    // world x of the left side wall
    static float RightBorder() { return Round::RightBorder(); }  // world x of the right side wall
    // True while a round runs: set by StartRound, cleared by GameOver and FinishRound.
    static bool StartRoundClicked() { return Round::StartRoundClicked(); }

    // ---- side walls and play borders ----
    // A side wall registers: the border on its side moves to its x (nothing without a manager).
    static void SetLeftWall(WallController* wall) { Round::SetLeftWall(wall); }
    static void SetRightWall(WallController* wall) { Round::SetRightWall(wall); }
    // A new border value; the wall on that side is placed at once, or, with no manager alive,
    // flagged to be placed by InitWalls.
    static void SetLeftBorder(float value) { Round::SetLeftBorder(value); }
    static void SetRightBorder(float value) { Round::SetRightBorder(value); }
    static bool NeedInitLeftWall() { return Round::NeedInitLeftWall(); }
    static bool NeedInitRightWall() { return Round::NeedInitRightWall(); }
    // The wall template's width; 1 without a manager or template.
    static float GetWallWidth() { return Round::GetWallWidth(); }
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
    static void GameOver() { Round::GameOver(); }
    static void FinishRound() { Round::FinishRound(); }

    // ---- phase reports: nothing without a registered manager ----
    static void StartHide() { Round::StartHide(); }
    static void ThiefHandForward() { Round::ThiefHandForward(); }
    static void CameraAnimStartComplete() { Round::CameraAnimStartComplete(); }
    static void CameraHasBringCloserGameOver() { Round::CameraHasBringCloserGameOver(); }
    static void AllJewelFromSafeCollect() { Round::AllJewelFromSafeCollect(); }
    static void HandIsReturn() { Round::HandIsReturn(); }
    static void CameraIsMoving() { Round::CameraIsMoving(); }
    static void ArrowHasUp() { Round::ArrowHasUp(); }
    static void AllJewelInScene() { Round::AllJewelInScene(); }

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    // What the manager serves to its round (the statics above reach it through the round).
    class Host final : public RoundHost {
    public:
        explicit Host(Manager& m) : m_(m) {}
        HandController* Hand() override;
        Vec3 PlacePosition() override;
        Vec3 GetStartPointPosition() override;
        Vec3 GetStartPointDirection() override;
        SceneObject* GetCurrentPath() override;
        std::shared_ptr<Template> GetHandscuffsPrefab() override;
        void GameOver() override;
        void FinishRound() override;
        void StartHide() override;
        void ThiefHandForward() override;
        void CameraAnimStartComplete() override;
        void CameraHasBringCloserGameOver() override;
        void AllJewelFromSafeCollect() override;
        void HandIsReturn() override;
        void CameraIsMoving() override;
        void ArrowHasUp() override;
        void AllJewelInScene() override;
        void SetLeftWall(WallController* wall) override;
        void SetRightWall(WallController* wall) override;
        void InitLeftWall() override { m_.InitLeftWall(); }
        void InitRightWall() override { m_.InitRightWall(); }
        float GetWallWidth() override { return m_.GetWallWidth_NoStatic(); }

    private:
        Manager& m_;
    };

    Round& GetRound() const { return Round::Of(*this); }
    bool Registered() const { return HasScene() && GetRound().Host() == &host_; }
    void TraceFlow(TraceEvent event, const Json& fields = Json::object());
    void ReportFinished(bool won);

    Vec3 GetPositionPlaceInWorld() const;
    CameraController* CameraControllerProperty();
    void InitArrow();
    void SetCurrentPath();
    void PlaceLevelEnd(const SceneObject& level);
    void SaveNewLevelIndex();
    WallController* CreateWall(WallType type);
    int32_t ReadStoredLevelIndex();
    void BuildLevel(const std::shared_ptr<Template>& source, const Json& traceFields);

    // What differs between the two side walls, so that one piece of code places either.
    struct WallSide {
        WallType type;
        Ref<WallController>& wall;
        const Ref<BorderPointController>& borderPoint;
        float& border;  // the round's leftBorder or rightBorder
        void (HandController::*setHandBorder)(float);
    };
    WallSide SideOf(WallType type);
    void InitWall(const WallSide& side);
    void InitWallInEditorMode(const WallSide& side);

    // ---- run time ----
    Ref<WallController> leftWall;
    Ref<WallController> rightWall;
    Ref<CameraController> cameraController;  // cache behind CameraControllerProperty
    // The scene's own corridor end (the safe's z, the hand's forward limit, the camera's finish
    // point's z), read before a level first moves it, and how far the current level has moved it.
    struct SceneEnd {
        bool read = false;
        float safeZ = 0, maxZPos = 0, finishZ = 0;
    } sceneEnd_;
    float endShift_ = 0;
    Host host_{*this};
    // The level in play came from the round's level source, with this text and index.
    bool sourced_ = false;
    std::string sourcedText_;
    int32_t sourcedIndex_ = 0;
    Subscriptions subscriptions;  // end with the manager
};

}  // namespace lootline
