#include "game/generate/LevelProof.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include "engine/platform/KeyValueStore.h"
#include "engine/render/Font.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UiText.h"
#include "game/arm/HandController.h"
#include "game/bot/Bot.h"
#include "game/feedback/OfficerSigns.h"
#include "game/flow/LevelData.h"
#include "game/flow/Manager.h"
#include "game/police/PoliceController.h"
#include "game/police/PoliceRangeView.h"
#include "game/round/Round.h"
#include "game/sound/SoundCues.h"

namespace lootline {

uint32_t NextProofSeed(uint32_t seed) {
    // An odd increment and a multiplier of 1 mod 4: every seed comes round once in 2^32 steps.
    return seed * 747796405u + 2891336453u;
}

const char* StyleScenePath(InputType style) {
    switch (style) {
        case InputType::Standart: return "game/standart.json";
        case InputType::Runner: return "game/runner.json";
        case InputType::LerpRunner: return "game/lerprunner.json";
        case InputType::Rotater: return "game/rotater.json";
    }
    return "game/runner.json";
}

namespace {

const char* AimName(BotAim aim) {
    switch (aim) {
        case BotAim::Win: return "win";
        case BotAim::Lose: return "lose";
        case BotAim::Still: return "still";
    }
    return "";
}

// One round of the proof: a scene of its own with the one level in its catalogue, and its bot.
struct ProofRound {
    BotAim aim = BotAim::Win;
    MemoryStore store;
    std::unique_ptr<Scene> scene;
    std::unique_ptr<Bot> bot;
    int64_t frames = 0;
    bool halfway = false;  // the first frame's first half has run (Scene::StepFrameUpdates)
    // The unsteered round: a hand that has set off and then stands still this long is held by a
    // row, and nothing will steer it round: the round cannot be won (the bot itself waits 3 s).
    static constexpr int kStillFrames = 120;
    Ref<HandController> hand;
    float startZ = 0, bestZ = 0;
    int stillFor = 0;
    bool moved = false;

    bool HeldStill() {
        if (!hand.Get()) {
            hand = scene->FindFirst<HandController>(true);
            if (HandController* h = hand.Get()) startZ = bestZ = h->Owner().Xform().Position().z;
            return false;
        }
        const float z = hand.Get()->Owner().Xform().Position().z;
        if (z > bestZ + 1e-3f) {
            bestZ = z;
            stillFor = 0;
            moved = moved || z > startZ + 0.05f;
            return false;
        }
        return moved && ++stillFor >= kStillFrames;
    }

    ~ProofRound() {
        bot.reset();
        if (!scene) return;
        KeepFonts(*scene);
        scene->End();
    }

    // Fonts are shared while some text holds them and baked again after (a few milliseconds a
    // round): the proof's rounds keep those of the first round's texts for the program's life.
    static void KeepFonts(const Scene& s) {
        static std::vector<std::shared_ptr<const Font>> kept;
        if (!kept.empty()) return;
        for (const UiText* text : s.FindAll<UiText>(true))
            if (const std::shared_ptr<const Font>& f = text->LoadedFont(); f && std::find(kept.begin(), kept.end(), f) == kept.end())
                kept.push_back(f);
    }
};

}  // namespace

struct LevelProof::State {
    AssetDatabase& assets;
    InputType style;
    int step;
    uint32_t requested;
    uint32_t seed;
    int tried = 0;
    bool done = false;
    bool taken = false;
    Problem problem;
    ProvenLevel proven;

    std::shared_ptr<Template> scene;  // the style's scene
    bool madeLevel = false;           // the current seed's level is laid out (a unit)
    bool laidOut = false;             // ... and baked into its template (the next unit)
    GeneratedLevel level;
    std::shared_ptr<Template> baked;
    bool hasOfficers = false;
    std::vector<BotAim> aims;  // the rounds still to play for this seed
    std::unique_ptr<ProofRound> round;
    double winSeconds = 0;

    State(AssetDatabase& a, uint32_t s, int st, InputType sty) : assets(a), style(sty), step(st), requested(s), seed(s) {}

    void Fail(Problem p) {
        problem = std::move(p);
        done = true;
    }

    // The current seed fails: the next one of the chain, or the end of it.
    void Replace(const std::string& why) {
        proven.failures.push_back("seed " + std::to_string(seed) + ": " + why);
        round.reset();
        laidOut = false;
        madeLevel = false;
        ++tried;
        if (tried >= kMaxProofSeeds) {
            Fail(Problem{GeneratedLevelName(requested, step), "",
                         "a level that passes its proof within " + std::to_string(kMaxProofSeeds) + " seeds of the chain"});
            return;
        }
        seed = NextProofSeed(seed);
    }

    // The kinds of unit, for the guess of the next one's cost (NextUnitSeconds).
    enum Kind { kLayout, kTemplate, kSetUp, kFirstHalf, kSecondHalf, kFrame, kKinds };
    Kind NextKind() const {
        if (!laidOut) return madeLevel ? kTemplate : kLayout;
        if (!round) return kSetUp;
        if (round->frames == 0) return round->halfway ? kSecondHalf : kFirstHalf;
        return kFrame;
    }
    // [s] Per kind, the recent peak of its units' cost in this thread: a kind's costly units (the
    // first round's navigation bake, a layout) come again in the next seed or proof.
    static double& Peak(Kind k) {
        thread_local double peaks[kKinds] = {};
        return peaks[k];
    }

    // One unit of work: a layout, its template, a round's set-up, the first frame of a round in two
    // halves, or one frame of a round.
    void Work() {
        if (!scene) {
            Result<std::shared_ptr<Template>> t = assets.LoadTemplate(StyleScenePath(style));
            if (!t) return Fail(t.Error());
            scene = *t;
        }
        if (!laidOut && !madeLevel) {
            Result<GeneratedLevel> made = GenerateLevel(assets, seed, step);
            if (!made) return Fail(made.Error());
            level = std::move(*made);
            madeLevel = true;
            return;
        }
        if (!laidOut) {
            madeLevel = false;
            Result<std::shared_ptr<Template>> b = BakeLevel(assets, level);
            if (!b) return Fail(b.Error());
            baked = *b;
            hasOfficers = !baked->Root()->GetComponentsInChildren<PoliceController>(true).empty();
            // The cheap rounds first: a level that fails mostly fails there.
            aims = {BotAim::Still};
            if (hasOfficers) aims.push_back(BotAim::Lose);
            aims.push_back(BotAim::Win);
            laidOut = true;
            return;
        }
        if (!round) {
            if (aims.empty()) {
                proven.level = std::move(level);
                proven.baked = baked;
                proven.requestedSeed = requested;
                proven.replaced = tried;
                proven.winSeconds = winSeconds;
                done = true;
                return;
            }
            StartRound(aims.front());
            aims.erase(aims.begin());
            return;
        }
        ProofRound& r = *round;
        if (r.frames == 0 && !r.halfway) {
            // The first frame makes the level (its per-frame steps) and bakes its navigation
            // (after them): a unit each.
            r.bot->Frame(static_cast<float>(kProofFrameTime));
            r.scene->StepFrameUpdates(static_cast<float>(kProofFrameTime));
            r.halfway = true;
            return;
        }
        if (r.halfway) {
            // Another scene's frame may have run since the first half: this round is current again.
            if (Manager* m = r.scene->FindFirst<Manager>(true)) Round::Of(*m).MakeCurrent();
            r.scene->StepFrameRest();
            r.halfway = false;
        } else {
            r.bot->Frame(static_cast<float>(kProofFrameTime));
            r.scene->StepFrame(static_cast<float>(kProofFrameTime));
        }
        r.scene->EndFrame();
        ++r.frames;
        // The level comes in the first frame; the officers' rings on the floor only draw.
        if (r.frames == 1)
            for (PoliceRangeView* ring : r.scene->FindAll<PoliceRangeView>(true)) ring->SetEnabled(false);
        BotOutcome o = r.bot->Outcome();
        if (o == BotOutcome::Playing && r.aim == BotAim::Still && r.HeldStill()) o = BotOutcome::Stuck;
        if (o == BotOutcome::Playing) {
            if (static_cast<double>(r.frames) * kProofFrameTime > kProofRoundLimit)
                Replace(std::string(AimName(r.aim)) + ": undecided after " + std::to_string(static_cast<int>(kProofRoundLimit)) + " s");
            return;
        }
        const bool pass = r.aim == BotAim::Win ? o == BotOutcome::Won : r.aim == BotAim::Lose ? o == BotOutcome::Caught : o != BotOutcome::Won;
        if (!pass) return Replace(std::string(AimName(r.aim)) + ": " + BotOutcomeName(o));
        if (r.aim == BotAim::Win) winSeconds = static_cast<double>(r.frames) * kProofFrameTime;
        round.reset();
    }

    void StartRound(BotAim aim) {
        round = std::make_unique<ProofRound>();
        ProofRound& r = *round;
        r.aim = aim;
        r.store.SetInt("SteeringStyle", static_cast<int>(style));
        r.store.SetInt("LevelIndex", 0);
        r.scene = std::make_unique<Scene>();
        Scene& s = *r.scene;
        s.GetLog().SetEcho(false, false);
        s.GetTrace().SetFrameTime(kProofFrameTime);
        s.Rng().Seed(level.seed);
        s.SetStore(&r.store);
        s.SpawnAll(*scene);
        // Nothing of a proof is seen or heard: the sound cues and the feedback (officers' signs,
        // the hand's bump, the buzz) only watch the round, so they are left out of it.
        for (SoundCues* cues : s.FindAll<SoundCues>(true)) s.DestroyNow(&cues->Owner());
        for (OfficerSigns* signs : s.FindAll<OfficerSigns>(true)) s.DestroyNow(&signs->Owner());
        Manager* manager = s.FindFirst<Manager>(true);
        if (!manager) return Fail(Problem{StyleScenePath(style), "", "a scene with a Manager"});
        LevelDataItem item;
        item.currentPath = baked;
        manager->levelData = std::make_shared<LevelData>(std::vector<LevelDataItem>{item});
        r.bot = std::make_unique<Bot>(s, aim);
    }
};

LevelProof::LevelProof(AssetDatabase& assets, uint32_t seed, int step, InputType style)
    : state_(std::make_unique<State>(assets, seed, step, style)) {}

LevelProof::~LevelProof() = default;

bool LevelProof::Advance(double budgetSeconds) {
    State& s = *state_;
    // The clock only decides where this slice stops, between two units of work; what the proof
    // finds does not depend on it.
    const auto start = std::chrono::steady_clock::now();
    const auto budget = std::chrono::duration<double>(budgetSeconds);
    for (auto at = start; !s.done;) {
        const State::Kind kind = s.NextKind();
        s.Work();
        const auto now = std::chrono::steady_clock::now();
        double& peak = State::Peak(kind);
        peak = std::max(std::chrono::duration<double>(now - at).count(), peak * 0.9);
        at = now;
        if (now - start >= budget) break;
    }
    return s.done;
}

double LevelProof::NextUnitSeconds() const {
    const State& s = *state_;
    // A round's frames are mostly cheap; its few costly ones (the bot planning its route) are not
    // foreseen by the frames before them, and a peak of theirs would stall the cheap ones.
    const State::Kind kind = s.NextKind();
    return s.done || kind == State::kFrame ? 0 : State::Peak(kind);
}

bool LevelProof::Done() const { return state_->done; }

Result<ProvenLevel> LevelProof::Take() {
    State& s = *state_;
    LOOTLINE_STOP(s.done && !s.taken, "LevelProof::Take before the proof is done, or twice");
    s.taken = true;
    if (!s.problem.Empty()) return s.problem;
    return std::move(s.proven);
}

Result<ProvenLevel> ProveLevel(AssetDatabase& assets, uint32_t seed, int step, InputType style) {
    LevelProof proof(assets, seed, step, style);
    while (!proof.Advance(3600)) {
    }
    return proof.Take();
}

}  // namespace lootline
