/*
 * Checks where the layout groups put their children, in what order the layout passes run and when
 * a changed setting takes effect. The placement tests are tables: a group of known size is built
 * for each row, its children are added, a rebuild is forced at once, and offsets and sizes are
 * compared child by child. The last test leaves the rebuild to the frame loop instead, to show
 * that a change waits in the registry until the next frame.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Transform.h"
#include "engine/ui/Layout.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace {

using Engine::RectTransform;
using Engine::Vec2;

class LayoutTest : public ui_test::UiTest {
  protected:
    // Upper-left corner of a child relative to the group's upper-left corner (y down positive).
    Vec2 Offset(RectTransform* group, RectTransform* child) {
        // Corner 1 is the upper-left one. World y grows upward, so the y difference is taken the
        // other way round to give a positive distance down.
        auto g = group->GetWorldCorners()[1];
        auto c = child->GetWorldCorners()[1];
        return {c.x - g.x, g.y - c.y};
    }
};

// One case: a group of size `group`, children of the given sizes, and where each child ends up.
struct GroupCase {
    const char* name;
    bool vertical;
    bool control;  // childControlWidth/Height
    bool expand;   // childForceExpandWidth/Height
    Engine::TextAnchor alignment;
    Engine::RectOffset padding;
    float spacing;
    std::vector<Vec2> children;
    // Both lists are read by child index and need an entry for each child.
    std::vector<Vec2> wantOffset;
    std::vector<Vec2> wantSize;
};

TEST_F(LayoutTest, HorizontalAndVerticalGroupsPlaceChildrenByTheirSettings) {
    // First row: left padding 10 and top padding 5, then the second child at 5 + 20 + 4 = 29.
    // Centred: (200 - 50) / 2 = 75 and (200 - 30) / 2 = 85. Controlled: width 200 - 20 = 180,
    // height 100 / 2 = 50. Lower right: the row is 50 + 10 + 30 = 90 wide, so it starts at 110 and
    // the second child at 170, with tops at 80 and 60.
    const std::vector<GroupCase> cases = {
        {"column keeps sizes, upper left",
         true,
         false,
         false,
         Engine::TextAnchor::UpperLeft,
         {10, 0, 5, 0},
         4,
         {{50, 20}, {30, 40}},
         {{10, 5}, {10, 29}},
         {{50, 20}, {30, 40}}},
        {"column centred in a wider box",
         true,
         false,
         false,
         Engine::TextAnchor::UpperCenter,
         {},
         0,
         {{50, 20}, {30, 40}},
         {{75, 0}, {85, 20}},
         {{50, 20}, {30, 40}}},
        {"column controls and expands both sizes",
         true,
         true,
         true,
         Engine::TextAnchor::UpperLeft,
         {10, 10, 0, 0},
         0,
         {{50, 20}, {30, 40}},
         {{10, 0}, {10, 50}},
         {{180, 50}, {180, 50}}},
        {"row spreads flexible children",
         false,
         true,
         true,
         Engine::TextAnchor::UpperLeft,
         {},
         0,
         {{0, 0}, {0, 0}},
         {{0, 0}, {100, 0}},
         {{100, 100}, {100, 100}}},
        {"row of fixed children aligned lower right",
         false,
         false,
         false,
         Engine::TextAnchor::LowerRight,
         {},
         10,
         {{50, 20}, {30, 40}},
         {{110, 80}, {170, 60}},
         {{50, 20}, {30, 40}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The 200 x 100 size is what the expected values of the table are worked out from.
        auto* group = Box(c.name, 0, 0, 200, 100);
        Engine::HorizontalOrVerticalLayoutGroup* g;
        if (c.vertical)
            g = group->sceneObject()->AddComponent<Engine::VerticalLayoutGroup>();
        else
            g = group->sceneObject()->AddComponent<Engine::HorizontalLayoutGroup>();
        g->childControlWidth = g->childControlHeight = c.control;
        g->childForceExpandWidth = g->childForceExpandHeight = c.expand;
        g->SetChildAlignment(c.alignment);
        g->SetPadding(c.padding);
        g->SetSpacing(c.spacing);
        std::vector<RectTransform*> kids;
        for (auto size : c.children)
            kids.push_back(RectTransform::Of(Engine::CreateUIObject("k", group, size)));
        // Lays out the group right away, after its settings and children are in place, so no frame
        // has to run before the checks.
        Engine::LayoutRebuilder::ForceRebuildLayoutImmediate(group);
        for (std::size_t i = 0; i < kids.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(Offset(group, kids[i]), c.wantOffset[i]);
            EXPECT_EQ(kids[i]->size(), c.wantSize[i]);
        }
    }
}

// Sizes are gathered from the child up, because a parent's size can depend on its children, and
// placement goes from the root down, because a child is placed within its parent. The horizontal
// pass of each phase is finished before the vertical one starts.
TEST_F(LayoutTest, PassesRunInputsHorizontalVerticalThenPlacementHorizontalVertical) {
    // Acts as layout element and layout group at once, so it is called in all four passes. The
    // sizes are 0 because the order of the calls is what counts.
    struct Recorder : public Engine::UIBehaviour, public Engine::ILayoutElement, public Engine::ILayoutGroup {
        std::vector<std::string>* log = nullptr;
        std::string tag;
        void CalculateLayoutInputHorizontal() override { log->push_back(tag + ".inH"); }
        void CalculateLayoutInputVertical() override { log->push_back(tag + ".inV"); }
        void SetLayoutHorizontal() override { log->push_back(tag + ".setH"); }
        void SetLayoutVertical() override { log->push_back(tag + ".setV"); }
        float minWidth() const override { return 0; }
        float preferredWidth() const override { return 0; }
        float flexibleWidth() const override { return 0; }
        float minHeight() const override { return 0; }
        float preferredHeight() const override { return 0; }
        float flexibleHeight() const override { return 0; }
    };
    std::vector<std::string> log;
    auto* root = Box("root", 0, 0, 100, 100);
    auto* child = RectTransform::Of(Engine::CreateUIObject("child", root));
    auto* r = root->sceneObject()->AddComponent<Recorder>();
    r->log = &log;
    r->tag = "root";
    auto* k = child->sceneObject()->AddComponent<Recorder>();
    k->log = &log;
    k->tag = "child";
    Engine::LayoutRebuilder::ForceRebuildLayoutImmediate(root);
    EXPECT_EQ(log, (std::vector<std::string>{"child.inH", "root.inH", "child.inV", "root.inV", "root.setH",
                                             "child.setH", "root.setV", "child.setV"}));
}

TEST_F(LayoutTest, GridPlacesCellsByCornerAxisAndConstraint) {
    struct Case {
        const char* name;
        Engine::GridLayoutGroup::Corner corner;
        Engine::GridLayoutGroup::Axis axis;
        Engine::GridLayoutGroup::Constraint constraint;
        // 0 means that the row sets no constraint count.
        int count;
        int children;
        std::vector<Vec2> want;
    };
    using G = Engine::GridLayoutGroup;
    // Cells of 100 x 50 with gaps of 10 give steps of 110 and 60. From the upper right the first
    // cell is at 220, not 230: the three columns take 320 of the 330, the block stays at the left
    // and the corner just reverses the column order. The flexible row fits (330 + 10) / 110,
    // rounded down to 3 columns.
    const std::vector<Case> cases = {
        {"three columns from the upper left",
         G::Corner::UpperLeft,
         G::Axis::Horizontal,
         G::Constraint::FixedColumnCount,
         3,
         7,
         {{0, 0}, {110, 0}, {220, 0}, {0, 60}, {110, 60}, {220, 60}, {0, 120}}},
        {"three columns from the upper right",
         G::Corner::UpperRight,
         G::Axis::Horizontal,
         G::Constraint::FixedColumnCount,
         3,
         4,
         {{220, 0}, {110, 0}, {0, 0}, {220, 60}}},
        {"two rows filled column first",
         G::Corner::UpperLeft,
         G::Axis::Vertical,
         G::Constraint::FixedRowCount,
         2,
         3,
         {{0, 0}, {0, 60}, {110, 0}}},
        {"flexible fits three in 330",
         G::Corner::UpperLeft,
         G::Axis::Horizontal,
         G::Constraint::Flexible,
         0,
         4,
         {{0, 0}, {110, 0}, {220, 0}, {0, 60}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* group = Box(c.name, 0, 0, 330, 400);
        auto* g = group->sceneObject()->AddComponent<G>();
        g->SetCellSize({100, 50});
        g->SetSpacing({10, 10});
        g->SetStartCorner(c.corner);
        g->SetStartAxis(c.axis);
        g->SetConstraint(c.constraint);
        if (c.count > 0) g->SetConstraintCount(c.count);
        std::vector<RectTransform*> kids;
        for (int i = 0; i < c.children; ++i)
            kids.push_back(RectTransform::Of(Engine::CreateUIObject("k", group)));
        Engine::LayoutRebuilder::ForceRebuildLayoutImmediate(group);
        for (std::size_t i = 0; i < kids.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(Offset(group, kids[i]), c.want[i]);
            EXPECT_EQ(kids[i]->size(), (Vec2{100, 50}));
        }
        if (c.constraint == G::Constraint::FixedColumnCount) {
            // Three columns and two gaps: 320.
            EXPECT_EQ(g->minWidth(), 3 * 110 - 10);
            // Adding 2 before the division rounds the row count up: 7 children give 3 rows and
            // 170, 4 children give 2 rows and 110.
            EXPECT_EQ(g->minHeight(), ((c.children + 2) / 3) * 60 - 10);
        }
    }
}

TEST_F(LayoutTest, ASettingChangeRebuildsOnceInTheNextFrame) {
    auto* group = Box("g", 0, 0, 200, 200);
    auto* g = group->sceneObject()->AddComponent<Engine::VerticalLayoutGroup>();
    // The children keep their height of 10 and get no spare space, so b starts directly below a,
    // at 10.
    g->childControlHeight = g->childForceExpandHeight = false;
    auto* a = RectTransform::Of(Engine::CreateUIObject("a", group, {10, 10}));
    auto* b = RectTransform::Of(Engine::CreateUIObject("b", group, {10, 10}));
    // Works off the rebuild caused by setting up the group, so that the pending count below comes
    // from the spacing change alone.
    Frame();
    EXPECT_EQ(Offset(group, b).y, 10);
    g->SetSpacing(5);
    // The setter queues a rebuild and moves nothing itself, so code that needs the new positions
    // in the same frame has to force one.
    EXPECT_EQ(Offset(group, b).y, 10);  // not yet
    EXPECT_EQ(Engine::CanvasUpdateRegistry::pendingCount(), 1u);
    Frame();
    // 10 for the height of a plus the new spacing of 5. The first child has nothing above it and
    // stays at 0.
    EXPECT_EQ(Offset(group, b).y, 15);
    EXPECT_EQ(Offset(group, a).y, 0);
    EXPECT_EQ(Engine::CanvasUpdateRegistry::pendingCount(), 0u);
}

}  // namespace
