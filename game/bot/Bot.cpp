#include "game/bot/Bot.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "game/arm/HandController.h"
#include "game/arm/SteeringStyle.h"
#include "game/input/InputController.h"
#include "game/loot/JewelController.h"
#include "game/loot/SafeController.h"
#include "game/playfield/ObstructionController.h"
#include "game/police/PoliceController.h"
#include "game/round/Round.h"
#include "game/round/TraceEvents.h"

namespace lootline {

namespace {

constexpr float kWatchAfterEnd = 0.5f;  // s: the round's end still traced after the outcome
constexpr float kStillLimit = 3.0f;     // s without moving before the bot calls the hand stuck
// The finger's moves are measured in points, as the touch surface measures them.
constexpr float kMaxDragPx = 12;        // a finger's largest move in one frame
constexpr float kEdgePx = 20;           // a finger this near the screen's edge lifts and comes back
constexpr float kSwipePx = 40;
constexpr float kLookAhead = 1.0f;      // units: the free turn heads for the route this far ahead
constexpr float kStartWait = 0.5f;      // s: a hand not under way by then is read where it stands

// Rounds to hundredths in double, so 1.2345 is traced as 1.23 without float digits trailing
// behind.
Json PointsJson(const std::vector<Waypoint>& points) {
    Json out = Json::array();
    for (const Waypoint& p : points)
        out.push_back(Json::array({std::round(static_cast<double>(p.x) * 100) / 100, std::round(static_cast<double>(p.z) * 100) / 100}));
    return out;
}

}  // namespace

const char* BotOutcomeName(BotOutcome o) {
    switch (o) {
        case BotOutcome::Playing: return "playing";
        case BotOutcome::Won: return "won";
        case BotOutcome::Caught: return "caught";
        case BotOutcome::NoRoute: return "noRoute";
        case BotOutcome::Stuck: return "stuck";
    }
    return "";
}

Bot::Bot(Scene& scene, BotAim aim) : scene_(scene), aim_(aim) {}
Bot::~Bot() = default;

// NoRoute and Stuck finish at once; Won and Caught wait until endedFor_, which only Frame
// advances, reaches kWatchAfterEnd.
bool Bot::Finished() const {
    if (outcome_ == BotOutcome::Playing) return false;
    if (outcome_ == BotOutcome::NoRoute || outcome_ == BotOutcome::Stuck) return true;
    return endedFor_ >= kWatchAfterEnd;
}

void Bot::End(BotOutcome o, const std::string& reason) {
    if (outcome_ != BotOutcome::Playing) return;
    outcome_ = o;
    Json f{{"outcome", BotOutcomeName(o)}};
    if (!reason.empty()) f["reason"] = reason;
    scene_.GetTrace().Write(events::botEnd, f);
}

void Bot::Won() { End(BotOutcome::Won); }
void Bot::Caught() { End(BotOutcome::Caught); }

void Bot::Gesture(const char* kind, const Json& extra) {
    Json f = extra;
    f["kind"] = kind;
    scene_.GetTrace().Write(events::botGesture, f);
}

void Bot::Press(float x, const char* why) {
    // Positions are kept in points and scaled to pixels only when handed to the input: at 2 pixels
    // per point, x 100 is sent as 200.
    fingerX_ = x;
    scene_.Input().PointerDown(Vec2(x, fingerY_) * scene_.Input().PixelsPerPoint());
    down_ = true;
    pressFrames_ = 0;
    Gesture("press", Json{{"x", x}, {"why", why}});
}

void Bot::Move(float x) {
    if (x == fingerX_) return;
    fingerX_ = x;
    scene_.Input().PointerMove(Vec2(x, fingerY_) * scene_.Input().PixelsPerPoint());
}

void Bot::Release(const char* why) {
    scene_.Input().PointerUp();
    down_ = false;
    releasedFor_ = 0;
    Gesture("release", Json{{"why", why}});
}

void Bot::ReadLevel(HandController& hand) {
    LevelPicture& p = picture_;
    p.left = hand.LeftBorder();
    p.right = hand.RightBorder();
    const Vec3 at = hand.Owner().Xform().Position();
    p.startX = at.x;
    p.startZ = at.z;
    p.maxZ = hand.maxZPos;
    p.clearance = hand.currentWidth;
    if (const SphereCollider* sphere = hand.Owner().GetComponent<SphereCollider>()) p.handRadius = sphere->radius;
    for (ObstructionController* o : scene_.FindAll<ObstructionController>()) {
        if (o->itIsSideWall) continue;
        p.obstacles.push_back(o->GetFootprint());
    }
    for (PoliceController* o : scene_.FindAll<PoliceController>()) {
        const SceneObject* body = o->thisGameObject.Get();
        const Vec3 c = (body ? *body : o->Owner()).Xform().Position();
        p.officers.push_back({c.x, c.z, o->showDistance});
    }
    if (SafeController* safe = scene_.FindFirst<SafeController>()) {
        const Vec3 c = safe->Owner().Xform().Position();
        p.safe = {c.x, c.z, 1.2f, 1.0f};
        if (const auto* box = dynamic_cast<const BoxCollider*>(safe->thisCollider.Get())) {
            const Vec3 s = box->size;
            p.safe = {c.x + box->center.x, c.z + box->center.z, s.x / 2, s.z / 2};
        }
    } else {
        p.safe = {0, p.maxZ + 100, 0, 0};
    }
    // The jewels on the way; those shown in the safe are its loot, not the corridor's.
    for (JewelController* j : scene_.FindAll<JewelController>()) {
        const Vec3 c = j->Owner().Xform().Position();
        if (c.z >= p.safe.z - p.safe.halfLength) continue;
        p.jewels.push_back({c.x, c.z, p.handRadius + 0.25f});
    }
}

void Bot::Frame(float dt) {
    releasedFor_ += 1;
    if (down_) pressFrames_ += 1;
    if (!hand_.Get()) hand_ = scene_.FindFirst<HandController>(true);
    if (!surface_.Get()) surface_ = scene_.FindFirst<InputController>(true);
    HandController* hand = hand_.Get();
    InputController* surface = surface_.Get();
    if (outcome_ != BotOutcome::Playing) {
        endedFor_ += dt;
        if (down_) Release("the round is decided");
        return;
    }
    if (!hand || !surface) return;
    if (!subscribed_) {
        Round& round = Round::Of(*hand);
        subscriptions_.Add<&Bot::Won>(round.OnEndRound, this);
        subscriptions_.Add<&Bot::Caught>(round.OnGameOver, this);
        subscribed_ = true;
    }
    const float width = scene_.Input().ScreenPoints().x;
    const UiImage* image = surface->thisImage.Get();
    const bool accepting = image && image->AcceptsPointer();
    const SteeringStyle& style = StyleOf(hand->GetCurrentInputType());
    // The first press starts the round, as a player's tap on the start screen.
    if (surface->firstTouch) {
        if (accepting && !down_ && releasedFor_ > 1) Press(width / 2, "start");
        return;
    }
    if (!hand->Owner().ActiveInHierarchy()) return;
    // Without steering the finger of the first press stays where it is: no plan, no gesture.
    if (aim_ == BotAim::Still && !planned_) {
        planned_ = true;
        ReadLevel(*hand);
        scene_.GetTrace().Write(events::botPlan, Json{{"aim", "still"}, {"style", style.name}, {"found", true},
                                                        {"officers", picture_.officers.size()}, {"jewelsOnLevel", picture_.jewels.size()}});
    }
    // A round after the first opens with the surface pressed already, and the hand shows at its
    // start before it is under way; in a first round (and a level's proof) the bot reads the
    // level with the hand a step on. The route's grid is laid from where the hand stands, so a
    // start a part of a step apart can miss a passage that only just fits: read the level, in
    // every round, once the hand has left its start.
    if (!planned_ && hand->Owner().Xform().Position().z <= hand->HandStartMapPosition.z && waitedForStart_ < kStartWait) {
        waitedForStart_ += dt;
        if (!style.advancesByItself && accepting && !down_ && releasedFor_ > 1) Press(width / 2, "steer");
        return;
    }
    if (!planned_) {
        planned_ = true;
        ReadLevel(*hand);
        PlanSettings settings;
        switch (style.gesture) {
            case SteerGesture::QuarterTurn: settings.rightAngles = true; break;
            case SteerGesture::FreeTurn: settings.maxSlope = 1.2f; break;
            default:
                settings.maxSlope = 1.5f;
                if (style.capsShift && hand->speed > 0)
                    settings.maxSlope = std::min(settings.maxSlope, 0.7f * hand->maxDistanceForSecond / hand->speed);
                break;
        }
        plan_ = PlanRoute(picture_, aim_, settings);
        Json f{{"aim", aim_ == BotAim::Win ? "win" : "lose"}, {"style", style.name}, {"found", plan_.found},
               {"officers", picture_.officers.size()}, {"jewels", plan_.jewels}, {"jewelsOnLevel", picture_.jewels.size()}, {"waypoints", PointsJson(plan_.Corners())}};
        if (!plan_.found) f["reason"] = plan_.reason;
        if (plan_.canGetStuck) f["canGetStuck"] = plan_.stuckReason;
        scene_.GetTrace().Write(events::botPlan, f);
        if (!plan_.found) {
            End(BotOutcome::NoRoute, plan_.reason);
            if (down_) Release("no route");
            return;
        }
    }
    // A hand that stays where it is for long will not end the round.
    const Vec3 at = hand->Owner().Xform().Position();
    if (at.z > bestZ_ + 0.02f || !accepting) {
        bestZ_ = std::max(bestZ_, at.z);
        stillFor_ = 0;
    } else if (style.gesture != SteerGesture::QuarterTurn || hand->currentAngleType == AngleYType::Forward) {
        stillFor_ += dt;
    }
    if (stillFor_ > kStillLimit) {
        char text[120];
        std::snprintf(text, sizeof text, "the hand made no way for %.0f s at x %.2f, z %.2f", static_cast<double>(kStillLimit),
                      static_cast<double>(at.x), static_cast<double>(at.z));
        scene_.GetTrace().Write(events::botStuck, Json{{"x", at.x}, {"z", at.z}});
        End(BotOutcome::Stuck, text);
        if (down_) Release("stuck");
        return;
    }
    if (!accepting || aim_ == BotAim::Still) return;
    switch (style.gesture) {
        case SteerGesture::Shift: SteerShift(*hand, dt); break;
        case SteerGesture::FreeTurn: SteerFreeTurn(*hand, *surface); break;
        case SteerGesture::QuarterTurn: SteerQuarterTurn(*hand, dt); break;
        case SteerGesture::None: break;
    }
}

void Bot::SteerShift(HandController& hand, float dt) {
    const float width = scene_.Input().ScreenPoints().x;
    const SteeringStyle& style = StyleOf(hand.GetCurrentInputType());
    if (!down_) {
        if (releasedFor_ > 1) Press(width / 2, "steer");
        return;
    }
    const Vec3 at = hand.Owner().Xform().Position();
    // Aims where the hand will be in three frames: at speed 4 and 60 frames a second, 0.2 units
    // ahead.
    const float target = plan_.XAt(at.z + hand.speed * dt * 3);
    // Inverts the surface's shift, which moves dragFactor units per screen width. On a screen 400
    // points wide with factor 15, a lack of 0.3 units needs a drag of 8 points.
    float px = (target - at.x) * width / (style.dragFactor > 0 ? style.dragFactor : 1);
    if (std::abs(px) < 0.05f) return;
    px = std::clamp(px, -kMaxDragPx, kMaxDragPx);
    const float next = fingerX_ + px;
    // Shift counts only the drag since the last frame, so lifting here and pressing again at the
    // middle gives the finger new room without undoing the steering.
    if (next < kEdgePx || next > width - kEdgePx) {
        Release("recentre");
        return;
    }
    Move(next);
}

void Bot::SteerFreeTurn(HandController& hand, const InputController& surface) {
    const float width = scene_.Input().ScreenPoints().x;
    if (!down_) {
        if (releasedFor_ > 1) Press(width / 2, "steer");
        return;
    }
    if (pressFrames_ < 1) return;  // the surface takes the press position on the press's own frame
    const Vec3 at = hand.Owner().Xform().Position();
    const float target = plan_.XAt(at.z + kLookAhead * 0.5f);
    const float yaw = std::clamp(std::atan2(target - at.x, kLookAhead) * 57.29578f, -70.0f, 70.0f);
    const InputController::FreeTurnView turn = surface.FreeTurn();
    const float span = turn.halfTurnDrag > 0 ? turn.halfTurnDrag : width;
    Move(turn.pressX + (yaw - turn.baseAngle) / 180 * span);
}

void Bot::SteerQuarterTurn(HandController& hand, float dt) {
    const float width = scene_.Input().ScreenPoints().x;
    // A swipe: down, aside on the next frame (the turn), up on the one after.
    if (down_) {
        if (pressFrames_ == 1) {
            Move(fingerX_ + (fingerX_ > width / 2 ? kSwipePx : -kSwipePx));
        } else if (pressFrames_ >= 2) {
            Release("swipe");
        }
        return;
    }
    if (releasedFor_ < 1) return;
    const Vec3 at = hand.Owner().Xform().Position();
    const float step = hand.speed * dt;  // the hand's way in one frame of the round
    const AngleYType heading = hand.currentAngleType;
    auto swipe = [&](bool right, const char* why) {
        // The swipe's side is where the press starts off centre: the move goes on that way.
        Press(width / 2 + (right ? 1.0f : -1.0f), why);
        Gesture("turn", Json{{"to", right ? "right" : "left"}, {"x", at.x}, {"z", at.z}});
    };
    if (heading == AngleYType::Forward) {
        const float need = plan_.XAt(at.z + 2.5f * step) - at.x;
        if (std::abs(need) > 2.5f * step) swipe(need > 0, "aside");
        return;
    }
    if (heading == AngleYType::Back) {
        swipe(true, "about");
        return;
    }
    const float dir = heading == AngleYType::Right ? 1.0f : -1.0f;
    const float left = (plan_.XAt(at.z + 2.5f * step) - at.x) * dir;
    // Two more steps go by before the turn back takes effect.
    if (left <= 2.0f * step) swipe(dir < 0, "ahead");
}

}  // namespace lootline
