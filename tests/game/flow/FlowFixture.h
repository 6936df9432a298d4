// A small game scene for the flow tests: a manager with a catalogue of level templates built in
// code, a level text, a memory store, a publisher stand-in, and subscribers that record what the
// game events make them do. Each test has its own scene and so its own round: nothing to reset.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/Application.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UiText.h"
#include "game/flow/LevelData.h"
#include "game/flow/Manager.h"
#include "game/publisher/KTManager.h"
#include "game/round/Round.h"
#include "tests/support/TraceLines.h"

namespace lootline::test {

// Hooks into the three game events on its first frame, as the game's components do, and writes
// "<label>.<event>" to `calls` for each call.
class RecordingSubscriber : public Component {
public:
    std::string label;
    std::vector<std::string>* calls = nullptr;

    void OnStart() override {
        Round& round = Round::Of(*this);
        subscriptions.Add<&RecordingSubscriber::Started>(round.OnGameStart, this);
        subscriptions.Add<&RecordingSubscriber::Lost>(round.OnGameOver, this);
        subscriptions.Add<&RecordingSubscriber::Won>(round.OnEndRound, this);
    }
    void Started() { Record("GameStart"); }
    void Lost() { Record("GameOver"); }
    void Won() { Record("EndRound"); }

private:
    void Record(const char* event) {
        if (calls) calls->push_back(label + "." + event);
    }
    Subscriptions subscriptions;
};

// Level templates named "Level<i>", as if loaded from levels/level<i>.json.
inline std::shared_ptr<LevelData> MakeCatalogue(int count) {
    std::vector<LevelDataItem> items;
    for (int i = 0; i < count; ++i) {
        auto t = std::make_shared<Template>();
        t->CreateObject("Level" + std::to_string(i));
        t->SetAssetPath("levels/level" + std::to_string(i) + ".json");
        items.push_back(LevelDataItem{t});
    }
    return std::make_shared<LevelData>(std::move(items));
}

class FlowTest : public ::testing::Test {
protected:
    FlowTest() {
        Application::Get().Reset();
        scene->SetStore(&store);
        scene->GetTrace().Capture(true);
    }
    ~FlowTest() override {
        // Every subscriber's subscriptions end with it.
        if (Round* round = scene->FindService<Round>()) {
            while (!scene->Roots().empty()) scene->DestroyNow(scene->Roots().back());
            EXPECT_EQ(round->OnGameStart.Count(), 0u);
            EXPECT_EQ(round->OnGameOver.Count(), 0u);
            EXPECT_EQ(round->OnEndRound.Count(), 0u);
        }
        scene.reset();
        Application::Get().Reset();
    }

    // The scene's round (its game events and singletons).
    Round& GetRound() { return scene->Service<Round>(); }

    // The manager with a catalogue of `levels` templates and a level text; runs nothing yet.
    Manager& AddManager(int levels = 3) { return AddManager(MakeCatalogue(levels)); }
    Manager& AddManager(std::shared_ptr<LevelData> catalogue) {
        SceneObject& text = scene->CreateObject("LevelText");
        viewer = &text.AddComponent<UiText>();
        Manager& m = scene->CreateObject("Manager").AddComponent<Manager>();
        m.levelData = std::move(catalogue);
        m.levelCountViewer = viewer;
        return m;
    }
    RecordingSubscriber& AddSubscriber(const std::string& label) {
        auto& s = scene->CreateObject(label).AddComponent<RecordingSubscriber>();
        s.label = label;
        s.calls = &calls;
        return s;
    }
    Orvex::KTManager& AddPublisher() { return scene->CreateObject("Publisher").AddComponent<Orvex::KTManager>(); }

    void Frame() { scene->Frame(1.0f / 120); }

    // The captured trace lines with this event name.
    std::vector<Json> Lines(const std::string& event) const { return TraceLines(scene->GetTrace(), event); }
    // The event names of the captured trace, in order, keeping only those listed.
    std::vector<std::string> Events(const std::vector<std::string>& keep) const {
        std::vector<std::string> out;
        for (const std::string& e : scene->GetTrace().CapturedEvents())
            for (const std::string& k : keep)
                if (e == k) out.push_back(e);
        return out;
    }
    int LogCount(const std::string& text) const {
        int n = 0;
        for (const std::string& l : scene->GetLog().Recent()) n += l == text ? 1 : 0;
        return n;
    }
    // The level object the manager holds: the first root named "Level<i>".
    SceneObject* LevelObject() const {
        for (SceneObject* r : scene->Roots())
            if (r->Name().rfind("Level", 0) == 0 && r->Name() != "LevelText" && !r->DestroyPending()) return r;
        return nullptr;
    }

    MemoryStore store;
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    UiText* viewer = nullptr;
    std::vector<std::string> calls;
};

}  // namespace lootline::test
