// A frame of a stress level with everything but the GL calls: 10 officers chasing the hand on the
// navigation mesh, 200 obstacle pieces, 40 jewels bobbing, the camera following the hand, a long
// arm (5,000 points) on its line, and the render frame gathered from it all. Goal: <= 40 us a frame
// (half of 1 % of the 120 fps budget). The frame's parts are printed as counters.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/glue/SceneRenderer.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavSurface.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Scene.h"
#include "game/Register.h"
#include "game/arm/HandController.h"
#include "game/arm/PathManager.h"
#include "game/camera/CameraController.h"
#include "game/flow/Manager.h"
#include "game/loot/JewelController.h"
#include "game/playfield/ObstructionController.h"
#include "game/playfield/ObstructionGenerator.h"
#include "game/police/PoliceController.h"

namespace lootline {
namespace {

// Makes a separate material on each call. The constructor calls it once per colour and hands the
// result round, so all 200 pieces share one stone material and a later colour change would show on
// every one of them.
std::shared_ptr<Material> Paint(Color c) {
    auto m = std::make_shared<Material>();
    m->color = c;
    return m;
}

// Builds the level in its constructor and then drives it by MoveHand, scene.Frame and
// prepare.Prepare, in that order. The pointers in hand and officers are borrowed from components
// that live in scene, so they must not outlast it.
struct StressLevel {
    Scene scene;
    HandController* hand = nullptr;
    std::vector<PoliceController*> officers;
    SceneRenderer prepare;

    StressLevel() {
        RegisterEngineAndGameTypes();
        scene.GetLog().SetEcho(false, false);
        auto box = std::make_shared<Mesh>(MakeBox());
        auto gem = std::make_shared<Mesh>(MakeSphere(0.2f, 12, 8));
        auto body = std::make_shared<Mesh>(MakeCapsule(0.35f, 1.6f, 12, 4));
        auto stone = Paint({0.7f, 0.68f, 0.62f, 1});
        auto gold = Paint({0.95f, 0.8f, 0.2f, 1});
        auto blue = Paint({0.2f, 0.3f, 0.7f, 1});

        SceneObject& level = scene.CreateObject("Level");
        SceneObject& floor = scene.CreateObject("Floor", &level.Xform());
        floor.Xform().SetPosition({0, -0.1f, 75});
        // The floor spans z from -5 to 155 and x from -3.5 to 3.5 with a box of side 1, and its
        // top lies at y = 0, the height at which the officers are placed.
        floor.Xform().SetLocalScale({7, 0.2f, 160});
        floor.AddComponent<MeshRenderer>().mesh = box;
        floor.AddComponent<BoxCollider>();
        auto& surface = level.AddComponent<NavSurface>();
        surface.floors = {Ref<SceneObject>(floor)};
        auto& registry = scene.CreateObject("Obstacles").AddComponent<ObstructionGenerator>();
        // 200 pieces in rows 1.5 apart, two lanes of three blocked per row.
        for (int i = 0; i < 200; ++i) {
            SceneObject& o = scene.CreateObject("Piece", &level.Xform());
            // The two pieces of a row take neighbouring lanes, wrapping round, so the open lane is
            // (row + 2) % 3 and shifts from row to row. Piece 5 gives row 2 and lane (2 + 1) % 3 =
            // 0, so x = -2.1 and z = 5; piece 4 takes lane 2, which leaves the middle open.
            const int row = i / 2, lane = (i % 2 == 0) ? row % 3 : (row + 1) % 3;
            o.Xform().SetPosition({-2.1f + 2.1f * static_cast<float>(lane), 0.6f, 2 + 1.5f * static_cast<float>(row)});
            o.Xform().SetLocalScale({2.1f, 1.2f, 0.3f});
            auto& r = o.AddComponent<MeshRenderer>();
            r.mesh = box;
            r.materials = {stone};
            o.AddComponent<BoxCollider>();
            auto& piece = o.AddComponent<ObstructionController>();
            piece.thisGameObject = &o;
        }
        // 40 jewels bobbing.
        for (int i = 0; i < 40; ++i) {
            SceneObject& j = scene.CreateObject("Jewel", &level.Xform());
            j.Xform().SetPosition({-2 + static_cast<float>(i % 5), 0, 3 + 3.5f * static_cast<float>(i)});
            auto& trigger = j.AddComponent<BoxCollider>();
            trigger.isTrigger = true;
            // The mesh sits on a child, so moving the view alone leaves the trigger collider on
            // the parent where it is.
            SceneObject& view = scene.CreateObject("View", &j.Xform());
            auto& r = view.AddComponent<MeshRenderer>();
            r.mesh = gem;
            r.materials = {gold};
            auto& jewel = j.AddComponent<JewelController>();
            jewel.viewObject = &view;
            jewel.thisMesh = &view;
            jewel.idleCurve = Curve::EaseInOut(0, 1);
        }
        // The hand, the camera, the arm.
        SceneObject& handObject = scene.CreateObject("Hand");
        handObject.Xform().SetPosition({0, 1, 0});
        auto& handTrigger = handObject.AddComponent<SphereCollider>();
        handTrigger.radius = 0.3f;
        handTrigger.isTrigger = true;
        hand = &handObject.AddComponent<HandController>();
        hand->obstructionManager = &registry;
        SceneObject& camObject = scene.CreateObject("Camera");
        Camera& cam = camObject.AddComponent<Camera>();
        auto& follow = camObject.AddComponent<CameraController>();
        follow.mainCamera = &cam;
        follow.targetHand = hand;
        follow.startPosition = {0, 9, -8};
        follow.startRotation = {30, 0, 0};
        follow.animTime = 0;
        SceneObject& arm = scene.CreateObject("Arm");
        auto& line = arm.AddComponent<LineRenderer>();
        line.width = 0.3f;
        line.material = Paint({0.95f, 0.72f, 0.55f, 1});
        auto& path = arm.AddComponent<PathManager>();
        path.lineRenderer = &line;
        path.maxDelta = 0.3f;
        path.wayTime = 1.5f;
        path.wayCurve = Curve::EaseInOut(-1, 1);
        path.intensiveDeltaCurve = Curve::Linear(0, 1);
        path.minDistnaceChangeCurve = Curve::Linear(0, 1);
        path.minDistanceForAllPowerAnim = 10;
        std::vector<Vec3> points;
        for (int i = 0; i < 5000; ++i) {
            // Dividing by 4999 rather than 5000 makes u reach exactly 1 at the last point, so the
            // line runs from z = 0 to z = 140, the same stretch that the hand travels.
            const float u = static_cast<float>(i) / 4999;
            points.push_back({2.2f * std::sin(u * 40), 1, u * 140});
        }
        line.SetPositions(std::move(points));
        // Ten officers, told to chase from the first frame on and never to make an arrest.
        for (int i = 0; i < 10; ++i) {
            SceneObject& o = scene.CreateObject("Officer", &level.Xform());
            // Officers alternate sides, odd ones on the right, 12 units apart along z: officer 3
            // starts at x = 2.4, z = 46.
            o.Xform().SetPosition({i % 2 ? 2.4f : -2.4f, 0, 10 + 12 * static_cast<float>(i)});
            o.AddComponent<NavAgent>();
            SceneObject& b = scene.CreateObject("Body", &o.Xform());
            b.Xform().SetLocalPosition({0, 0.9f, 0});
            auto& r = b.AddComponent<MeshRenderer>();
            r.mesh = body;
            r.materials = {blue};
            auto& p = o.AddComponent<PoliceController>();
            p.thisGameObject = &o;
            p.showDistance = 1000;
            p.arestDistance = 0;
            officers.push_back(&p);
        }
        Manager& m = scene.CreateObject("Manager").AddComponent<Manager>();
        m.hand = hand;
        m.mainCamera = &cam;
        m.obstructionGenerator = &registry;
        // These frames run before the timed loop, so work done only in the first frames stays out
        // of the measure. The chase state is set after them, so the first measured frame starts
        // with it.
        for (int i = 0; i < 3; ++i) scene.Frame(1.0f / 120);
        for (PoliceController* p : officers) p->SetCurrentState(PoliceState::Following);
    }

    float t = 0;
    // The hand weaves along the corridor; 1.5 units a frame at most along z wraps every 140 units.
    void MoveHand() {
        t += 1.0f / 120;
        // At 4 units a second the hand moves about 0.033 along z a frame and jumps back to 0 after
        // 35 seconds, or 4,200 frames. Its sideways swing of 2 stays within the floor.
        hand->Xform().SetPosition({2.0f * std::sin(t * 1.3f), 1, std::fmod(4 * t, 140.0f)});
    }
};

// The library may call this several times while it looks for a suitable iteration count; each call
// builds a fresh level, outside the timed loop.
void BM_StressLevelFrame(benchmark::State& state) {
    StressLevel level;
    using Clock = std::chrono::steady_clock;
    double sceneNs = 0, renderNs = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        // Moved before the first clock reading, so this step is in the benchmark's own time but
        // not in scene_us or render_data_us.
        level.MoveHand();
        const auto a = Clock::now();
        level.scene.Frame(1.0f / 120);
        // One reading ends the scene part and starts the render part, so no time falls between the
        // two.
        const auto b = Clock::now();
        level.prepare.Prepare(level.scene);
        const auto c = Clock::now();
        sceneNs += std::chrono::duration<double, std::nano>(b - a).count();
        renderNs += std::chrono::duration<double, std::nano>(c - b).count();
        ++frames;
        // Keeps the compiler from dropping the prepared data as unused.
        benchmark::DoNotOptimize(level.prepare.Frames().data());
    }
    // Counted after the last frame as a check on the load: below 10, some officers have left the
    // chase and the timings describe a lighter level.
    int chasing = 0;
    for (PoliceController* p : level.officers) chasing += p->CurrentState() == PoliceState::Following ? 1 : 0;
    // Total nanoseconds to microseconds a frame: 4,000,000 ns over 100 frames gives 40. The loop
    // must have run at least once, or this divides by zero.
    state.counters["scene_us"] = sceneNs / static_cast<double>(frames) / 1000;
    state.counters["render_data_us"] = renderNs / static_cast<double>(frames) / 1000;
    state.counters["chasing"] = chasing;
    // The constructor itself creates 307 objects: 200 pieces, 80 for the jewels, 20 for the
    // officers and 7 single ones. Another figure means that components added or removed some.
    state.counters["objects"] = static_cast<double>(level.scene.ObjectCount());
}
BENCHMARK(BM_StressLevelFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lootline

// Stands outside the namespaces because it defines main, which must be global.
BENCHMARK_MAIN();
