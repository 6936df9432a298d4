// Random touch streams through whole rounds of every shipped level in every steering style, set up
// by the runner and played frame by frame: presses, drags, releases, jumps of the pointer (inside
// the screen, far outside it, at huge coordinates), releases without a press, a second finger
// pressing and moving while the first is down, now and then Escape. Whatever the stream, the hand
// keeps to its limits, never ends a frame inside an obstacle piece nor passes one between two
// frames, nothing turns into NaN, nothing is warned about, and the round ends (won, lost or quit)
// or runs on sanely.
//
// Stream i plays level i % 12 in style (i / 12) % 4, with a generator seeded by i, so a failure
// names the one stream to look at. One test per level, so that ctest runs the levels side by side.
// LOOTLINE_TOUCH_STREAMS sets how many streams there are in all: 120 in the test suite (ten a
// level, under a minute on two cores), LOOTLINE_TOUCH_STREAMS=1000 for the long run. The streams
// that found a fault are played every time (the table at the end).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/FrameDriver.h"
#include "app/RoundFile.h"
#include "app/Setup.h"
#include "engine/core/Json.h"
#include "game/arm/HandController.h"
#include "game/playfield/ObstructionController.h"
#include "game/round/Round.h"

using namespace lootline;

namespace {

constexpr int kLevels = 12;
constexpr const char* kStyles[] = {"Standart", "Runner", "LerpRunner", "Rotater"};
constexpr int kScreenW = 540, kScreenH = 960;

int StreamCount() {
    const char* env = std::getenv("LOOTLINE_TOUCH_STREAMS");
    if (!env || !*env) return 120;
    return std::max(0, std::atoi(env));
}

// One stream's fingers, made up a frame at a time. The game sees one pointer (as every backend
// gives it): a second finger shows as a press while one is held and as moves that jump between
// the two fingers, the lift of either as a release.
class TouchStream {
public:
    explicit TouchStream(uint64_t seed) : rng_(seed * 0x9E3779B97F4A7C15ull + 1) {
        frames_ = Uniform(600, 1500);
        // A few streams quit with Escape somewhere in the round.
        if (Chance(0.05)) escapeAt_ = Uniform(60, frames_);
        // Each stream leans its own way: a busy finger or a lazy one, small drags or wild ones.
        pressRate_ = 0.002 + 0.05 * Real();
        wild_ = Real() * 0.1;
    }
    int Frames() const { return frames_; }

    void Frame(int frame, InputState& in) {
        if (frame == escapeAt_) in.PressKey(kKeyEscape);
        if (!down_) {
            if (Chance(pressRate_)) {
                at_ = Anywhere();
                in.PointerDown(at_);
                down_ = true;
            } else if (Chance(0.004)) {
                in.PointerUp();  // a release without a press
            } else if (Chance(0.01)) {
                at_ = Anywhere();
                in.PointerMove(at_);  // a pointer that moves with nothing held (a mouse)
            }
            return;
        }
        if (Chance(0.02)) {  // a finger lifts; with two down, the other one goes on moving
            in.PointerUp();
            if (two_) {
                std::swap(at_, other_);
                two_ = false;
                down_ = Chance(0.5);  // it may go on as a held pointer, or as a hovering one
                if (down_) in.PointerDown(at_);
            } else {
                down_ = false;
            }
            return;
        }
        if (!two_ && Chance(0.004)) {  // a second finger
            two_ = true;
            other_ = at_;
            at_ = Anywhere();
            in.PointerDown(at_);
            return;
        }
        if (two_ && Chance(0.3)) std::swap(at_, other_);  // the other finger's move this time
        if (Chance(wild_)) {
            at_ = Anywhere();  // a jump
        } else {
            const float step = static_cast<float>(Chance(0.1) ? 80 : 12);
            at_ += Vec2(static_cast<float>(Real() * 2 - 1) * step, static_cast<float>(Real() * 2 - 1) * step);
        }
        if (Chance(0.8)) in.PointerMove(at_);
    }

private:
    double Real() { return std::uniform_real_distribution<double>(0, 1)(rng_); }
    bool Chance(double p) { return Real() < p; }
    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    Vec2 Anywhere() {
        const double r = Real();
        if (r < 0.85) return {static_cast<float>(Real() * kScreenW), static_cast<float>(Real() * kScreenH)};
        if (r < 0.97)  // off the screen by up to a screen
            return {static_cast<float>((Real() * 3 - 1) * kScreenW), static_cast<float>((Real() * 3 - 1) * kScreenH)};
        const float huge = static_cast<float>(std::pow(10.0, 3 + Real() * 35));  // up to 1e38
        return {Chance(0.5) ? huge : -huge, static_cast<float>(Real() * kScreenH)};
    }

    std::mt19937_64 rng_;
    int frames_ = 0, escapeAt_ = -1;
    double pressRate_ = 0, wild_ = 0;
    bool down_ = false, two_ = false;
    Vec2 at_{0}, other_{0};
};

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Whether the segment from a to b (x and z) comes nearer than `r` to the box, short of its far
// face: the hand's centre keeps its clearance from a piece's drawn box, round at the corners, and
// a piece never holds a hand that has passed its far face. Sampled finely: a step is at most the
// corridor's width, and the nearest approach that counts is a clearance deep.
bool SegmentEntersHeld(Vec3 a, Vec3 b, float xMin, float xMax, float zMin, float zMax, float r) {
    const auto gap = [](float v, float lo, float hi) { return v < lo ? lo - v : v > hi ? v - hi : 0.0f; };
    constexpr int kSamples = 256;
    for (int k = 0; k <= kSamples; ++k) {
        const float t = static_cast<float>(k) / kSamples;
        const float x = a.x + (b.x - a.x) * t, z = a.z + (b.z - a.z) * t;
        const float gx = gap(x, xMin, xMax), gz = gap(z, zMin, zMax);
        if (z <= zMax && gx * gx + gz * gz < r * r) return true;
    }
    return false;
}

struct StreamOutcome {
    std::string outcome;  // won, lost, quit, playing
    std::string fault;    // empty: every check held
};

// Plays stream `index` on `level` (from 1) in `style`; the first broken check ends it.
StreamOutcome PlayStream(int index, int level, const std::string& style) {
    const std::string assets = std::string(LOOTLINE_SOURCE_DIR) + "/assets";
    const std::string store =
        (std::filesystem::temp_directory_path() / ("lootline-touch-" + std::to_string(::getpid()) + "-" + std::to_string(index)))
            .string();
    std::filesystem::remove(store);
    RunOptions o;
    o.headless = true;
    o.assets = assets;
    o.scene = StyleScene(style);
    o.level = level;
    o.store = store;
    o.seed = static_cast<uint64_t>(index) + 1;
    StreamOutcome result{"playing", {}};
    Result<std::unique_ptr<Session>> made = SetUpRun(o);
    if (!made) return {"", made.Error().Message()};
    std::unique_ptr<Session> session = std::move(*made);
    Scene& scene = *session->scene;
    Trace& trace = scene.GetTrace();
    trace.Capture(true);
    scene.GetLog().SetEcho(false, false);
    scene.Input().SetScreenSize(kScreenW, kScreenH);
    Application& app = Application::Get();
    FrameDriver driver(scene, app, nullptr);
    TouchStream stream(static_cast<uint64_t>(index));

    HandController* hand = nullptr;
    std::vector<const ObstructionController*> pieces;
    float left = -1e9f, right = 1e9f;
    bool running = false, wasSteered = false, decided = false;
    Vec3 last{0};
    int decidedAt = 0;
    size_t seen = 0;
    constexpr float kEps = 1e-3f;
    std::ostringstream fault;
    for (int f = 1; f <= stream.Frames() && !app.QuitRequested(); ++f) {
        stream.Frame(f, scene.Input());
        driver.Run(f, static_cast<float>(o.dt));
        if (!hand) hand = scene.FindFirst<HandController>(true);
        if (!hand) {
            fault << "no hand in the scene";
            break;
        }
        const std::vector<Json>& lines = trace.Captured();
        for (; seen < lines.size(); ++seen) {
            const Json& j = lines[seen];
            const std::string e = j.value("event", "");
            if (e == "handBorders") {
                left = j["left"].get<float>();
                right = j["right"].get<float>();
            } else if (e == "GameStart") {
                running = true;
                pieces.clear();
                for (const ObstructionController* p : scene.FindAll<ObstructionController>())
                    if (!p->itIsSideWall) pieces.push_back(p);
            } else if (e == "EndRound" || e == "GameOver") {
                running = false;
                if (!decided) decidedAt = f;
                decided = true;
                result.outcome = e == "EndRound" ? "won" : "lost";
            } else if (e == "log" && j.contains("level")) {
                fault << "a " << j.value("level", "") << ": " << j.value("text", "");
            }
        }
        if (!fault.str().empty()) break;
        const SceneObject& handObject = hand->handGameObject ? *hand->handGameObject.Get() : hand->Owner();
        const Vec3 p = handObject.Xform().Position();
        if (!Finite(p) || !Finite(handObject.Xform().Euler())) {
            fault << "the hand is not finite";
            break;
        }
        const bool steered = running && !hand->freeze && hand->Owner().ActiveInHierarchy();
        if (steered) {
            if (p.x < left - kEps || p.x > right + kEps || p.z < hand->minZPos - kEps || p.z > hand->maxZPos + kEps) {
                fault << "the hand at x " << p.x << ", z " << p.z << " is outside its limits (x " << left << " to " << right
                      << ")";
                break;
            }
            for (const ObstructionController* piece : pieces) {
                const Footprint box = piece->GetFootprint();
                const float r = hand->currentWidth - kEps;
                const Vec3 from = wasSteered ? last : p;
                // A frame's step may be two moves (forward, then sideways): the hand went through
                // the piece only if neither the straight way nor that one keeps out of it.
                const Vec3 corner{from.x, from.y, p.z};
                auto enters = [&](Vec3 a, Vec3 b) { return SegmentEntersHeld(a, b, box.MinX(), box.MaxX(), box.MinZ(), box.MaxZ(), r); };
                if (enters(from, p) && (enters(from, corner) || enters(corner, p))) {
                    fault << "the hand went from x " << from.x << ", z " << from.z << " to x " << p.x << ", z " << p.z
                          << " through the piece '" << piece->Owner().Name() << "' at x " << box.x << ", z " << box.z
                          << " (" << 2 * box.halfWidth << " by " << 2 * box.halfLength << ")";
                    break;
                }
            }
            if (!fault.str().empty()) break;
        }
        wasSteered = steered;
        last = p;
        // Everything else that moves, now and then (a NaN spreads: it shows up soon anywhere).
        if (f % 30 == 0) {
            std::vector<const SceneObject*> open(scene.Roots().begin(), scene.Roots().end());
            while (!open.empty() && fault.str().empty()) {
                const SceneObject* object = open.back();
                open.pop_back();
                if (!Finite(object->Xform().Position())) fault << "object '" << object->Name() << "' is not finite";
                for (size_t c = 0; c < object->Xform().ChildCount(); ++c)
                    open.push_back(&object->Xform().Child(c).Owner());
            }
            if (!fault.str().empty()) break;
        }
        if (decided && f - decidedAt > 240) break;  // two seconds of what follows the outcome
    }
    if (app.QuitRequested() && result.outcome == "playing") result.outcome = "quit";
    if (!fault.str().empty()) {
        std::ostringstream where;
        where << "stream " << index << " (level " << level << ", " << style << "), frame "
              << (trace.Captured().empty() ? 0 : trace.Captured().back().value("frame", 0)) << ": " << fault.str();
        result.fault = where.str();
    }
    scene.End();
    session.reset();
    std::filesystem::remove(store);
    return result;
}

class RandomTouch : public ::testing::TestWithParam<int> {};

TEST_P(RandomTouch, TheHandKeepsToItsLimitsAndOutOfObstaclesAndEveryRoundEndsOrRunsOn) {
    const int level = GetParam();
    const int streams = StreamCount();
    std::map<std::string, int> outcomes;
    int played = 0;
    for (int i = level - 1; i < streams; i += kLevels) {
        const StreamOutcome r = PlayStream(i, level, kStyles[(i / kLevels) % 4]);
        if (!r.fault.empty()) ADD_FAILURE() << r.fault;
        ++outcomes[r.outcome];
        ++played;
    }
    std::string summary;
    for (const auto& [outcome, n] : outcomes) summary += outcome + " " + std::to_string(n) + " ";
    RecordProperty("outcomes", summary);
    std::printf("level %d: %d streams: %s\n", level, played, summary.c_str());
    EXPECT_EQ(outcomes.count(""), 0u);  // every stream set up
}

// The streams that found a fault, each played whatever the count.
TEST(RandomTouchFound, TheStreamsThatFoundAFaultPlayCleanly) {
    struct Found {
        int stream;
        const char* fault;
    };
    const Found found[] = {
        // Level 2, Runner: the finger jumped across the screen in one frame and dragged the hand
        // from one side of an obstacle piece to the other (the step ended beyond the piece, so
        // the obstacle test, which looked only at where a step ends, let it through).
        {13, "the hand crossed an obstacle piece in one sideways step"},
    };
    for (const Found& f : found) {
        SCOPED_TRACE(f.fault);
        const StreamOutcome r = PlayStream(f.stream, f.stream % kLevels + 1, kStyles[(f.stream / kLevels) % 4]);
        EXPECT_EQ(r.fault, "");
        EXPECT_NE(r.outcome, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, RandomTouch, ::testing::Range(1, kLevels + 1),
                         [](const ::testing::TestParamInfo<int>& p) { return "Level" + std::to_string(p.param); });

}  // namespace
