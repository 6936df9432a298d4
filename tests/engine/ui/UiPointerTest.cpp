// Pointer presses and releases reach the topmost element that accepts them.
#include <gtest/gtest.h>

#include "tests/engine/ui/UiFixture.h"

namespace lootline::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class UiPointer : public UiFixture {};

// Canvas and screen pixels coincide here, so the elements span x 0 to 100 and x 200 to 300, and
// 150 falls in the gap. Tap() runs one frame for the press and another for the release, which is
// why each hit gives two lines.
TEST_F(UiPointer, PressAndReleaseGoToTheElementUnderThePointer) {
    Element("left", {.position = {0, 0}, .size = {100, 100}});
    Element("right", {.position = {200, 0}, .size = {100, 100}});
    Tap({250, 50});
    Tap({50, 99});
    Tap({150, 50});  // between the two: nobody
    EXPECT_THAT(Journal(), ElementsAre("right.press at 250,50", "right.release at 250,50", "left.press at 50,99",
                                       "left.release at 50,99"));
}

TEST_F(UiPointer, AnImageThatDoesNotAcceptThePointerLetsItThroughToWhatLiesBelow) {
    SceneObject& below = Element("below", {.size = {300, 300}});
    SceneObject& above = Element("above", {.size = {300, 300}});
    (void)below;
    // Both elements cover the same area and "above" was added last, so it would win. With its flag
    // off the tap falls through to "below", and with the flag on again the same tap stops at
    // "above".
    above.GetComponent<UiImage>()->SetAcceptsPointer(false);
    Tap({10, 10});
    above.GetComponent<UiImage>()->SetAcceptsPointer(true);
    Tap({10, 10});
    EXPECT_THAT(Journal(), ElementsAre("below.press at 10,10", "below.release at 10,10", "above.press at 10,10",
                                       "above.release at 10,10"));
}

// Overlapping elements: the one drawn last wins, and it hides the others.
TEST(UiPointerTopmost, OfOverlappingElementsTheTopmostGetsThePress) {
    struct Case {
        const char* name;
        std::function<void(UiStage&)> build;
        const char* expected;
    };
    // Each case builds its own elements, and all of them are pressed at 50,50, a point inside each
    // element, even the 60 by 60 child.
    const std::vector<Case> cases = {
        {"later sibling over earlier",
         [](UiStage& f) {
             f.Element("first", {.size = {100, 100}});
             f.Element("second", {.size = {100, 100}});
         },
         "second.press at 50,50"},
        {"child over parent",
         [](UiStage& f) {
             SceneObject& parent = f.Element("parent", {.size = {100, 100}});
             f.Element("child", {.size = {60, 60}}, &parent);
         },
         "child.press at 50,50"},
        {"child of an earlier sibling under a later sibling",
         [](UiStage& f) {
             SceneObject& a = f.Element("a", {.size = {100, 100}});
             f.Element("aChild", {.size = {100, 100}}, &a);
             // The whole branch of "a" is drawn before "b", so being deeper in the tree does not
             // lift aChild above a later sibling of its parent.
             f.Element("b", {.size = {100, 100}});
         },
         "b.press at 50,50"},
        {"a canvas of higher order over a later canvas of lower order",
         [](UiStage& f) {
             f.canvas.GetComponent<Canvas>()->order = 5;
             f.Element("onHigh", {.size = {100, 100}});
             SceneObject& low = f.scene.CreateObject("LowCanvas");
             // Order 1 loses to the first canvas with order 5, although this canvas is created
             // later. Creation order does not override the order field.
             low.AddComponent<Canvas>().order = 1;
             f.Element("onLow", {.size = {100, 100}}, &low);
         },
         "onHigh.press at 50,50"},
        {"an inactive element on top does not hide the one below",
         [](UiStage& f) {
             f.Element("below", {.size = {100, 100}});
             f.Element("hidden", {.size = {100, 100}}).SetActive(false);
         },
         "below.press at 50,50"},
        {"a disabled image neither catches nor hides",
         [](UiStage& f) {
             f.Element("below", {.size = {100, 100}});
             f.Element("off", {.size = {100, 100}}).GetComponent<UiImage>()->SetEnabled(false);
         },
         "below.press at 50,50"},
        {"an element inside an inactive parent is not there",
         [](UiStage& f) {
             f.Element("below", {.size = {100, 100}});
             SceneObject& group = f.scene.CreateObject("group", &f.canvas.Xform());
             f.Element("inGroup", {.size = {100, 100}}, &group);
             // Only the group is switched off; inGroup itself stays active, so the case depends on
             // the state of the parent being taken into account.
             group.SetActive(false);
         },
         "below.press at 50,50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal().clear();
        // A new stage per case keeps the elements of one case from covering those of the next.
        UiStage f;
        c.build(f);
        f.Down({50, 50});
        // Exactly one line means the covered or hidden element heard nothing, and it also makes
        // reading the first entry below valid.
        ASSERT_EQ(Journal().size(), 1u);
        EXPECT_EQ(Journal()[0], c.expected);
    }
}

TEST_F(UiPointer, AnInactiveOrDisabledCanvasTakesNoPointer) {
    Element("e", {.size = {100, 100}});
    canvas.GetComponent<Canvas>()->SetEnabled(false);
    Tap({50, 50});
    // The canvas is enabled again before its object is switched off, so the second tap tests
    // inactivity alone.
    canvas.GetComponent<Canvas>()->SetEnabled(true);
    canvas.SetActive(false);
    Tap({50, 50});
    EXPECT_THAT(Journal(), IsEmpty());
}

TEST_F(UiPointer, TheReleaseGoesToThePressedElementWhereverThePointerIs) {
    Element("pressed", {.size = {100, 100}});
    Element("other", {.position = {500, 500}, .size = {100, 100}});
    Down({50, 50});
    // The lift is inside "other", which spans 500 to 600 both ways. The release still goes to the
    // element that took the press, but it carries the position of the lift.
    Up({550, 550});
    EXPECT_THAT(Journal(), ElementsAre("pressed.press at 50,50", "pressed.release at 550,550"));
}

TEST_F(UiPointer, TheReleaseReachesAnElementThatStoppedAcceptingThePointerMeanwhile) {
    // The touch surface is switched off during a drag at the end of a round; its release still
    // has to arrive so that steering stops.
    SceneObject& surface = Element("surface", {.size = {1080, 1920}});
    Down({300, 300});
    // Changed between press and lift, so a release that searched for an accepting element again
    // would find none here. It has to go to the element remembered from the press.
    surface.GetComponent<UiImage>()->acceptsPointer = false;
    Up({310, 300});
    EXPECT_THAT(Journal(), ElementsAre("surface.press at 300,300", "surface.release at 310,300"));
}

TEST_F(UiPointer, AReleaseAfterThePressedElementIsGoneOrInactiveGoesNowhere) {
    SceneObject& gone = Element("gone", {.size = {100, 100}});
    Down({50, 50});
    scene.Destroy(&gone);
    // This frame runs between Destroy and the lift, so the pressed element is already gone when
    // the release is handled.
    scene.Frame(1.0f / 60);
    Up({50, 50});

    SceneObject& asleep = Element("asleep", {.size = {100, 100}});
    Down({50, 50});
    // The second way to lose the target: the object still exists but is inactive at the lift, and
    // it gets no release either.
    asleep.SetActive(false);
    Up({50, 50});
    EXPECT_THAT(Journal(), ElementsAre("gone.press at 50,50", "asleep.press at 50,50"));
}

// The press hits nothing, so no element is remembered, and lifting over "e" does not produce a
// release that had no press.
TEST_F(UiPointer, APressOnNothingIsNotReleasedOnTheElementUnderTheLift) {
    Element("e", {.size = {100, 100}});
    Down({500, 500});
    Up({50, 50});
    EXPECT_THAT(Journal(), IsEmpty());
}

TEST_F(UiPointer, LiftingAndTouchingAgainWithinOneFrameEndsTheOldPressFirst) {
    Element("a", {.size = {100, 100}});
    Element("b", {.position = {200, 0}, .size = {100, 100}});
    Down({50, 50});
    // Lift and new touch are queued without a frame between them. Both are handled in the next
    // frame, the release of "a" before the press of "b". That release reports 250,50, the latest
    // pointer position, and not the point where the finger was lifted.
    scene.Input().PointerUp();
    scene.Input().PointerDown({250, 50});
    scene.Frame(1.0f / 60);
    EXPECT_THAT(Journal(), ElementsAre("a.press at 50,50", "a.release at 250,50", "b.press at 250,50"));
    EXPECT_EQ(scene.Service<UiSystem>().Pressed(), scene.FindObject("b"));
}

// The element ends up with three probes: one from Element(), one added here and a disabled one.
// Two equal lines show that both enabled probes are told and the disabled one is passed over.
TEST_F(UiPointer, EveryActiveEnabledComponentOfTheElementIsTold) {
    SceneObject& e = Element("e", {.size = {100, 100}});
    e.AddComponent<Probe>();
    e.AddComponent<Probe>().SetEnabled(false);
    Down({50, 50});
    EXPECT_THAT(Journal(), ElementsAre("e.press at 50,50", "e.press at 50,50"));
}

// A component that reads the pointer in its per-frame step.
struct Steering : Component {
    LOOTLINE_TYPE(Steering)
    bool held = false;
    // Gets one entry per frame, holding the state of the pointer as the step of that frame saw it.
    std::vector<bool> seen;
    void OnPress(const PointerEvent&) override { held = true; }
    void OnRelease(const PointerEvent&) override { held = false; }
    void OnUpdate() override { seen.push_back(held); }
};
// The type macro declares this function, so it needs a body even though Steering has no field or
// method to offer by name.
void Steering::Describe(TypeBuilder<Steering>&) {}

// Three frames run: one without a pointer, one with the press and one with the release. If the
// steps ran before the pointer was handled, the list would be false, false, true, one frame late.
TEST_F(UiPointer, PressesArriveBeforeThePerFrameStepsOfTheSameFrame) {
    SceneObject& e = Element("e", {.size = {100, 100}});
    Steering& s = e.AddComponent<Steering>();
    scene.Frame(1.0f / 60);
    Down({50, 50});
    Up({50, 50});
    EXPECT_THAT(s.seen, ElementsAre(false, true, false));
}

// ---- buttons ----

class UiButtons : public UiFixture {
protected:
    // Makes an element that is also a button and binds its click to the separate target object,
    // which says the name of the button. A click on "ok" thus adds "target.Say(ok)" to the
    // journal, apart from the press and release lines of the element's own probe.
    SceneObject& Button(const std::string& name, Placement p, SceneObject* parent = nullptr) {
        SceneObject& b = Element(name, p, parent);
        UiButton& button = b.AddComponent<UiButton>();
        EXPECT_TRUE(button.onClick.Bind(target, "Probe", "Say", name));
        return b;
    }
    // The base class is built before this member, so the scene exists and Probe is registered when
    // the target is made.
    SceneObject& target = MakeTarget();

private:
    SceneObject& MakeTarget() {
        SceneObject& t = scene.CreateObject("target");
        t.AddComponent<Probe>();
        return t;
    }
};

// The click comes after the release notification, so the line of the target stands last.
TEST_F(UiButtons, AClickIsAPressAndAReleaseOverTheSameButton) {
    Button("ok", {.size = {200, 100}});
    Tap({100, 50});
    EXPECT_THAT(Journal(), ElementsAre("ok.press at 100,50", "ok.release at 100,50", "target.Say(ok)"));
}

// The web page draws fewer pixels while frames run long: a finger that stays put between press
// and lift still clicks the button under it, at whatever ratio each was drawn.
TEST_F(UiButtons, APressAndALiftAtDifferentPixelRatiosClickTheButtonUnderTheFinger) {
    Button("ok", {.position = {300, 0}, .size = {200, 100}});
    scene.Input().SetPixelsPerPoint(2);  // 1080 x 1920 pixels: 540 x 960 points
    // At 2 pixels per point, 400,50 lies at 200,25 in points, inside the button that spans 300 to
    // 500 in pixels.
    Down({400, 50});
    scene.Input().SetScreenSize(540, 960);  // half the pixels: the button lies at 150..250
    scene.Input().SetPixelsPerPoint(1);
    // The pointer is not moved, yet the release must land at 200,25, the same point at the new
    // ratio of 1. With the old pixels, 400,50, it would miss the button, which now spans 150 to
    // 250.
    scene.Input().PointerUp();
    scene.Frame(1.0f / 60);
    EXPECT_THAT(Journal(), ElementsAre("ok.press at 400,50", "ok.release at 200,25", "target.Say(ok)"));
}

TEST_F(UiButtons, NoClickWhenTheReleaseLandsElsewhereOrOnSomethingOnTop) {
    Button("ok", {.size = {200, 100}});
    Down({100, 50});
    Up({400, 50});  // off the button
    Down({100, 50});
    // Added while the button is held. The release still goes to "ok", which took the press, but
    // the click needs "ok" to be what lies under the lift, and that is now the cover.
    Element("cover", {.size = {200, 100}});
    Up({100, 50});  // the cover now lies on top
    EXPECT_THAT(Journal(), ElementsAre("ok.press at 100,50", "ok.release at 400,50", "ok.press at 100,50",
                                       "ok.release at 100,50"));
}

// The reverse of the case above: the lift is over the button, but the press belongs to "pad", so
// the button does not click.
TEST_F(UiButtons, APressThatBeganElsewhereIsNoClick) {
    Button("ok", {.size = {200, 100}});
    Element("pad", {.position = {500, 0}, .size = {100, 100}});
    Down({550, 50});
    Up({100, 50});
    EXPECT_THAT(Journal(), ElementsAre("pad.press at 550,50", "pad.release at 100,50"));
}

TEST_F(UiButtons, AClickOnADecorationInsideAButtonClicksTheButton) {
    SceneObject& ok = Button("ok", {.size = {200, 100}});
    // The icon has no button of its own. It gets the press and the release as the topmost element,
    // while the click is passed up to the button on its parent.
    Element("icon", {.size = {50, 50}}, &ok);
    Tap({20, 20});
    EXPECT_THAT(Journal(), ElementsAre("icon.press at 20,20", "icon.release at 20,20", "target.Say(ok)"));
}

TEST_F(UiButtons, AButtonThatIsNotInteractableOrDisabledDoesNotClick) {
    SceneObject& ok = Button("ok", {.size = {200, 100}});
    ok.GetComponent<UiButton>()->interactable = false;
    Tap({100, 50});
    // Set back first, so that the second tap is stopped by the disabled component and not by this
    // flag.
    ok.GetComponent<UiButton>()->interactable = true;
    ok.GetComponent<UiButton>()->SetEnabled(false);
    Tap({100, 50});
    // Counts only the click lines, because the element and its probe stay active and press and
    // release are not in question here.
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "target.Say(ok)"), 0);
}

TEST_F(UiButtons, EachClickIsWrittenToTheTraceNamingItsButton) {
    SceneObject& ok = Button("ok", {.size = {200, 100}});
    scene.GetTrace().Capture(true);
    Tap({100, 50});
    ok.GetComponent<UiButton>()->interactable = false;
    Tap({100, 50});  // ignored: no line
    // Two taps but one entry: the ignored click must leave no trace, and the count also guards the
    // indexing that follows.
    ASSERT_EQ(scene.GetTrace().Captured().size(), 1u);
    EXPECT_EQ(scene.GetTrace().Captured()[0].value("event", ""), "click");
    EXPECT_EQ(scene.GetTrace().Captured()[0].value("object", ""), "ok");
    EXPECT_THAT(Journal(), Contains("target.Say(ok)"));
}

TEST_F(UiButtons, AClickThatHidesItsOwnButtonStillRunsTheRestOfItsCalls) {
    SceneObject& ok = Button("ok", {.size = {200, 100}});
    // Button() has already bound Say, so the list becomes Say, SetActive, Ping. The kind used here
    // addresses the object itself instead of one of its components.
    ASSERT_TRUE(ok.GetComponent<UiButton>()->onClick.Bind(ok, AuthoredEvent::kObjectKind, "SetActive", false));
    ASSERT_TRUE(ok.GetComponent<UiButton>()->onClick.Bind(target, "Probe", "Ping"));
    // The second call switches the button off in the middle of the list, and Ping after it shows
    // that the list still runs to its end.
    Tap({100, 50});
    EXPECT_FALSE(ok.ActiveSelf());
    EXPECT_THAT(Journal(), ElementsAre("ok.press at 100,50", "ok.release at 100,50", "target.Say(ok)", "target.Ping"));
}

}  // namespace
}  // namespace lootline::testing
