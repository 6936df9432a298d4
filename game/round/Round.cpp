/*
 * Keeps the live rounds in one process-wide list, whose last entry is the current one, and passes
 * game calls on to the manager registered with a round. The statics start from the current round
 * and the instance forms from their own, sharing helpers where both need the same neutral answer.
 * Border values are stored in the round, so they hold without a manager, while placing the walls
 * is the manager's work.
 */
#include "game/round/Round.h"

#include <algorithm>
#include <vector>

namespace lootline {

namespace {
constexpr Vec3 kFallbackStartPoint{0, 3.5f, -12};

// The live rounds, the current one last. Only the rounds themselves change it.
std::vector<Round*>& LiveRounds() {
    // Built on the first call, so even a round created during static initialisation finds the list
    // ready.
    static std::vector<Round*> rounds;
    return rounds;
}
}  // namespace

Round::Round(Scene& scene) {
    (void)scene;
    LiveRounds().push_back(this);
}

Round::~Round() {
    auto& rounds = LiveRounds();
    rounds.erase(std::remove(rounds.begin(), rounds.end(), this), rounds.end());
}

Round& Round::Of(const Component& c) { return c.GetScene().Service<Round>(); }

Round* Round::Current() {
    const auto& rounds = LiveRounds();
    return rounds.empty() ? nullptr : rounds.back();
}

// Moves this round to the back without duplicating it: with [A, B], a call on A gives [B, A], and
// if A is then destroyed B is current again.
void Round::MakeCurrent() {
    auto& rounds = LiveRounds();
    if (!rounds.empty() && rounds.back() == this) return;
    rounds.erase(std::remove(rounds.begin(), rounds.end(), this), rounds.end());
    rounds.push_back(this);
}

void Round::Step(FramePoint point) {
    // The second point matters when another round became current during the frame, for example by
    // being created in it: this one takes the place back.
    if (point == FramePoint::FrameStart || point == FramePoint::EndOfFrame) MakeCurrent();
}

// ---- the manager ----

bool Round::RegisterHost(RoundHost& host, const Component& owner) {
    // Registering the same live host again answers true and changes nothing; a host whose
    // component has died counts as none and is replaced.
    if (RoundHost* live = Host()) return live == &host;
    host_ = &host;
    hostLife_ = owner.Life();
    return true;
}

void Round::UnregisterHost(const RoundHost& host) {
    // A manager that was refused can call this without removing the one in place.
    if (host_ != &host) return;
    host_ = nullptr;
    hostLife_.reset();
}

// The liveness record is checked before the pointer is handed out. A missing record means no host
// here, unlike in Slot, where it means alive until unregistered.
RoundHost* Round::Host() const { return host_ && hostLife_ && hostLife_->alive ? host_ : nullptr; }

RoundHost* Round::CurrentHost() {
    const Round* r = Current();
    return r ? r->Host() : nullptr;
}

// The neutral answers without a manager, shared by the statics and the instance forms.
namespace {
Vec3 StartPointOf(RoundHost* h) { return h ? h->GetStartPointPosition() : kFallbackStartPoint; }
Vec3 StartDirectionOf(RoundHost* h) { return h ? h->GetStartPointDirection() : kForward; }
float WallWidthOf(RoundHost* h) { return h ? h->GetWallWidth() : 1.0f; }
HandController* HandOf(RoundHost* h) { return h ? h->Hand() : nullptr; }
}  // namespace

Vec3 Round::StartPointPosition() const { return StartPointOf(Host()); }
Vec3 Round::StartPointDirection() const { return StartDirectionOf(Host()); }
float Round::WallWidth() const { return WallWidthOf(Host()); }
HandController* Round::HostHand() const { return HandOf(Host()); }

// ---- statics ----

HandController* Round::Hand() { return HandOf(CurrentHost()); }

Vec3 Round::PlacePosition() {
    RoundHost* h = CurrentHost();
    return h ? h->PlacePosition() : Vec3(0);
}

Vec3 Round::GetStartPointPosition() { return StartPointOf(CurrentHost()); }

Vec3 Round::GetStartPointDirection() { return StartDirectionOf(CurrentHost()); }

SceneObject* Round::GetCurrentPath() {
    RoundHost* h = CurrentHost();
    return h ? h->GetCurrentPath() : nullptr;
}

std::shared_ptr<Template> Round::GetHandscuffsPrefab() {
    RoundHost* h = CurrentHost();
    return h ? h->GetHandscuffsPrefab() : nullptr;
}

float Round::LeftBorder() {
    const Round* r = Current();
    return r ? r->leftBorder : -3;
}

float Round::RightBorder() {
    const Round* r = Current();
    return r ? r->rightBorder : 3;
}

bool Round::StartRoundClicked() {
    const Round* r = Current();
    return r && r->startRoundClicked;
}

// The flag is cleared before the event is raised, so handlers that read it already see the round
// as over.
void Round::EndWithoutHost(bool won) {
    if (RoundPublisher* p = Instance<RoundPublisher>()) p->ReportGameFinished(won, 0);
    startRoundClicked = false;
    (won ? OnEndRound : OnGameOver).Raise();
}

void Round::LoseRound() {
    if (RoundHost* h = Host()) {
        h->GameOver();
    } else {
        EndWithoutHost(false);
    }
}

void Round::WinRound() {
    if (RoundHost* h = Host()) {
        h->FinishRound();
    } else {
        EndWithoutHost(true);
    }
}

void Round::GameOver() {
    if (Round* r = Current()) r->LoseRound();
}

void Round::FinishRound() {
    if (Round* r = Current()) r->WinRound();
}

// ---- side walls and play borders ----

void Round::SetLeftWall(WallController* wall) {
    if (RoundHost* h = CurrentHost(); h && wall) h->SetLeftWall(wall);
}

void Round::SetRightWall(WallController* wall) {
    if (RoundHost* h = CurrentHost(); h && wall) h->SetRightWall(wall);
}

// The value is stored first because the host places the wall from leftBorder.
void Round::MoveLeftBorder(float value) {
    leftBorder = value;
    if (RoundHost* h = Host()) {
        h->InitLeftWall();
    } else {
        needInitLeftWall = true;
    }
}

void Round::MoveRightBorder(float value) {
    rightBorder = value;
    if (RoundHost* h = Host()) {
        h->InitRightWall();
    } else {
        needInitRightWall = true;
    }
}

void Round::SetLeftBorder(float value) {
    if (Round* r = Current()) r->MoveLeftBorder(value);
}

void Round::SetRightBorder(float value) {
    if (Round* r = Current()) r->MoveRightBorder(value);
}

bool Round::NeedInitLeftWall() {
    const Round* r = Current();
    return r && r->needInitLeftWall;
}

bool Round::NeedInitRightWall() {
    const Round* r = Current();
    return r && r->needInitRightWall;
}

float Round::GetWallWidth() { return WallWidthOf(CurrentHost()); }

// Each name must be a parameterless void method of both Round and RoundHost, since one expansion
// defines the static and calls the host's method of the same name.
#define LOOTLINE_ROUND_REPORT(name)             \
    void Round::name() {                        \
        if (RoundHost* h = CurrentHost()) h->name(); \
    }
LOOTLINE_ROUND_REPORT(StartHide)
LOOTLINE_ROUND_REPORT(ThiefHandForward)
LOOTLINE_ROUND_REPORT(CameraAnimStartComplete)
LOOTLINE_ROUND_REPORT(CameraHasBringCloserGameOver)
LOOTLINE_ROUND_REPORT(AllJewelFromSafeCollect)
LOOTLINE_ROUND_REPORT(HandIsReturn)
LOOTLINE_ROUND_REPORT(CameraIsMoving)
LOOTLINE_ROUND_REPORT(ArrowHasUp)
LOOTLINE_ROUND_REPORT(AllJewelInScene)
#undef LOOTLINE_ROUND_REPORT

}  // namespace lootline
