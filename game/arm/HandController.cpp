#include "game/arm/HandController.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/scene/Scene.h"
#include "game/arm/PathManager.h"
#include "game/arm/SteeringStyle.h"
#include "game/loot/HandJewelPlace.h"
#include "game/loot/JewelController.h"
#include "game/loot/SafeController.h"
#include "game/playfield/ObstructionGenerator.h"
#include "game/round/Round.h"
#include "game/round/TraceEvents.h"

namespace lootline {

void HandController::Describe(TypeBuilder<HandController>& t) {
    t.Field("inputType", &HandController::inputType);
    t.Field("maxDistanceForSecond", &HandController::maxDistanceForSecond).Within(kMaxSize).Unit("units/s");
    t.Field("currentWidth", &HandController::currentWidth).Within(kMaxSize).Unit("units");
    t.Field("minZPos", &HandController::minZPos).Within(kMaxPosition).Unit("units");
    t.Field("maxZPos", &HandController::maxZPos).Within(kMaxPosition).Unit("units");
    // Forward motion needs room between the two.
    t.Rule("maxZPos", [](const HandController& h) {
        return h.minZPos < h.maxZPos ? std::string() : "a number above minZPos (" + Json(h.minZPos).dump() + ")";
    });
    t.Field("generateDotDistance", &HandController::generateDotDistance).Within(kMaxSize).Unit("units");
    t.Field("speed", &HandController::speed).AtMost(kMaxSize).Above(0).Unit("units/s");
    t.Field("obstructionManager", &HandController::obstructionManager);
    t.Field("handJewelPlace", &HandController::handJewelPlace);
    t.Field("moveBackAnimTime", &HandController::moveBackAnimTime).AtLeast(0).Unit("s");
    t.Field("distanceCurve", &HandController::distanceCurve);
    t.Field("HRWJ_animTime", &HandController::HRWJ_animTime).AtLeast(0).Unit("s");
    t.Field("HRWJ_rotateCurve", &HandController::HRWJ_rotateCurve);
    t.Field("handGameObject", &HandController::handGameObject);
    t.Method("Freeze", &HandController::Freeze);
    t.Method("MoveBack", &HandController::MoveBack);
    t.Method("StopHand", &HandController::StopHand);
    t.Method("ActivateHand", &HandController::ActivateHand);
}

// ---- life ----

void HandController::OnCreate() { JewelHand::Register(*this, *this); }

void HandController::OnStart() {
    if (!handGameObject) handGameObject = &Owner();
    HandStartMapPosition = HandObject().Xform().Position();
    // As StartHand, without its trace line: the round start that follows writes the limits once.
    PlaceForRound();
    Round& round = Round::Of(*this);
    subscriptions.Add<&HandController::StartHand>(round.OnGameStart, this);
    subscriptions.Add<&HandController::StopHand>(round.OnEndRound, this);
    subscriptions.Add<&HandController::StopHand>(round.OnGameOver, this);
}

void HandController::OnDestroy() { JewelHand::Unregister(*this, *this); }

void HandController::OnUpdate() {
    if (!freeze) return;
    Transform& hand = HandObject().Xform();
    hand.SetPosition(HandFreezePosition);
    HandPositionToPath();
    // The roll about the hand's own axis stays free, so the jewel roll plays while it is held.
    hand.SetEuler(Vec3(HandFreezeRotation.x, HandFreezeRotation.y, hand.Euler().z));
}

void HandController::OnAfterUpdate() {
    Trace& trace = GetScene().GetTrace();
    if (!trace.PeriodicDue()) return;
    const Vec3 p = HandObject().Xform().Position();
    trace.Write(events::handPosition, Json{{"x", p.x}, {"y", p.y}, {"z", p.z}});
}

PathManager* HandController::Path() const { return Round::Of(*this).Instance<PathManager>(); }

void HandController::HandPositionToPath() {
    // The path draws its live point where the hand's own object is.
    if (PathManager* p = Path()) p->SetHandPosition(Xform().Position());
}

SceneObject& HandController::HandObject() const {
    SceneObject* h = handGameObject.Get();
    return h ? *h : Owner();
}

// ---- borders ----

float HandController::WallWidth() const { return Round::Of(*this).WallWidth(); }

float HandController::LeftLimitFor(float border) const { return border + WallWidth() / 2 + currentWidth; }
float HandController::RightLimitFor(float border) const { return border - WallWidth() / 2 - currentWidth; }

float HandController::RightBorder() {
    if (!maxWidthBorder) {
        maxWidthBorder = RightLimitFor(Round::Of(*this).rightBorder);
        TraceBorders();
    }
    return *maxWidthBorder;
}

float HandController::LeftBorder() {
    if (!minWidthBorder) {
        minWidthBorder = LeftLimitFor(Round::Of(*this).leftBorder);
        TraceBorders();
    }
    return *minWidthBorder;
}

void HandController::SetLeftBorder(float value) {
    minWidthBorder = LeftLimitFor(value);
    TraceBorders();
}

void HandController::SetRightBorder(float value) {
    maxWidthBorder = RightLimitFor(value);
    TraceBorders();
}

void HandController::TraceBorders() {
    if (!HasScene()) return;  // a template's hand has no round to keep to
    // The limits as the hand would keep to them now, without filling an empty cache.
    const float left = minWidthBorder ? *minWidthBorder : LeftLimitFor(Round::Of(*this).leftBorder);
    const float right = maxWidthBorder ? *maxWidthBorder : RightLimitFor(Round::Of(*this).rightBorder);
    if (tracedLeft_ == left && tracedRight_ == right) return;
    tracedLeft_ = left;
    tracedRight_ = right;
    GetScene().GetTrace().Write(events::handBorders, Json{{"left", left}, {"right", right}});
}

// ---- steering ----

void HandController::StartHand() {
    PlaceForRound();
    // Written at every round start, even when unchanged.
    tracedLeft_.reset();
    TraceBorders();
}

void HandController::PlaceForRound() {
    currentAngleType = AngleYType::Forward;
    Arest(false, nullptr);
    hasAddedJewel = false;
    actionForOtherObject = true;
    Transform& hand = HandObject().Xform();
    hand.SetPosition(HandStartMapPosition);
    hand.SetEuler(Vec3(0));
    HandPositionToPath();
    if (PathManager* p = Path()) p->CheckStartPointsLocal();
    lastPosition = hand.Position();
    ActivateHand(false);
    canMoveForward = true;
}

void HandController::ActivateHand(bool value) {
    Owner().SetActive(value);
    if (PathManager* p = Path()) {
        p->SetShowPathLocal(value);
        p->CheckStartPointsLocal();
    }
}

void HandController::Rotate(float toAngle) {
    if (!Owner().ActiveInHierarchy() || !StyleOf(inputType).turnsFreely) return;
    Transform& hand = HandObject().Xform();
    const Vec3 e = hand.Euler();
    hand.SetEuler(Vec3(e.x, toAngle, e.z));
}

void HandController::Rotate(bool toLeft) {
    const int turned = (static_cast<int>(currentAngleType) + (toLeft ? 270 : 90)) % 360;
    currentAngleType = static_cast<AngleYType>(turned);
    Transform& hand = HandObject().Xform();
    const Vec3 e = hand.Euler();
    hand.SetEuler(Vec3(e.x, static_cast<float>(turned), e.z));
}

Vec3 HandController::GetTargetVector(float delta) {
    Vec3 p = HandObject().Xform().Position();
    p.x += delta;
    return p;
}

Vec3 HandController::CheckWay(Vec3 from, Vec3 to) {
    ObstructionGenerator* obstacles = obstructionManager.Get();
    return obstacles ? obstacles->CheckWallInWay(from, to, currentWidth) : to;
}

float HandController::WithinBorders(float x) {
    if (x > RightBorder()) return RightBorder();
    if (x < LeftBorder()) return LeftBorder();
    return x;
}

void HandController::Swift(float inDelta, float deltaTime) {
    // A move that is not a number (a zero-width screen upstream) is no move at all.
    if (!std::isfinite(inDelta)) return;
    if (StyleOf(inputType).capsShift) {
        const float sign = inDelta < 0 ? -1.0f : 1.0f;
        inDelta = sign * std::min(std::abs(maxDistanceForSecond * deltaTime), std::abs(inDelta));
    }
    const Vec3 t = GetTargetVector(inDelta);
    Transform& hand = HandObject().Xform();
    const Vec3 r = CheckWay(hand.Position(), t);
    // A sideways move that would touch an obstacle is dropped whole, not shortened.
    if (!PositionsEqual(r, t)) return;
    hand.SetPosition(Vec3(WithinBorders(t.x), t.y, t.z));
    HandPositionToPath();
}

void HandController::MoveForward(float deltaTime) {
    if (!Owner().ActiveInHierarchy()) return;
    Transform& hand = HandObject().Xform();
    const SteeringStyle& style = StyleOf(inputType);
    if (style.advancesByItself && !canMoveForward) return;
    if (style.facesForward) {
        const Vec3 e = hand.Euler();
        hand.SetEuler(Vec3(e.x, 0, e.z));
    }
    const Vec3 p = hand.Position();
    const Vec3 f = Normalized(hand.Forward());
    const float s = speed * deltaTime;

    const float x = WithinBorders(p.x + f.x * s);
    const float y = p.y + f.y * s;
    float z = p.z + f.z * s;
    if (z < minZPos) {
        z = minZPos;
    } else if (z > maxZPos) {
        z = maxZPos;
        // At the far end the step is placed at once, so the obstacle test below has nothing to move.
        hand.SetPosition(Vec3(x, y, maxZPos));
    }
    const Vec3 r = CheckWay(hand.Position(), Vec3(x, y, z));
    hand.SetPosition(r);
    HandPositionToPath();
    PathManager* path = Path();
    if (path) path->SetLastPointPosition_Local(r);

    const Vec3 now = hand.Position();
    if (glm::length(now - lastPosition) > generateDotDistance) {
        if (path) path->AddPoint_Local(now);
        lastPosition = now;
    }
}

void HandController::StopHand() { canMoveForward = false; }

// ---- contacts ----

void HandController::OnTriggerBegin(Collider& other) {
    if (!actionForOtherObject) return;
    if (JewelController* jewel = other.Owner().GetComponent<JewelController>()) jewel->Collect(false);
    // Independently of a jewel on the same object.
    if (other.Owner().GetComponent<SafeController>()) Round::Of(*this).WinRound();
}

// ---- freeze, jewel roll, retraction, arrest ----

void HandController::Freeze(bool value) {
    if (value) {
        HandFreezeRotation = HandObject().Xform().Euler();
        HandFreezePosition = HandObject().Xform().Position();
    }
    freeze = value;
    if (HasScene()) GetScene().GetTrace().Write(events::handFrozen, Json{{"value", value}});
}

void HandController::AddJewel(JewelController* inJewel, bool withRandomRotate) {
    if (!hasAddedJewel) {
        hasAddedJewel = true;
        StartRoutine(HandRotateWithJewel());
    }
    if (HandJewelPlace* holder = handJewelPlace.Get()) holder->AddJewel(inJewel, withRandomRotate);
}

Vec3 HandController::GetCurrentJewelLocalPositonInHand() {
    const HandJewelPlace* holder = handJewelPlace.Get();
    return holder ? holder->GetCurrentJewelLocalPosition() : Vec3(0);
}

HandJewelPlace* HandController::GetCurrentJewelPlace() { return handJewelPlace.Get(); }

void HandController::MoveBack() { StartRoutine(MoveBackCoroutine()); }

Routine HandController::MoveBackCoroutine() {
    Round& round = Round::Of(*this);
    // The path of this hand's round, asked again at each step: it may go while the arm comes home,
    // and then the hand answers as the path's own operations do without one.
    auto path = [&round] { return round.Instance<PathManager>(); };
    if (PathManager* p = path()) p->lineAnimIsEnabled = false;
    const float allDistance = path() ? path()->GetDistancePathLocal() : 0.0f;
    Transform& self = Xform();
    const float zRotate = self.Euler().z;
    const float xRotate = self.Euler().x;
    GetScene().GetTrace().Write(events::handRetractStart, Json{{"length", allDistance}});
    // How far along the path the hand stands: what is left of the arm. The path's own length is
    // no measure of that once the drawn line is trimmed (the samples keep the whole path).
    float along = allDistance;
    co_await Tween(moveBackAnimTime, distanceCurve, [&](float a) {
        const float d = a * allDistance;
        along = std::max(0.0f, std::min(d, allDistance));
        PathManager* p = path();
        const Vec3 at = p ? p->GetPositionForDistanceLocal(d, true) : round.StartPointPosition();
        self.SetPosition(at);
        const Vec3 back = p ? p->GetDirectionForDistanceLocal(d) : round.StartPointDirection();
        // The way back along the path, mirrored in z: the hand keeps facing up the corridor.
        self.LookAt(at + Vec3(back.x, back.y, -back.z), kUp);
        self.SetEuler(Vec3(xRotate, self.Euler().y, zRotate));
    });
    GetScene().GetTrace().Write(events::handRetractEnd, Json{{"length", along}});
    if (RoundHost* host = round.Host()) host->HandIsReturn();
}

Routine HandController::HandRotateWithJewel() {
    float prevAngle = 0;
    co_await Tween(HRWJ_animTime, HRWJ_rotateCurve, [&](float v) {
        const float a = v * 180;
        Xform().Rotate(kForward, a - prevAngle, Space::Self);
        prevAngle = a;
    });
}

void HandController::Arest(bool value, Component* policeHandler) {
    if (SceneObject* old = handscuffsGameObejct.Get()) GetScene().Destroy(old);
    handscuffsGameObejct.Reset();
    if (!value) return;
    const Transform& hand = HandObject().Xform();
    SceneObject* cuffs = nullptr;
    RoundHost* host = Round::Of(*this).Host();
    if (std::shared_ptr<Template> prefab = host ? host->GetHandscuffsPrefab() : nullptr) cuffs = GetScene().Spawn(*prefab);
    GetScene().GetTrace().Write(events::handArrested);
    if (!cuffs) return;
    handscuffsGameObejct = cuffs;
    float yaw = hand.Euler().y;
    // The cuffs turn round when the officer stands on the hand's left as seen along its facing.
    if (const Component* officer = Ref<Component>(policeHandler).Get(); officer && officer->HasScene()) {
        const float hx = hand.Position().x;
        const float ox = officer->Xform().Position().x;
        const float fz = hand.Forward().z;
        if ((hx > ox && fz > 0) || (hx < ox && fz < 0)) yaw += 180;
    }
    cuffs->Xform().SetPosition(hand.Position());
    cuffs->Xform().SetEuler(Vec3(0, yaw, 0));
}

}  // namespace lootline
