// A scene with a canvas and a helper to add elements, and Probe: a component that writes every
// pointer notification and bound call it gets into one journal, in order.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Register.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiText.h"

namespace lootline::testing {

inline std::vector<std::string>& Journal() {
    static std::vector<std::string> lines;
    return lines;
}

struct Probe : Component {
    LOOTLINE_TYPE(Probe)
    void OnPress(const PointerEvent& e) override { Write("press", e); }
    void OnRelease(const PointerEvent& e) override { Write("release", e); }
    void Ping() { Journal().push_back(OwnerName() + ".Ping"); }
    void Flag(bool v) { Journal().push_back(OwnerName() + ".Flag(" + (v ? "true" : "false") + ")"); }
    void Count(int32_t v) { Journal().push_back(OwnerName() + ".Count(" + std::to_string(v) + ")"); }
    void Weigh(float v) { Journal().push_back(OwnerName() + ".Weigh(" + std::to_string(v) + ")"); }
    void Say(const std::string& v) { Journal().push_back(OwnerName() + ".Say(" + v + ")"); }

private:
    void Write(const char* what, const PointerEvent& e) {
        Journal().push_back(OwnerName() + "." + what + " at " + std::to_string(static_cast<int>(e.position.x)) +
                            "," + std::to_string(static_cast<int>(e.position.y)));
    }
};
inline void Probe::Describe(TypeBuilder<Probe>& t) {
    t.Method("Ping", &Probe::Ping);
    t.Method("Flag", &Probe::Flag);
    t.Method("Count", &Probe::Count);
    t.Method("Weigh", &Probe::Weigh);
    t.Method("Say", &Probe::Say);
}

// Rectangle placement in canvas pixels, with a point anchor at the parent's bottom-left unless
// told otherwise.
struct Placement {
    Vec2 position{0};
    Vec2 size{100};
    Vec2 anchorMin{0};
    Vec2 anchorMax{0};
    Vec2 pivot{0};
};

class UiFixture : public ::testing::Test {
public:
    UiFixture() {
        RegisterUiTypes();
        Registry::Get().Add<Probe>();
        Journal().clear();
        // Screen = reference size: canvas pixels are screen pixels unless a test changes it.
        scene.Input().SetScreenSize(1080, 1920);
    }

    // An element with a rectangle, an image (accepting the pointer) and a probe.
    SceneObject& Element(const std::string& name, Placement p, SceneObject* parent = nullptr) {
        SceneObject& o = scene.CreateObject(name, &(parent ? *parent : canvas).Xform());
        UiRect& r = o.AddComponent<UiRect>();
        r.position = p.position;
        r.size = p.size;
        r.anchorMin = p.anchorMin;
        r.anchorMax = p.anchorMax;
        r.pivot = p.pivot;
        o.AddComponent<UiImage>();
        o.AddComponent<Probe>();
        return o;
    }

    // One frame with the pointer going down, moving or up at a screen point first.
    void Down(Vec2 at) {
        scene.Input().PointerDown(at);
        scene.Frame(1.0f / 60);
    }
    void Up(Vec2 at) {
        scene.Input().PointerMove(at);
        scene.Input().PointerUp();
        scene.Frame(1.0f / 60);
    }
    void Tap(Vec2 at) {
        Down(at);
        Up(at);
    }

    Scene scene;
    SceneObject& canvas = MakeCanvas();

private:
    SceneObject& MakeCanvas() {
        SceneObject& c = scene.CreateObject("Canvas");
        c.AddComponent<Canvas>();
        return c;
    }
};

// A fixture to build inside a test, for tables of cases that each need a fresh scene.
struct UiStage : UiFixture {
    void TestBody() override {}
};

}  // namespace lootline::testing
