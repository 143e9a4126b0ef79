/*
 * Builds small UI scenes in code and checks how the list components, dropdown, toggle, sprite
 * switch and vertical group behave in them. A test attaches a component, feeds it a draw, a
 * selection or a click, and then reads child counts, recorded events, sprites or positions. Lists
 * finish their work in later frames, so the list tests draw first, let frames pass and only then
 * check. Callbacks append to local vectors or raise a counter in the fixture, which shows how
 * often they ran and in which order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "tests/ui/UiListTestSupport.h"
#include "ui/UIDropdown.h"
#include "ui/UIListVariants.h"

namespace {

using Engine::RectTransform;
using Engine::SceneObject;

class ListVariantsTest : public ui_test::ListTest {
  protected:
    // List (ScrollRect, 300 × 450 viewport) / Renderer (template), Grid (content with the recycling grid).
    User::UILoop* BuildLoop(int constraint) {
        auto* list = Box("List", 0, 0, 300, 450);
        auto* scroll = list->sceneObject()->AddComponent<Engine::ScrollRect>();
        scroll->inertia = false;
        scroll->movementType = Engine::ScrollRect::MovementType::Clamped;
        Engine::CreateUIObject("Renderer", list, {100, 100});
        // The content starts at the top and taller than the view, as list templates have it: the scroll
        // view then reads the start position before the grid sizes the content.
        auto* grid = RectTransform::Of(Engine::CreateUIObject("Grid", list, {300, 1000}));
        // Anchors and pivot all sit at the top left, so position (0, 0) puts the content's top
        // edge on the viewport's top edge and a change of height moves only the bottom edge.
        grid->SetAnchorMin({0, 1});
        grid->SetAnchorMax({0, 1});
        grid->SetPivot({0, 1});
        grid->SetAnchoredPosition({0, 0});
        scroll->content = grid;
        auto* g = grid->sceneObject()->AddComponent<GridAndLoop>();
        g->ConstraintCount = constraint;
        // The loop is handed neither the template nor the grid and has to find both in the
        // hierarchy, so they are created before this component is added.
        auto* loop = list->sceneObject()->AddComponent<User::UILoop>();
        loop->OnListDrawCompleted->AddListener([this] { ++completions_; });
        return loop;
    }
    int completions_ = 0;
};

TEST_F(ListVariantsTest, LoopListPoolsOneLineMoreThanTheViewportAndRedrawsWithoutCreating) {
    User::UILoop* loop = BuildLoop(3);
    ASSERT_NE(loop->loop.get(), nullptr);
    EXPECT_FALSE(loop->rendererObject.get()->activeSelf());
    std::vector<int> filled;
    // Each call records one filled cell, so the vector's size is the number of cells in use (18)
    // and not the number of entries (100).
    loop->onInitializeItem = User::ObjectFiller([&](SceneObject*, int, int real) { filled.push_back(real); });
    loop->DrawList(100);
    Frames(2);
    EXPECT_EQ(loop->listContainer.get()->transform()->childCount(), 18);  // 3 × (ceil(450 / 100) + 1)
    EXPECT_EQ(completions_, 1);
    EXPECT_EQ(filled.size(), 18u);
    EXPECT_EQ(loop->GetRealCount(), 100);

    // Cleared so that the next count covers the second draw alone. Both 100 and 50 entries exceed
    // the 18 cells, so the pool keeps its size.
    filled.clear();
    loop->DrawList(50);
    Frames(2);
    EXPECT_EQ(loop->listContainer.get()->transform()->childCount(), 18);
    EXPECT_EQ(loop->loop.get()->dataNum(), 50);
    EXPECT_EQ(filled.size(), 18u);  // laid out again through the selection display
    EXPECT_EQ(completions_, 1);     // no new draw, no new completion
}

// A constraint count of zero works as one column: ceil(450 / 100) + 1 gives 6 lines of one cell
// each, which is fewer than the 10 entries drawn.
TEST_F(ListVariantsTest, LoopListWithAConstraintCountOfZeroStillGetsAPoolAndCompletes) {
    User::UILoop* loop = BuildLoop(0);
    loop->DrawList(10);
    Frames(2);
    EXPECT_EQ(loop->listContainer.get()->transform()->childCount(), 6);  // 1 × 6
    EXPECT_EQ(completions_, 1);
}

TEST_F(ListVariantsTest, GridListCopiesTheTemplateAndShowsTheScrollBarItNeeds) {
    auto* list = Box("List", 0, 0, 300, 200);
    auto* scroll = list->sceneObject()->AddComponent<Engine::ScrollRect>();
    auto* bar = Engine::CreateUIObject("VBar", list, {10, 200});
    // Hidden at the start, so finding the bar active later proves that the draw switched it on.
    bar->SetActive(false);
    scroll->verticalScrollbar = bar->AddComponent<Engine::Scrollbar>();
    Engine::CreateUIObject("Renderer", list, {100, 100});
    auto* grid = RectTransform::Of(Engine::CreateUIObject("Grid", list, {300, 200}));
    grid->sceneObject()->AddComponent<Engine::GridLayoutGroup>()->SetConstraint(
        Engine::GridLayoutGroup::Constraint::FixedColumnCount);
    grid->sceneObject()->GetComponent<Engine::GridLayoutGroup>()->SetConstraintCount(3);
    auto* g = list->sceneObject()->AddComponent<User::UIGrid>();
    ASSERT_NE(g->grid.get(), nullptr);
    std::vector<int> filled;
    g->onInitializeItem = User::ObjectFiller([&](SceneObject*, int i, int) { filled.push_back(i); });
    g->OnListDrawCompleted->AddListener([this] { ++completions_; });
    g->DrawList(7);  // three rows of 100: more than the 200 the container has
    Frames(2);
    // The template is a child of the list and not of the grid, so this count is exactly the number
    // of copies.
    EXPECT_EQ(grid->transform()->childCount(), 7);
    EXPECT_EQ(filled.size(), 7u);
    EXPECT_TRUE(bar->activeSelf());
    EXPECT_TRUE(g->DrawCompleted);
    EXPECT_EQ(completions_, 0);  // the base completion follows one more frame later
    Frame();
    EXPECT_EQ(completions_, 1);
    g->DrawList(2);  // a redraw destroys the earlier copies
    Frames(3);
    EXPECT_EQ(g->rendererList.size(), 2u);
    EXPECT_EQ(grid->transform()->childCount(), 2);
}

// The numbered children are taken in sequence and the first gap ends the list, so Item3 is not
// reached even though it exists.
TEST_F(ListVariantsTest, CubeDrawsNumberedChildrenAndRedrawsWithoutDuplicates) {
    auto* rt = Box("Cube", 0, 0, 300, 300);
    for (const char* n : {"Item0", "Item1", "Item3"}) Engine::CreateUIObject(n, rt);
    auto* cube = rt->sceneObject()->AddComponent<User::UICube>();
    cube->DrawList();
    Frames(2);
    EXPECT_EQ(cube->rendererList.size(), 2u);  // 0 and 1; 2 is missing
    // The cube draws children that already exist, so a second draw must take the same objects
    // again, neither listing them twice nor destroying them.
    cube->DrawList();
    Frames(2);
    ASSERT_EQ(cube->rendererList.size(), 2u);
    EXPECT_EQ(cube->GetRenderer(1)->name(), "Item1");
    EXPECT_TRUE(cube->GetRenderer(0)->activeSelf());
    EXPECT_FALSE(cube->GetRenderer(0)->destroyed());
}

TEST_F(ListVariantsTest, DropdownAppliesAPendingSelectionAtTheNextOpening) {
    auto* rt = Box("Drop", 0, 0, 100, 30);
    auto* maskRt = Box("Mask", 0, 0, 1000, 1000);
    auto* mask = maskRt->sceneObject()->AddComponent<User::PointerClick>();
    auto* cubeRt = Box("Options", 0, 0, 100, 300);
    for (int i = 0; i < 4; ++i) Engine::CreateUIObject("Item" + std::to_string(i), cubeRt);
    auto* options = cubeRt->sceneObject()->AddComponent<User::UICube>();
    auto* drop = rt->sceneObject()->AddComponent<User::UIDropdown>();
    drop->mode = mask;
    drop->list = options;
    drop->Awake();  // the references are set after creation here
    EXPECT_FALSE(maskRt->sceneObject()->activeSelf());
    std::vector<std::string> events;
    drop->OnListWillClose = [&] { events.push_back("close"); };
    drop->OnRendererClick =
        User::ObjectClick([&](SceneObject*, int i, int) { events.push_back("pick" + std::to_string(i)); });
    drop->DrawList(4);
    // While the dropdown is closed the choice is only kept in _selectedIndex. Opening applies it
    // to the list and sets the stored value back to -1, so it counts for one opening.
    drop->Select(2);
    EXPECT_EQ(drop->selectedIndex(), -1);  // closed: nothing visible changes
    drop->Open();
    EXPECT_TRUE(maskRt->sceneObject()->activeSelf());
    EXPECT_EQ(drop->selectedIndex(), 2);
    EXPECT_EQ(drop->_selectedIndex, -1);  // forgotten after use
    Frames(2);
    Engine::PointerEventData press;
    // The list works out the index from the pressed object, here 1. The shared vector also fixes
    // the order: the dropdown announces its closing before it reports the pick.
    press.pointerPress = options->GetRenderer(1);
    options->OnPointClick(&press);
    EXPECT_EQ(events, (std::vector<std::string>{"close", "pick1"}));
    EXPECT_FALSE(maskRt->sceneObject()->activeSelf());
}

TEST_F(ListVariantsTest, ToggleFlipsShowsThenRaisesThenSendsTheClickEvent) {
    auto* rt = Box("Toggle", 0, 0, 100, 30);
    auto* on = Box("On", 0, 0, 10, 10, rt)->sceneObject()->AddComponent<Engine::EmptyRaycast>();
    auto* off = Box("Off", 0, 0, 10, 10, rt)->sceneObject()->AddComponent<Engine::EmptyRaycast>();
    auto* t = rt->sceneObject()->AddComponent<User::UIToggle>();
    t->active = on;
    t->deactive = off;
    std::vector<std::string> order;
    t->onValueChanged->AddListener([&](bool v) {
        // Notes whether the On object was already visible when the listener ran, which proves that
        // the objects are switched before the event is raised.
        order.push_back(std::string("changed ") + (v ? "on" : "off") +
                        (on->sceneObject()->activeSelf() ? " shown" : ""));
    });
    CSEventTool::Add("CLICK_UGUI_JUST", CSEventTool::EventBack([&](const ObjectArray& a) {
                         order.push_back("just " + std::to_string(a.size()));
                     }));
    // The listener was added before the first frame, so it also hears the initial state: off,
    // without the shown suffix because On is hidden.
    Frame();  // Start shows the initial state
    EXPECT_EQ(order, (std::vector<std::string>{"changed off"}));
    EXPECT_FALSE(on->sceneObject()->activeSelf());
    EXPECT_TRUE(off->sceneObject()->activeSelf());
    order.clear();
    Engine::PointerEventData click;
    t->OnPointerClick(click);
    EXPECT_EQ(order, (std::vector<std::string>{"changed on shown", "just 0"}));
    EXPECT_TRUE(t->isOn());
    EXPECT_FALSE(off->sceneObject()->activeSelf());
    EXPECT_EQ(t->graphic(), on);
}

TEST_F(ListVariantsTest, SpriteSwitchRestoresTheFirstSprite) {
    auto* rt = Box("Icon", 0, 0, 10, 10);
    auto* img = rt->sceneObject()->AddComponent<Engine::Image>();
    auto tex = Engine::Texture::Create(4, 4);
    auto a = Engine::Sprite::Create(tex, {0, 0, 4, 4}, {0.5f, 0.5f});
    auto b = Engine::Sprite::Create(tex, {0, 0, 2, 2}, {0.5f, 0.5f});
    // Set before the switch is attached, because this sprite becomes choice 0 while the entries of
    // sprites count from 1.
    img->sprite = a;
    auto* sw = rt->sceneObject()->AddComponent<User::UISpriteSwitch>();
    sw->sprites = {b};
    sw->Select(1);
    EXPECT_EQ(img->sprite, b);
    sw->Select(2);  // out of range: ignored
    EXPECT_EQ(img->sprite, b);
    sw->Select(0);
    EXPECT_EQ(img->sprite, a);
}

TEST_F(ListVariantsTest, VerticalOnlyGroupStacksChildrenButLeavesTheirWidthAndX) {
    auto* rt = Box("Column", 0, 0, 300, 300);
    auto* g = rt->sceneObject()->AddComponent<User::VerticalOnlyGroup>();
    // With height control and expansion off the children keep their heights of 20 and 30, so the
    // offsets come from sizes and spacing alone.
    g->childControlHeight = false;
    g->childForceExpandHeight = false;
    g->SetSpacing(5);
    auto* a = RectTransform::Of(Engine::CreateUIObject("a", rt, {40, 20}));
    auto* b = RectTransform::Of(Engine::CreateUIObject("b", rt, {60, 30}));
    a->transform()->SetLocalPosition({7, 0, 0});
    Engine::LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
    EXPECT_EQ(a->size().x, 40);
    EXPECT_EQ(b->size().x, 60);
    EXPECT_EQ(a->transform()->localPosition().x, 7);
    // Corner 1 is the top left one, so each difference is a distance down from the column's top.
    // The first child starts at 0, the second after a height of 20 and a spacing of 5, at 25.
    const float top = rt->GetWorldCorners()[1].y;
    EXPECT_EQ(top - a->GetWorldCorners()[1].y, 0);
    EXPECT_EQ(top - b->GetWorldCorners()[1].y, 25);
}

}  // namespace
