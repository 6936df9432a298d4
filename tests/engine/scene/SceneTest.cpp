/*
 * Steps small scenes by hand and compares what happened, and in which order, with exact
 * expectations. Test components write their steps into a shared list or a log of their own; a test
 * reads it after Frame, or puts its action between StepFrame and EndFrame when it must fall inside
 * an open frame. The same pattern serves object lifetime, searches, spawning, transforms, events
 * and routines. The last tests provoke misuse, and what they expect depends on whether the checks
 * of the build stop the program.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "tests/support/Misuse.h"

using namespace lootline;

namespace {

// Global, so that it outlives the recorders: their OnDestroy still writes here when the object is
// going away.
std::vector<std::string> gCalls;

// Writes each step as "tag.step". On an active object OnCreate runs inside AddComponent, before a
// test can set the tag, so that step reads "r.create" while later ones carry the tag given.
struct Recorder : Component {
    std::string tag = "r";
    void OnCreate() override { gCalls.push_back(tag + ".create"); }
    void OnStart() override { gCalls.push_back(tag + ".start"); }
    void OnUpdate() override { gCalls.push_back(tag + ".update"); }
    void OnAfterUpdate() override { gCalls.push_back(tag + ".after"); }
    void OnDestroy() override { gCalls.push_back(tag + ".destroy"); }
};

// Recorder sets no order of its own, and its steps are expected between these two: -100 runs
// first, 100 last.
struct Late : Recorder {
    static constexpr int kExecutionOrder = 100;
};
struct Early : Recorder {
    static constexpr int kExecutionOrder = -100;
};

struct Linked : Component {
    LOOTLINE_TYPE(Linked)
    Ref<SceneObject> target;
    Ref<Linked> peer;
    std::vector<Ref<SceneObject>> many;
    float speed = 1;
};
// A Ref to an object, a Ref to a component, a list of Refs and a plain value, so that the spawn
// test meets each of these when it checks the copy.
void Linked::Describe(TypeBuilder<Linked>& t) {
    t.Field("target", &Linked::target);
    t.Field("peer", &Linked::peer);
    t.Field("many", &Linked::many);
    t.Field("speed", &Linked::speed);
}

class SceneFixture : public ::testing::Test {
protected:
    // Recorders of an earlier test leave their entries behind, and the tests compare the whole
    // list.
    void SetUp() override { gCalls.clear(); }
    Scene scene;
    // Short enough to pass the frame time limit unchanged, and a round divisor: half a second is
    // 60 frames.
    const float dt = 1.0f / 120.0f;
};

TEST_F(SceneFixture, FrameOrderAndFirstFrameByExecutionOrder) {
    SceneObject& a = scene.CreateObject("a");
    // Added in the reverse of the expected order, so that the order of adding cannot pass for the
    // execution order.
    a.AddComponent<Late>().tag = "late";
    a.AddComponent<Recorder>().tag = "plain";
    a.AddComponent<Early>().tag = "early";
    // The tags are set after creation: the creation steps ran with the default tag.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"r.create", "r.create", "r.create"}));
    gCalls.clear();
    scene.Frame(dt);
    // The phases do not interleave: all three starts come before the first update, and all updates
    // before the first after step.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"early.start", "plain.start", "late.start", "early.update",
                                                "plain.update", "late.update", "early.after", "plain.after",
                                                "late.after"}));
}

struct Spawner : Component {
    void OnUpdate() override {
        if (done) return;
        done = true;
        GetScene().CreateObject("child").AddComponent<Recorder>().tag = "new";
    }
    // Without it each further frame would add one more child, and the second frame's list would
    // hold another create.
    bool done = false;
};

// The frame time handed out: as given for normal frames, 0 for none, a negative or a
// not-a-number one, and at most a third of a second after a stall; game time follows it.
TEST_F(SceneFixture, FrameTimeIsClampedToAThirdOfASecond) {
    struct Row { float given, handed; };
    const Row rows[] = {{dt, dt}, {0.25f, 0.25f}, {0, 0}, {-1, 0}, {std::nanf(""), 0}, {120, 1.0f / 3}, {1.0f / 3, 1.0f / 3}};
    // Summed in double from the float frame times, in the same order as the frames: the rows for
    // 0, -1 and not-a-number add nothing, and the 120 second stall adds a third of a second.
    double time = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.given);
        scene.Frame(r.given);
        EXPECT_EQ(scene.Clock().deltaTime, r.handed);
        time += r.handed;
        EXPECT_DOUBLE_EQ(scene.Clock().time, time);
    }
}

TEST_F(SceneFixture, ObjectCreatedDuringAFrameStartsOnTheNextFrame) {
    scene.CreateObject("s").AddComponent<Spawner>();
    scene.Frame(dt);
    // The creation step ran inside the spawner's update. The after step of the same frame was
    // still to come, but the new component is left out of that too.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"r.create"}));
    gCalls.clear();
    scene.Frame(dt);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"new.start", "new.update", "new.after"}));
}

TEST_F(SceneFixture, DestroyTakesEffectAtTheEndOfTheFrame) {
    SceneObject& a = scene.CreateObject("a");
    SceneObject& child = scene.CreateObject("child", &a.Xform());
    // On the child, not on the object destroyed below: the whole branch has to go with its root.
    Recorder& r = child.AddComponent<Recorder>();
    Ref<SceneObject> refA(a);
    Ref<Recorder> refR(r);
    scene.Frame(dt);
    // Leaves the frame open, so that the Destroy below has been asked for but not yet carried out
    // when the references are checked.
    scene.StepFrame(dt);
    scene.Destroy(&a);
    EXPECT_TRUE(refA);  // still there until the frame ends
    EXPECT_EQ(scene.FindObject("child"), &child);
    scene.EndFrame();
    EXPECT_FALSE(refA);
    EXPECT_FALSE(refR);
    EXPECT_EQ(scene.FindObject("child"), nullptr);
    EXPECT_EQ(gCalls.back(), "r.destroy");
    gCalls.clear();
    scene.Frame(dt);
    // The frame after must not reach the destroyed recorder through any list that still held it.
    EXPECT_TRUE(gCalls.empty());
}

// Many roots destroyed in one frame go as one batch (one pass over the lists, not one per object),
// with the same outcome as one by one: while an OnDestroy step runs, searches no longer see the
// objects destroyed before it and still see those after it; the roots that stay keep their
// order; a component that never started is dropped from the start queue before its memory goes.
TEST_F(SceneFixture, ABatchOfDestroyedRootsIsGoneForEverySearchAndKeepsTheRestInOrder) {
    struct Looker : Component {
        std::vector<std::string>* seen = nullptr;
        void OnDestroy() override {
            // One name destroyed before the Looker's object, one after it and one that stays.
            for (const char* name : {"gone0", "gone5", "stay1"})
                if (GetScene().FindObject(name)) seen->push_back(name);
            // The object whose OnDestroy is running is out of the searches as well: the Recorder
            // next to the Looker on gone2 is not in the count.
            seen->push_back("recorders:" + std::to_string(GetScene().FindAll<Recorder>().size()));
        }
    };
    std::vector<std::string> seen;
    std::vector<SceneObject*> gone;
    for (int i = 0; i < 6; ++i) {
        SceneObject& g = scene.CreateObject("gone" + std::to_string(i));
        g.AddComponent<Recorder>();
        gone.push_back(&g);
        // Created in turn with those to be destroyed, so that removal has to close gaps all along
        // the list of roots and not just cut off one end.
        scene.CreateObject("stay" + std::to_string(i)).AddComponent<Recorder>();
    }
    // In the middle of the batch, so that there are objects destroyed both before and after this
    // one.
    gone[2]->AddComponent<Looker>().seen = &seen;
    scene.Frame(dt);
    SceneObject& fresh = scene.CreateObject("fresh");  // its start is still queued
    fresh.AddComponent<Recorder>().tag = "fresh";
    scene.StepFrame(dt);
    for (SceneObject* g : gone) scene.Destroy(g);
    scene.Destroy(&fresh);
    scene.EndFrame();
    // Six that stay, and gone3, gone4, gone5 and fresh, destroyed after gone2.
    EXPECT_EQ(seen, (std::vector<std::string>{"gone5", "stay1", "recorders:10"}));
    std::vector<std::string> roots;
    for (SceneObject* r : scene.Roots()) roots.push_back(r->Name());
    EXPECT_EQ(roots, (std::vector<std::string>{"stay0", "stay1", "stay2", "stay3", "stay4", "stay5"}));
    EXPECT_EQ(scene.ObjectCount(), 6u);
    gCalls.clear();
    scene.Frame(dt);
    EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "fresh.start"), 0);
    EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "r.update"), 6);
}

TEST_F(SceneFixture, DestroyNowDuringAnUpdateIsSafe) {
    struct Killer : Component {
        Ref<SceneObject> victim;
        void OnUpdate() override { GetScene().DestroyNow(victim.Get()); }
    };
    SceneObject& v = scene.CreateObject("victim");
    // Late puts the victim's update behind the killer's in the same pass, so the pass has to skip
    // a component that was destroyed after the pass began.
    v.AddComponent<Late>().tag = "victim";
    scene.CreateObject("k").AddComponent<Killer>().victim = v;
    scene.Frame(dt);
    EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "victim.update"), 0);
    // As the last entry it also shows that no after step followed in that frame.
    EXPECT_EQ(gCalls.back(), "victim.destroy");
}

TEST_F(SceneFixture, InactiveObjectsWaitForActivationAndFindHonoursIt) {
    SceneObject& a = scene.CreateObject("a");
    // Switched off before b exists. b itself is never switched off; it is inactive only through
    // its parent.
    a.SetActive(false);
    SceneObject& b = scene.CreateObject("b", &a.Xform());
    b.AddComponent<Recorder>().tag = "b";
    EXPECT_FALSE(b.ActiveInHierarchy());
    scene.Frame(dt);
    EXPECT_TRUE(gCalls.empty());
    EXPECT_TRUE(scene.FindAll<Recorder>().empty());
    EXPECT_EQ(scene.FindAll<Recorder>(true).size(), 1u);
    a.SetActive(true);  // the creation step waited for the object to become active
    // The tag reads b and not r because this time the creation step ran after the tag was set. It
    // runs inside SetActive, without waiting for a frame.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"b.create"}));
    scene.Frame(dt);
    // The list was not cleared, so entry 0 is still the creation step.
    EXPECT_EQ(gCalls[1], "b.start");
}

TEST_F(SceneFixture, ComponentsInChildrenComeInHierarchyOrder) {
    SceneObject& root = scene.CreateObject("root");
    SceneObject& x = scene.CreateObject("x", &root.Xform());
    SceneObject& x1 = scene.CreateObject("x1", &x.Xform());
    SceneObject& y = scene.CreateObject("y", &root.Xform());
    // Braced initialisers run from left to right, so the components are added in the order x1, y,
    // root, x, which differs from the hierarchy's.
    Recorder* order[] = {&x1.AddComponent<Recorder>(), &y.AddComponent<Recorder>(), &root.AddComponent<Recorder>(),
                         &x.AddComponent<Recorder>()};
    const auto found = root.GetComponentsInChildren<Recorder>();
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0], order[2]);
    EXPECT_EQ(found[1], order[3]);
    // Depth first: x1, the child of x, comes before y, the sibling of x. Level by level, y would
    // have come first.
    EXPECT_EQ(found[2], order[0]);
    EXPECT_EQ(found[3], order[1]);
}

TEST_F(SceneFixture, SpawnCopiesFieldsAndRemapsReferencesIntoTheCopy) {
    Template t;
    SceneObject& root = t.CreateObject("root");
    SceneObject& inner = t.CreateObject("inner", &root);
    inner.Xform().SetLocalPosition({1, 2, 3});
    Linked& a = root.AddComponent<Linked>();
    Linked& b = inner.AddComponent<Linked>();
    SceneObject& outside = scene.CreateObject("outside");
    a.target = inner;
    a.peer = b;
    // One reference into the template and one out of it, in the same list: the first must be
    // remapped in the copy, the second kept.
    a.many = {Ref<SceneObject>(inner), Ref<SceneObject>(outside)};
    a.speed = 7;

    SceneObject* copy = scene.Spawn(t);
    ASSERT_NE(copy, nullptr);
    Linked* ca = copy->GetComponent<Linked>();
    ASSERT_NE(ca, nullptr);
    EXPECT_EQ(ca->speed, 7);
    SceneObject* copyInner = &copy->Xform().Child(0).Owner();
    // The copy of inner, not inner itself, which stays in the template.
    EXPECT_EQ(ca->target.Get(), copyInner);
    EXPECT_EQ(ca->peer.Get(), copyInner->GetComponent<Linked>());
    EXPECT_EQ(ca->many[0].Get(), copyInner);
    EXPECT_EQ(ca->many[1].Get(), &outside);  // outside the template: unchanged
    EXPECT_EQ(copyInner->Xform().Position(), Vec3(1, 2, 3));
    // Under a parent the template's local placement is kept relative to it.
    SceneObject& parent = scene.CreateObject("p");
    parent.Xform().SetPosition({10, 0, 0});
    SceneObject* second = scene.Spawn(t, &parent.Xform());
    // The root of the copy has no offset of its own, so inner's local (1, 2, 3) is added to the
    // parent's (10, 0, 0).
    EXPECT_EQ(second->Xform().Child(0).Position(), Vec3(11, 2, 3));
}

TEST_F(SceneFixture, TransformHierarchyAndConversions) {
    SceneObject& p = scene.CreateObject("p");
    p.Xform().SetPosition({0, 0, 5});
    p.Xform().SetEuler({0, 90, 0});
    p.Xform().SetLocalScale({2, 2, 2});
    SceneObject& c = scene.CreateObject("c", &p.Xform());
    c.Xform().SetLocalPosition({0, 0, 1});
    // Scale, then turn, then move: (0, 0, 1) becomes (0, 0, 2), a quarter turn about y takes it to
    // (2, 0, 0), and the parent's position makes it (2, 0, 5).
    const Vec3 w = c.Xform().Position();
    EXPECT_NEAR(w.x, 2, 1e-5);
    EXPECT_NEAR(w.z, 5, 1e-5);
    const Vec3 back = p.Xform().InverseTransformPoint(w);
    EXPECT_NEAR(back.z, 1, 1e-5);
    // Re-parenting keeps the world placement.
    c.Xform().SetParent(nullptr);
    EXPECT_NEAR(c.Xform().Position().x, 2, 1e-5);
    // The child had no turn of its own; the 90 degrees it showed under its parent are now written
    // into its own placement.
    EXPECT_NEAR(c.Xform().Euler().y, 90, 1e-3);
    // From (2, 0, 5) this target lies straight along +z, so Forward becomes (0, 0, 1); the quarter
    // turn that follows takes it to +x, the same sense as above.
    c.Xform().LookAt({2, 0, 10});
    EXPECT_NEAR(c.Xform().Forward().z, 1, 1e-5);
    c.Xform().Rotate(kUp, 90);
    EXPECT_NEAR(c.Xform().Forward().x, 1, 1e-5);
    // Putting p under c is allowed, but c under p would then close a loop. At least one of the
    // calls has to refuse, and && ends the chain at the first that does.
    EXPECT_FALSE(p.Xform().SetParent(&c.Xform()) && c.Xform().SetParent(&p.Xform()) &&
                 p.Xform().SetParent(&c.Xform()));
}

TEST_F(SceneFixture, WorldVersionMovesWithEveryChangeAfterARead) {
    SceneObject& p = scene.CreateObject("p");
    SceneObject& c = scene.CreateObject("c", &p.Xform());
    // The version is only sure to move for a change made after a read, so each comparison below
    // has a read before its change.
    c.Xform().Position();
    const uint32_t v0 = c.Xform().WorldVersion();
    c.Xform().Position();
    EXPECT_EQ(c.Xform().WorldVersion(), v0);  // reading changes nothing
    p.Xform().SetPosition({1, 0, 0});         // a parent's move reaches the child
    const uint32_t v1 = c.Xform().WorldVersion();
    EXPECT_NE(v1, v0);
    p.Xform().SetPosition({2, 0, 0});  // not read in between: the version may stay, it moved already
    c.Xform().Position();
    p.Xform().SetEuler({0, 90, 0});
    EXPECT_NE(c.Xform().WorldVersion(), v1);
    SceneObject& q = scene.CreateObject("q");
    q.Xform().Position();
    const uint32_t before = c.Xform().WorldVersion();
    c.Xform().Position();
    c.Xform().SetParent(&q.Xform());
    // A new parent counts as a change by itself, although re-parenting keeps the world placement
    // and q was never moved.
    EXPECT_NE(c.Xform().WorldVersion(), before);
}

// ---- events ----

struct Listener : Component {
    // Two methods and a tag per object make each entry name both, such as "xA", so the log tells
    // which object was called and by which handler.
    std::vector<std::string>* log = nullptr;
    std::string tag;
    void A() { log->push_back(tag + "A"); }
    void B() { log->push_back(tag + "B"); }
};

TEST(EventTest, SemanticsTable) {
    Scene scene;
    std::vector<std::string> log;
    auto& x = scene.CreateObject("x").AddComponent<Listener>();
    auto& y = scene.CreateObject("y").AddComponent<Listener>();
    x.log = y.log = &log;
    x.tag = "x";
    y.tag = "y";
    struct Case {
        const char* name;
        // A handle put into the Subscriptions lives until after the raise. One left in a local
        // variable ends its subscription when the setup returns, which is what the "handle ended"
        // row relies on.
        std::function<void(Event&, Subscriptions&)> setup;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"empty", [](Event&, Subscriptions&) {}, {}},
        {"in order", [&](Event& e, Subscriptions& s) { s.Add<&Listener::A>(e, &x); s.Add<&Listener::A>(e, &y); }, {"xA", "yA"}},
        {"twice", [&](Event& e, Subscriptions& s) { s.Add<&Listener::A>(e, &x); s.Add<&Listener::A>(e, &x); }, {"xA", "xA"}},
        {"remove last equal",
         [&](Event& e, Subscriptions& s) {
             s.Add<&Listener::A>(e, &x);
             s.Add<&Listener::B>(e, &x);
             s.Add<&Listener::A>(e, &x);
             // Takes away the later of the two equal handlers and leaves A before B; taking the
             // first would give xB, xA.
             e.Unsubscribe<&Listener::A>(&x);
         },
         {"xA", "xB"}},
        {"remove absent",
         [&](Event& e, Subscriptions& s) {
             s.Add<&Listener::A>(e, &x);
             // A handler matches by object and method together: y with A and x with B each share
             // just one half with the handler that is there.
             e.Unsubscribe<&Listener::A>(&y);
             e.Unsubscribe<&Listener::B>(&x);
         },
         {"xA"}},
        {"handle ended", [&](Event& e, Subscriptions& s) { s.Add<&Listener::A>(e, &x); Subscription gone = e.Subscribe<&Listener::B>(&x); }, {"xA"}},
        {"handle ended early",
         [&](Event& e, Subscriptions& s) {
             Subscription b = e.Subscribe<&Listener::B>(&y);
             s.Add<&Listener::A>(e, &x);
             b.End();
             s.Add(std::move(b));  // an ended handle kept: nothing
         },
         {"xA"}},
        {"handle moved",
         [&](Event& e, Subscriptions& s) {
             Subscription a = e.Subscribe<&Listener::A>(&x);
             Subscription moved = std::move(a);
             // Must not end the subscription that now belongs to the other handle, or the log
             // would stay empty.
             a.End();  // the moved-from handle owns nothing
             s.Add(std::move(moved));
         },
         {"xA"}},
    };
    for (const Case& c : cases) {
        // New for each row, so no handler carries over. The handles are declared after the event
        // and so go before it.
        Event e;
        Subscriptions subscriptions;
        log.clear();
        c.setup(e, subscriptions);
        e.Raise();
        EXPECT_EQ(log, c.expected) << c.name;
    }
}

TEST(EventTest, HandlesEndTheirSubscriptionAndMayOutliveTheirEvent) {
    Scene scene;
    std::vector<std::string> log;
    auto& x = scene.CreateObject("x").AddComponent<Listener>();
    x.log = &log;
    x.tag = "x";
    // Declared outside the block so that they are still there when both events have gone.
    Subscription outlives;
    Subscription cleared;
    {
        Event e;
        outlives = e.Subscribe<&Listener::A>(&x);
        {
            Subscription inner = e.Subscribe<&Listener::B>(&x);
            EXPECT_EQ(e.Count(), 2u);
        }
        EXPECT_EQ(e.Count(), 1u);
        EXPECT_TRUE(outlives.Active());
        e.Raise();
        EXPECT_EQ(log, (std::vector<std::string>{"xA"}));

        Event other;
        cleared = other.Subscribe<&Listener::A>(&x);
        other.Clear();
        EXPECT_FALSE(cleared.Active());
        Subscription fresh = other.Subscribe<&Listener::B>(&x);
        cleared.End();  // belongs to the list Clear dropped: the new handler stays
        EXPECT_EQ(other.Count(), 1u);
    }
    // Both events are gone; ending the handles touches nothing (the sanitizer build checks).
    EXPECT_FALSE(outlives.Active());
    outlives.End();
    outlives = Subscription();
}

// Global because the handler has to reach the event from inside its own raise.
Event gChanging;
struct SelfChanging : Component {
    std::vector<std::string>* log = nullptr;
    SelfChanging* other = nullptr;
    // Changes the list while it is being walked: removes itself and a handler whose turn is still
    // to come, and adds a new one.
    void First() {
        log->push_back("first");
        gChanging.Unsubscribe<&SelfChanging::First>(this);
        gChanging.Unsubscribe<&SelfChanging::Second>(other);
        subscriptions.Add<&SelfChanging::Third>(gChanging, this);
    }
    void Second() { log->push_back("second"); }
    void Third() { log->push_back("third"); }
    // Holds the handle for Third; a local one would end the subscription as soon as First
    // returned.
    Subscriptions subscriptions;
};

TEST(EventTest, ChangesDuringARaiseApplyFromTheNextRaise) {
    Scene scene;
    std::vector<std::string> log;
    auto& a = scene.CreateObject("a").AddComponent<SelfChanging>();
    auto& b = scene.CreateObject("b").AddComponent<SelfChanging>();
    a.log = b.log = &log;
    a.other = &b;
    Subscriptions subscriptions;
    subscriptions.Add<&SelfChanging::First>(gChanging, &a);
    subscriptions.Add<&SelfChanging::Second>(gChanging, &b);
    gChanging.Raise();
    // Second still runs although it was removed before its turn, and Third, added in the same
    // raise, does not.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    log.clear();
    gChanging.Raise();
    EXPECT_EQ(log, (std::vector<std::string>{"third"}));
    // The event lives on after this test while the scene with its handlers goes, so the list is
    // emptied here.
    gChanging.Clear();
}

// ---- routines ----

struct Timed : Component {
    std::vector<std::pair<std::string, int64_t>> marks;
    float wait = 0.5f;
    // Stores the frame number with each mark, so that a wait can be read as the difference between
    // two marks.
    void Mark(const char* what) { marks.emplace_back(what, GetScene().Clock().frame); }
    Routine Run() {
        Mark("begin");
        co_await NextFrame{};
        Mark("next");
        co_await Seconds{wait};
        Mark("seconds");
        co_await Frames{3};
        Mark("frames");
    }
};

TEST_F(SceneFixture, RoutineTimingWithAFixedFrameTime) {
    Timed& t = scene.CreateObject("t").AddComponent<Timed>();
    scene.Frame(dt);  // frame 1
    t.StartRoutine(t.Run());
    ASSERT_EQ(t.marks.size(), 1u);  // first step at once
    EXPECT_EQ(t.marks[0].second, 1);
    // The last mark is due at frame 65; the frames beyond it give the routine time to go wrong by
    // running on or marking twice.
    for (int i = 0; i < 200; ++i) scene.Frame(dt);
    ASSERT_EQ(t.marks.size(), 4u);
    EXPECT_EQ(t.marks[1].second, 2);
    EXPECT_EQ(t.marks[2].second, 2 + 60);  // 0.5 s at 1/120 s a frame
    EXPECT_EQ(t.marks[3].second, 62 + 3);
    EXPECT_EQ(scene.RoutineCount(), 0u);
}

TEST_F(SceneFixture, ZeroDelayWaitsOneFrameAndDestroyEndsRoutines) {
    Timed& t = scene.CreateObject("t").AddComponent<Timed>();
    t.wait = 0;
    scene.Frame(dt);
    t.StartRoutine(t.Run());
    scene.Frame(dt);
    scene.Frame(dt);
    ASSERT_EQ(t.marks.size(), 3u);
    // A wait of 0 seconds still ends on the next frame, not within the same step.
    EXPECT_EQ(t.marks[2].second, t.marks[1].second + 1);
    // The routine is now inside its wait for three frames, so this ends one that is still pending.
    // The destruction is carried out at the end of the frame below.
    scene.Destroy(&t.Owner());
    scene.Frame(dt);
    EXPECT_EQ(scene.RoutineCount(), 0u);
}

TEST_F(SceneFixture, StoppedOrDeactivatedRoutinesEnd) {
    Timed& t = scene.CreateObject("t").AddComponent<Timed>();
    const RoutineId id = t.StartRoutine(t.Run());
    EXPECT_TRUE(scene.RoutineRunning(id));
    t.StopRoutine(id);
    EXPECT_FALSE(scene.RoutineRunning(id));
    t.StartRoutine(t.Run());
    t.Owner().SetActive(false);
    EXPECT_EQ(scene.RoutineCount(), 0u);
    // 0 is the id of no routine: the start is refused and nothing is left running.
    EXPECT_EQ(t.StartRoutine(t.Run()), 0u);  // not on an inactive object
}

// ---- misuse ----

// A component that steps its own scene's frame from inside the frame.
struct Reentrant : Component {
    // Chooses which of the two calls is made from inside the update.
    bool endFrame = false;
    void OnUpdate() override {
        if (endFrame) {
            GetScene().EndFrame();
        } else {
            GetScene().StepFrame(1.0f / 120.0f);
        }
    }
};

// Each misuse is caught where it happens. Those with a safe way out leave everything as it was
// (checked after each in every build); the others reach through a reference that is not there and
// are only run where the check stops the program.
TEST_F(SceneFixture, MisuseIsCaughtWhereItHappens) {
    Scene other;
    Template prototypes;
    SceneObject& prototype = prototypes.CreateObject("prototype");
    Recorder& prototypeComponent = prototype.AddComponent<Recorder>();
    SceneObject& foreign = other.CreateObject("foreign");
    Recorder& foreignComponent = foreign.AddComponent<Recorder>();
    // Its target is destroyed on the next line, which leaves a reference that once pointed at
    // something, unlike the empty one in the first row.
    Ref<SceneObject> gone(&scene.CreateObject("gone"));
    scene.DestroyNow(gone.Get());
    Timed& timed = scene.CreateObject("timed").AddComponent<Timed>();
    Listener* noListener = nullptr;
    Event event;

    // No caller has a way out of reaching through an empty Ref: it stops in every build.
    enum class Way { Stops, AbortsWhenChecked, SafeWayOut };
    struct Case {
        const char* name;
        std::function<void()> misuse;
        // Matched as a regular expression, which is why the row for * escapes the star.
        const char* message;
        Way way;
    };
    const Case cases[] = {
        {"-> on a none Ref", [] { (void)Ref<SceneObject>()->Name(); }, "-> on a Ref whose target is gone or none", Way::Stops},
        {"* on a Ref whose target is gone", [&] { (void)(*gone).Name(); }, "\\* on a Ref whose target is gone or none", Way::Stops},
        {"the scene of a template's component", [&] { (void)&prototypeComponent.GetScene(); }, "GetScene of a component in no scene", Way::AbortsWhenChecked},
        {"the owner of a component on no object", [] { Recorder loose; (void)&loose.Owner(); }, "Owner of a component not on an object", Way::AbortsWhenChecked},
        {"Destroy of another scene's object", [&] { scene.Destroy(&foreign); }, "Destroy of an object of another scene", Way::SafeWayOut},
        {"Destroy of a template's object", [&] { scene.Destroy(&prototype); }, "Destroy of an object of another scene or of a template", Way::SafeWayOut},
        {"DestroyNow of another scene's object", [&] { scene.DestroyNow(&foreign); }, "DestroyNow of an object of another scene", Way::SafeWayOut},
        {"Destroy of another scene's component", [&] { scene.Destroy(&foreignComponent); }, "Destroy of a component of another scene", Way::SafeWayOut},
        {"DestroyNow of a template's component", [&] { scene.DestroyNow(&prototypeComponent); }, "DestroyNow of a component of another scene or of a template", Way::SafeWayOut},
        {"a routine for another scene's component", [&] { EXPECT_EQ(other.StartRoutine(timed, timed.Run()), 0u); }, "a routine started for a component of another scene", Way::SafeWayOut},
        {"a parent of another scene", [&] { EXPECT_TRUE(scene.CreateObject("orphan", &foreign.Xform()).Xform().Parent() == nullptr); }, "an object created under a parent of another scene", Way::SafeWayOut},
        {"a subscription without an object", [&] { Subscription s = event.Subscribe<&Listener::A>(noListener); }, "Subscribe with no object to call", Way::SafeWayOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.way == Way::Stops) {
            // The death test runs the statement in a child process, so the objects shared by the
            // rows are not touched here.
            EXPECT_DEATH(c.misuse(), std::string("stopped: ") + c.message);
        } else if (c.way == Way::SafeWayOut || kMisuseStops) {
            // The rows marked AbortsWhenChecked get here only when the checks stop the program; in
            // other builds they are skipped, as they would go on through a missing scene or owner.
            EXPECT_MISUSE(c.misuse(), c.message);
        }
    }
    // A frame for both scenes, so that a destruction or a routine start wrongly accepted above
    // would have taken effect before the checks below.
    scene.Frame(dt);
    other.Frame(dt);
    EXPECT_TRUE(foreign.Alive());
    EXPECT_EQ(foreign.GetComponent<Recorder>(), &foreignComponent);
    EXPECT_EQ(foreign.Xform().ChildCount(), 0u);
    EXPECT_EQ(prototype.GetComponent<Recorder>(), &prototypeComponent);
    // The refused row did call Run, but calling it only makes the routine; its first mark would
    // come when it is started.
    EXPECT_TRUE(timed.marks.empty());
    EXPECT_EQ(event.Count(), 0u);
}

// Stepping or ending a frame from inside one is refused; the outer frame goes on as one frame.
TEST_F(SceneFixture, AFrameSteppedOrEndedInsideAFrameIsMisuse) {
    for (bool endFrame : {false, true}) {
        SCOPED_TRACE(endFrame ? "EndFrame" : "StepFrame");
        // A new scene for each of the two calls, so that the frame count below starts from 0 both
        // times.
        Scene inner;
        inner.CreateObject("reentrant").AddComponent<Reentrant>().endFrame = endFrame;
        EXPECT_MISUSE(inner.Frame(dt), endFrame ? "a frame ended from inside" : "a frame stepped from inside");
        // Where the check stops nothing (release builds) the frame still counts once, never twice.
        EXPECT_EQ(inner.Clock().frame, kMisuseStops ? 0 : 1);
    }
}

}  // namespace
