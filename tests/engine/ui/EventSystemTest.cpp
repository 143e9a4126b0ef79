/*
 * Drives the event system with simulated input and compares the order in which objects react.
 * Target builds boxes that can be hit and that append "name.event" to one log per test; input is
 * queued, Frames lets the system work through it, and the log is then compared as a whole, so a
 * missing, extra or misplaced event fails. Hit order is also tested directly through RaycastAt.
 * The later tests put a scroll view and a button in the place of the recorder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace {

using Engine::EventKind;
using Engine::PointerEventData;
using Engine::RectTransform;

// Handles the pointer, drag and scroll events and notes them. Recorders of one test share a log,
// so the order between objects is visible too; log must be set before the first event, as Add uses
// it unchecked.
struct Recorder : public Engine::UIBehaviour,
                  public Engine::IPointerDownHandler,
                  public Engine::IPointerUpHandler,
                  public Engine::IPointerClickHandler,
                  public Engine::IBeginDragHandler,
                  public Engine::IDragHandler,
                  public Engine::IEndDragHandler,
                  public Engine::IScrollHandler {
    std::vector<std::string>* log = nullptr;
    void Add(const char* what) { log->push_back(sceneObject()->name() + "." + what); }
    void OnPointerDown(PointerEventData&) override { Add("down"); }
    void OnPointerUp(PointerEventData&) override { Add("up"); }
    void OnPointerClick(PointerEventData&) override { Add("click"); }
    void OnBeginDrag(PointerEventData&) override { Add("begin"); }
    void OnDrag(PointerEventData&) override { Add("drag"); }
    void OnEndDrag(PointerEventData&) override { Add("end"); }
    void OnScroll(PointerEventData&) override { Add("scroll"); }
};

class EventSystemTest : public ui_test::UiTest {
  protected:
    // The EmptyRaycast gives the box something to be hit, and the Recorder notes what arrives.
    // Positions are not relative to the parent: a box at 100 inside a panel at 100 is hit at 110.
    Recorder* Target(const char* name, float x, float y, float w, float h, RectTransform* parent = nullptr) {
        auto* rt = Box(name, x, y, w, h, parent);
        rt->sceneObject()->AddComponent<Engine::EmptyRaycast>();
        auto* r = rt->sceneObject()->AddComponent<Recorder>();
        r->log = &log_;
        return r;
    }
    // Names of the objects under the point, front first.
    std::vector<std::string> Names(Engine::Vec2 p) {
        std::vector<std::string> out;
        for (auto& r : Engine::EventSystem::RaycastAt(p)) out.push_back(r.gameObject->name());
        return out;
    }
    std::vector<std::string> log_;
};

TEST_F(EventSystemTest, RaycastAllOrdersHitsFrontToBack) {
    Target("back", 0, 0, 500, 500);
    auto* front = Target("front", 100, 100, 100, 100);
    // A nested canvas that overrides sorting sits in front of later siblings of lower order.
    auto* over = Box("overlay", 0, 0, 300, 300);
    auto* c = over->sceneObject()->AddComponent<Engine::Canvas>();
    c->overrideSorting = true;
    c->sortingOrder = 5;
    Target("popup", 50, 50, 200, 200, over);
    Target("last", 120, 120, 10, 10);
    // All four boxes cover this point. The popup leads through its canvas order of 5, and the rest
    // follow from the latest sibling to the earliest. The overlay has nothing to hit, so it is not
    // listed.
    EXPECT_EQ(Names({125, 125}), (std::vector<std::string>{"popup", "last", "front", "back"}));
    EXPECT_EQ(Names({400, 400}), (std::vector<std::string>{"back"}));
    EXPECT_TRUE(Names({700, 700}).empty());
    // Without raycastTarget the front box drops out although it still covers the point. The box
    // "last" ends at 130 and is not under 150.
    front->sceneObject()->GetComponent<Engine::Graphic>()->raycastTarget = false;
    EXPECT_EQ(Names({150, 150}), (std::vector<std::string>{"popup", "back"}));
}

TEST_F(EventSystemTest, ACanvasGroupThatDoesNotBlockRaycastsAndMasksHideObjects) {
    Target("back", 0, 0, 500, 500);
    auto* panel = Box("panel", 100, 100, 200, 200);
    auto* group = panel->sceneObject()->AddComponent<Engine::CanvasGroup>();
    Target("inside", 100, 100, 50, 50, panel);
    EXPECT_EQ(Names({110, 110}), (std::vector<std::string>{"inside", "back"}));
    // The group sits on the panel, yet its flag takes the child out of the hits and lets the box
    // behind be found.
    group->blocksRaycasts = false;
    EXPECT_EQ(Names({110, 110}), (std::vector<std::string>{"back"}));
    group->blocksRaycasts = true;
    panel->sceneObject()->AddComponent<Engine::RectMask2D>();
    Target("clipped", 250, 250, 100, 100, panel);  // half outside the panel
    // The clipped box runs from 250 to 350 but the panel ends at 300, so 320 lies in the box and
    // outside the mask, while 260 lies in both.
    EXPECT_EQ(Names({320, 320}), (std::vector<std::string>{"back"}));
    EXPECT_EQ(Names({260, 260}), (std::vector<std::string>{"clipped", "back"}));
}

TEST_F(EventSystemTest, ATapPressesReleasesAndClicksTheFrontHandler) {
    Target("back", 0, 0, 500, 500);
    Target("front", 100, 100, 100, 100);
    Engine::Input::Tap({150, 150});
    Frames(2);
    // The back box is under the same point and logs nothing: the tap goes to the front hit and not
    // on to those behind it.
    EXPECT_EQ(log_, (std::vector<std::string>{"front.down", "front.up", "front.click"}));
}

TEST_F(EventSystemTest, AnEventGoesUpToTheFirstParentThatHandlesIt) {
    auto* parent = Target("parent", 0, 0, 500, 500);
    auto* child = Box("child", 10, 10, 50, 50, parent->rectTransform());
    child->sceneObject()->AddComponent<Engine::EmptyRaycast>();
    Engine::Input::Tap({20, 20});
    Frames(2);
    EXPECT_EQ(log_, (std::vector<std::string>{"parent.down", "parent.up", "parent.click"}));
    PointerEventData d;
    // Execute asks this object alone, and the child has no handler. ExecuteHierarchy climbs and
    // returns the object that took the event. It also adds a scroll entry to the log, so it comes
    // after the log check.
    EXPECT_FALSE(Engine::ExecuteEvents::Execute(child->sceneObject(), EventKind::PointerClick, d));
    EXPECT_EQ(Engine::ExecuteEvents::ExecuteHierarchy(child->sceneObject(), EventKind::Scroll, d),
              parent->sceneObject());
}

TEST_F(EventSystemTest, DragPastTheThresholdRunsTheDragHandlersAroundTheRelease) {
    Target("pad", 0, 0, 500, 500);
    Engine::Input::Drag({100, 100}, {100, 160}, 3);  // 20 px a frame, above the 10 px threshold
    Frames(5);
    // The step that crosses the threshold gives both begin and the first drag. The release still
    // clicks, because the pointer is on the same pad, and the end of the drag comes after the
    // click.
    EXPECT_EQ(log_, (std::vector<std::string>{"pad.down", "pad.begin", "pad.drag", "pad.drag", "pad.drag",
                                              "pad.up", "pad.click", "pad.end"}));
}

// A scroll view that ignores drags while frozen, as list variants do by overriding the handlers.
struct FrozenScroll : public Engine::ScrollRect {
    bool frozen = false;
    int drags = 0;
    void OnDrag(PointerEventData& e) override {
        // Counted before the check, so a frozen view still shows that the events reached the
        // override.
        ++drags;
        if (!frozen) ScrollRect::OnDrag(e);
    }
};

TEST_F(EventSystemTest, ADragHandlerOverrideDecidesWhatTheScrollViewDoes) {
    auto* view = Box("view", 0, 0, 200, 200);
    view->sceneObject()->AddComponent<Engine::EmptyRaycast>();
    auto* content = RectTransform::Of(Engine::CreateUIObject("content", view, {200, 1000}));
    // Anchors and pivot share the upper-left corner, so the anchored position starts at 0 and
    // reads directly as the distance scrolled. With 1000 px of content in a 200 px view, the 100
    // px drag does not reach the clamp.
    content->SetAnchorMin({0, 1});
    content->SetAnchorMax({0, 1});
    content->SetPivot({0, 1});
    content->SetAnchoredPosition({0, 0});
    auto* s = view->sceneObject()->AddComponent<FrozenScroll>();
    s->content = content;
    s->horizontal = false;
    s->movementType = Engine::ScrollRect::MovementType::Clamped;
    // With inertia the content could drift on after the release and the final offset would not be
    // exact.
    s->inertia = false;
    s->frozen = true;
    Engine::Input::Drag({100, 50}, {100, 150}, 4);
    Frames(6);
    EXPECT_EQ(s->drags, 4);
    // Four drag events came in and the content did not move, so the override alone decided the
    // result.
    EXPECT_EQ(content->anchoredPosition().y, 0);
    s->frozen = false;
    Engine::Input::Drag({100, 50}, {100, 150}, 4);
    Frames(6);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 75);  // the first 25 px step crossed the threshold
}

TEST_F(EventSystemTest, TheWheelScrollsTheHandlerUnderThePointer) {
    Target("pad", 0, 0, 500, 500);
    Engine::InputFrame at;
    at.mousePosition = {10, 10};
    // Puts the pointer over the pad first, since the wheel event goes to whatever is under the
    // pointer.
    Engine::Input::Queue(at);
    Engine::Input::Wheel(1);
    Frames(2);
    EXPECT_EQ(log_, (std::vector<std::string>{"pad.scroll"}));
    EXPECT_TRUE(events_->IsPointerOverGameObject());
}

TEST_F(EventSystemTest, ButtonsClickThroughTheEventSystemUnlessAGroupForbidsIt) {
    auto* rt = Box("ok", 0, 0, 100, 100);
    rt->sceneObject()->AddComponent<Engine::EmptyRaycast>();
    auto* b = rt->sceneObject()->AddComponent<Engine::Button>();
    int clicks = 0;
    b->AddListener([&] { ++clicks; });
    Engine::Input::Tap({50, 50});
    Frames(2);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(events_->currentSelectedGameObject(), rt->sceneObject());
    // The group is added to the button's own object, and the second tap at the same point must
    // leave the count at 1.
    rt->sceneObject()->AddComponent<Engine::CanvasGroup>()->interactable = false;
    Engine::Input::Tap({50, 50});
    Frames(2);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
