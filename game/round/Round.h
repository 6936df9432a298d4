// Round: what a game subsystem knows of the round it plays in: the three game events, the phase
// reports, the manager's accessors and the scene's singletons. Subsystems include this header
// only; the manager (game/flow) includes the subsystems and serves the round.
//
// Each scene has its own round (a scene service), so two scenes in one process never share it.
// A component reaches its own: Round::Of(*this), then the manager through Host() (null without
// one: the neutral answer written beside the static), the public fields and Instance<T>().
// The statics are for callers outside a scene's frame. They act on the current round: the round
// of the scene whose frame is running, or else the one made current last (a round becomes
// current when it is created and at the start and at the end of each frame of its scene; when
// the current round goes, the one current before it takes over). Without a current round, or without a registered manager, a static does nothing
// or answers the neutral value written beside it. GameOver and FinishRound are the exception:
// without a manager they still report to the publisher, clear the flag and raise their event.
//
//   class ThiefController : public Component {
//       Subscriptions subscriptions;   // every subscription ends with the component
//       void OnStart() override {
//           subscriptions.Add<&ThiefController::Idle>(Round::Of(*this).OnGameStart, this);
//       }
//   };
//   if (RoundHost* m = Round::Of(*this).Host()) m->ThiefHandForward();   // a phase report
//   Round::ThiefHandForward();                     // the same from outside a frame
//
// Singletons register in their own scene's round; a component asks its own round for them, and
// their statics reach the current one:
//
//   void PathManager::OnCreate() { (void)Round::Of(*this).Claim(*this); }   // the first keeps the role
//   PathManager* path = Round::Of(*this).Instance<PathManager>();
//   static PathManager* Instance() { return Round::CurrentInstance<PathManager>(); }
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "engine/core/Math.h"
#include "engine/scene/Event.h"   // Event::Subscribe returns a Subscription (RAII handle)
#include "engine/scene/Scene.h"

namespace lootline {

class HandController;
class SceneObject;
class Template;
class WallController;

// The game events' types.
using GameStartEvent = Event;
using GameOverEvent = Event;
using EndRoundEvent = Event;

// What the manager serves to the round (implemented for Manager; the round holds no game logic).
class RoundHost {
public:
    virtual ~RoundHost() = default;
    virtual HandController* Hand() = 0;
    virtual Vec3 PlacePosition() = 0;
    virtual Vec3 GetStartPointPosition() = 0;
    virtual Vec3 GetStartPointDirection() = 0;
    virtual SceneObject* GetCurrentPath() = 0;
    virtual std::shared_ptr<Template> GetHandscuffsPrefab() = 0;
    virtual void GameOver() = 0;
    virtual void FinishRound() = 0;
    // phase reports
    virtual void StartHide() = 0;
    virtual void ThiefHandForward() = 0;
    virtual void CameraAnimStartComplete() = 0;
    virtual void CameraHasBringCloserGameOver() = 0;
    virtual void AllJewelFromSafeCollect() = 0;
    virtual void HandIsReturn() = 0;
    virtual void CameraIsMoving() = 0;
    virtual void ArrowHasUp() = 0;
    virtual void AllJewelInScene() = 0;
    // side walls and play borders (the round keeps the border values)
    virtual void SetLeftWall(WallController* wall) { (void)wall; }
    virtual void SetRightWall(WallController* wall) { (void)wall; }
    virtual void InitLeftWall() {}   // place the left wall at the round's leftBorder
    virtual void InitRightWall() {}
    virtual float GetWallWidth() { return 1; }
};

// The publisher's two reports, as the round and the manager make them (implemented by the
// publisher stand-in, registered as the round's singleton of this type).
class RoundPublisher {
public:
    virtual ~RoundPublisher() = default;
    virtual void ReportGameStarted(int32_t level) = 0;
    virtual void ReportGameFinished(bool levelComplete, float score) = 0;
};

class Round : public SceneSystem {
public:
    explicit Round(Scene& scene);
    ~Round() override;
    Round(const Round&) = delete;
    Round& operator=(const Round&) = delete;

    static Round& Of(const Component& c);  // the round of c's scene (made on first use)
    static Round* Current();               // see the header comment; null when there is none
    void MakeCurrent();

    // ---- the game events, raised by the manager ----
    GameStartEvent OnGameStart;
    GameOverEvent OnGameOver;
    EndRoundEvent OnEndRound;

    // ---- round state the subsystems read and the manager writes ----
    float leftBorder = -3;   // world x of the left side wall
    float rightBorder = 3;   // world x of the right side wall
    bool startRoundClicked = false;  // true while a round runs
    bool needInitLeftWall = false;   // the left border was set while no manager was alive
    bool needInitRightWall = false;  // the same for the right side

    // ---- the manager: registered on creation; a second live one is refused ----
    bool RegisterHost(RoundHost& host, const Component& owner);  // false: another is live
    void UnregisterHost(const RoundHost& host);
    RoundHost* Host() const;  // null when none, or when its component was destroyed

    // ---- the scene's singletons (PathManager, JewelManager, ObstructionGenerator, ...) ----
    // Register answers false when another live instance of T is already registered in this
    // round. An instance counts as gone once its object (T, or the component T is a base of) has
    // been destroyed.
    template <class T> bool Register(T& instance);
    // The one policy for a component that must be alone in its round: the first live one keeps
    // the role; a later one is left as it is but not registered, and the first such clash of T
    // is warned about once, naming both objects. Answers whether `instance` holds the role.
    template <class T> bool Claim(T& instance);
    template <class T> void Unregister(const T& instance);
    template <class T> T* Instance() const;  // the live instance of this round, or null
    template <class T> static T* CurrentInstance();  // Current()'s, or null

    // ---- static forms of the manager's accessors and reports (current round) ----
    static HandController* Hand();                 // none
    static Vec3 PlacePosition();                   // the zero vector
    static Vec3 GetStartPointPosition();           // (0, 3.5, -12)
    static Vec3 GetStartPointDirection();          // (0, 0, 1)
    static SceneObject* GetCurrentPath();          // none
    static std::shared_ptr<Template> GetHandscuffsPrefab();  // none
    static float LeftBorder();                     // -3
    static float RightBorder();                    // 3
    static bool StartRoundClicked();               // false
    static void GameOver();
    static void FinishRound();
    static void StartHide();
    static void ThiefHandForward();
    static void CameraAnimStartComplete();
    static void CameraHasBringCloserGameOver();
    static void AllJewelFromSafeCollect();
    static void HandIsReturn();
    static void CameraIsMoving();
    static void ArrowHasUp();
    static void AllJewelInScene();

    // ---- side walls and play borders ----
    // A side wall registers: the border on its side moves to its x (nothing without a manager).
    static void SetLeftWall(WallController* wall);
    static void SetRightWall(WallController* wall);
    // A new border value; the manager places the wall on that side at once, or, with no manager,
    // the round flags it to be placed later (needInitLeftWall / needInitRightWall).
    static void SetLeftBorder(float value);
    static void SetRightBorder(float value);
    static bool NeedInitLeftWall();   // false
    static bool NeedInitRightWall();  // false
    static float GetWallWidth();      // 1

    // ==== the statics' operations on this round, for a component's own round ====
    // Only those that do more than ask the manager or read a field; the statics above run these
    // on Current().
    void LoseRound();                   // as GameOver:   Round::Of(*this).LoseRound()
    void WinRound();                    // as FinishRound
    void MoveLeftBorder(float value);   // as SetLeftBorder
    void MoveRightBorder(float value);  // as SetRightBorder
    // The manager's answer, or the static's neutral value when there is none.
    Vec3 StartPointPosition() const;    // as GetStartPointPosition
    Vec3 StartPointDirection() const;   // as GetStartPointDirection
    float WallWidth() const;            // as GetWallWidth
    HandController* HostHand() const;   // as Hand
    // ==== end of the instance forms ====

    // What GameOver and FinishRound do without a manager: the publisher's report, the flag and
    // the event. The manager's own versions add their trace line and the hand's freeze.
    void EndWithoutHost(bool won);

    void Step(FramePoint point) override;  // becomes current at the start and end of each frame

private:
    struct Slot {
        void* object = nullptr;
        std::shared_ptr<Liveness> life;  // null: lives until unregistered
        bool Live() const { return object && (!life || life->alive); }
    };
    template <class T>
    static std::shared_ptr<Liveness> LifeOf(const T& instance) {
        if constexpr (std::is_base_of_v<Object, T>) {
            return static_cast<const Object&>(instance).Life();
        } else if constexpr (std::is_polymorphic_v<T>) {
            if (const auto* o = dynamic_cast<const Object*>(&instance)) return o->Life();
        }
        return nullptr;
    }
    static RoundHost* CurrentHost();

    RoundHost* host_ = nullptr;
    std::shared_ptr<Liveness> hostLife_;
    std::unordered_map<std::type_index, Slot> singletons_;
};

template <class T>
bool Round::Register(T& instance) {
    Slot& s = singletons_[std::type_index(typeid(T))];
    void* const p = static_cast<void*>(&instance);
    if (s.Live()) return s.object == p;
    s.object = p;
    s.life = LifeOf(instance);
    return true;
}

template <class T>
bool Round::Claim(T& instance) {
    if (Register(instance)) return true;
    const T* first = Instance<T>();
    instance.GetLog().WarnOnce(std::string("round:second:") + T::kTypeName,
                               std::string("a second ") + T::kTypeName + " (on \"" + instance.OwnerName() +
                                   "\") is ignored: the one on \"" + (first ? first->OwnerName() : std::string()) +
                                   "\" came first and keeps the role");
    return false;
}

template <class T>
void Round::Unregister(const T& instance) {
    auto it = singletons_.find(std::type_index(typeid(T)));
    if (it != singletons_.end() && it->second.object == static_cast<const void*>(&instance)) singletons_.erase(it);
}

template <class T>
T* Round::Instance() const {
    auto it = singletons_.find(std::type_index(typeid(T)));
    if (it == singletons_.end() || !it->second.Live()) return nullptr;
    return static_cast<T*>(it->second.object);
}

template <class T>
T* Round::CurrentInstance() {
    const Round* r = Current();
    return r ? r->Instance<T>() : nullptr;
}

}  // namespace lootline
