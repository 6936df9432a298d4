// A small loot scene: a manager (its first frame starts a round), a loot keeper with a catalogue of
// the three jewel types built in code, a hand stand-in carrying a jewel holder, and helpers to make
// jewels and read the trace.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Application.h"
#include "engine/scene/Scene.h"
#include "game/flow/Manager.h"
#include "game/loot/HandJewelPlace.h"
#include "game/loot/JewelController.h"
#include "game/loot/JewelData.h"
#include "game/loot/JewelHand.h"
#include "game/loot/JewelManager.h"
#include "tests/support/TraceLines.h"

namespace lootline::test {

// Stands in for the hand: passes jewels to its holder and counts them.
class FakeHand : public Component, public JewelHand {
public:
    Ref<HandJewelPlace> holder;
    int added = 0;
    // The same object is passed twice because it is both the component and the hand interface;
    // OnDestroy passes the same pair to undo this.
    void OnCreate() override { JewelHand::Register(*this, *this); }
    void OnDestroy() override { JewelHand::Unregister(*this, *this); }
    void AddJewel(JewelController* inJewel, bool withRandomRotate) override {
        // Counted before the holder check, so a test can see the hand-over even when no holder is
        // set.
        ++added;
        if (HandJewelPlace* h = holder.Get()) h->AddJewel(inJewel, withRandomRotate);
    }
    Vec3 GetCurrentJewelLocalPositonInHand() override {
        return holder ? holder->GetCurrentJewelLocalPosition() : Vec3(0);
    }
    HandJewelPlace* GetCurrentJewelPlace() override { return holder.Get(); }
};

// A jewel template: a trigger box on the root, a visible child, linear curves.
inline std::shared_ptr<Template> MakeJewelTemplate(JewelType type, bool handCollect, const std::string& name) {
    auto t = std::make_shared<Template>();
    SceneObject& root = t->CreateObject(name);
    SceneObject& view = t->CreateObject("View", &root);
    auto& box = root.AddComponent<BoxCollider>();
    box.isTrigger = true;
    auto& j = root.AddComponent<JewelController>();
    j.type = type;
    j.handCollect = handCollect;
    j.viewObject = &view;
    j.thisMesh = &view;
    j.animationTime = 0.5f;
    j.animationHandCollectTime = 0.25f;
    j.idleAnimationTime = 1;
    j.idleCurve = Curve::Linear();
    j.yIdlePosAverenge = 0.5f;
    j.yIdlePosDelta = 0.2f;
    return t;
}

// Base fixture. No frame runs during construction, so a derived fixture can still add objects or
// set manager->safe before the first Frame() starts the round.
class LootTest : public ::testing::Test {
protected:
    LootTest() {
        // Application is process-wide, so it is reset here and again in the destructor to keep one
        // test's state out of the next.
        Application::Get().Reset();
        // Capture is on before any object exists, so Lines and FrameOf see events from the start.
        scene->GetTrace().Capture(true);
        auto data = std::make_shared<JewelData>();
        for (JewelType type : {JewelType::money, JewelType::clock, JewelType::brilliant}) {
            JewelDataItem item;
            item.type = type;
            // Clock and brilliant are hand-collect and money is not; the jewelInEnd templates are
            // never hand-collect.
            item.jewelInScene = TemplateRef<JewelController>{MakeJewelTemplate(type, type != JewelType::money, "Jewel")};
            item.jewelInEnd = TemplateRef<JewelController>{MakeJewelTemplate(type, false, "FinishJewel")};
            data->jewels.push_back(std::move(item));
        }
        keeper = &scene->CreateObject("Loot").AddComponent<JewelManager>();
        // The catalogue is shared, not copied, so a test can edit keeper->data->jewels before the
        // first frame.
        keeper->data = data;
        keeper->animTime = 2;
        SceneObject& handObject = scene->CreateObject("Hand");
        handObject.Xform().SetPosition({1, 1, 20});
        hand = &handObject.AddComponent<FakeHand>();
        SceneObject& holderObject = scene->CreateObject("Holder", &handObject.Xform());
        holder = &holderObject.AddComponent<HandJewelPlace>();
        SceneObject& base = scene->CreateObject("Base", &holderObject.Xform());
        holder->place = &base;
        holder->distanceBetweenJewels = 0.3f;
        hand->holder = holder;
        manager = &scene->CreateObject("Manager").AddComponent<Manager>();
    }
    ~LootTest() override {
        // The scene goes first, so its components are torn down before Application is reset. The
        // raw pointers below dangle from here on.
        scene.reset();
        Application::Get().Reset();
    }

    JewelController& AddJewel(JewelType type, Vec3 at, Transform* parent = nullptr) {
        // The type must be in the catalogue, because the result is dereferenced at once.
        const TemplateRef<JewelController>* t = keeper->data->GetJewelInScene(type);
        JewelController* j = scene->Spawn(*t, parent);
        // Set after parenting and in world space: {3, 0, 40} under a parent at {0, 0, 40} ends up
        // 3 to its side, not at z 80.
        j->Xform().SetPosition(at);
        return *j;
    }
    void Frame() { scene->Frame(dt); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    int64_t FrameCount() const { return scene->Clock().frame; }
    std::vector<Json> Lines(const std::string& event) const { return TraceLines(scene->GetTrace(), event); }
    // The frame of the first trace line of that event, or -1.
    int64_t FrameOf(const std::string& event) const {
        // Lines are scanned in capture order. A matching line without a frame also gives -1, the
        // same as no match.
        for (const Json& j : scene->GetTrace().Captured())
            if (j.value("event", "") == event) return j.value("frame", int64_t{-1});
        return -1;
    }

    // One step is 1/120 s, so Frames(60) advances half a second.
    float dt = 1.0f / 120;
    // Built by its initialiser, so it already exists when the constructor body runs.
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    JewelManager* keeper = nullptr;
    FakeHand* hand = nullptr;
    HandJewelPlace* holder = nullptr;
    Manager* manager = nullptr;
};

// Each axis is compared on its own, so a point off by just under eps on all three still passes.
// The checks are non-fatal, so one call can report several axes.
inline void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace lootline::test
