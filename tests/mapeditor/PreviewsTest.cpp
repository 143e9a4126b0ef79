// The previews and test components on data holders with a fake clock: the sprite sheet's cell stepping,
// the switch's track time, the army walk's lerp and marker names, the animator states and the test
// components' tween sequence, triggers and sorting order.
#include <gtest/gtest.h>

#include <cmath>

#include "EditorTestSupport.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/gui/Gui.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/loop/Time.h"
#include "engine/platform/Log.h"
#include "engine/render/Animation.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/resources/EditorAssets.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "mapeditor/previews/AnimPreviews.h"
#include "mapeditor/previews/ArmyAnimPreview.h"
#include "mapeditor/previews/TestScripts.h"
#include "mapeditor/scene/EditorPlaceholderAssets.h"
#include "mapeditor/unit/UnitEditorCtrl.h"
#include "mapgrid/CommonUtil.h"
#include "ui/PointerRelays.h"

namespace VorlinMapEditor {
namespace {

using Engine::SceneObject;

// Each test gets its own player on a fake clock, so time moves by the steps a test asks for and
// the frame counts below translate exactly into seconds.
struct Previews : ::testing::Test {
    Engine::FakeClock clock;
    std::unique_ptr<Engine::Player> player;
    void SetUp() override {
        player = std::make_unique<Engine::Player>(clock);
        Engine::RecordingGui::Reset();
    }
    // The player goes first, so no frame can run after the recorded GUI and the registered assets
    // are cleared.
    void TearDown() override {
        player.reset();
        Engine::RecordingGui::Reset();
        Engine::EditorAssets::Clear();
    }
    // Runs n frames of dt seconds each; with the default of 0.02 s, Step(25) is half a second of
    // play.
    void Step(int n = 1, double dt = 0.02) {
        for (int i = 0; i < n; ++i) player->Step(dt);
    }
};

TEST_F(Previews, SpriteSheetStepsOneCellAFrameAndWraps) {
    SceneObject* o = SceneObject::Create("soldier");
    auto* raw = o->AddComponent<Engine::RawImage>();
    auto mat = std::make_shared<Engine::Material>("ArmyUISoldier", nullptr);
    raw->material = mat;
    auto* ed = o->AddComponent<UnitUIAnimEditor>();
    UnitUIAnimEditor::UnitUIAnim a;
    a.m_XY = {4, 4};
    // At 1000 the sheet moves 50 cells a second, so a speed of 20 is one cell a second.
    a.m_Speed = 20 * 50;  // one cell per 0.02 s frame
    ed->animList().push_back(a);
    Step(1, 0.01);  // half a cell in, so every frame crosses one cell boundary well inside it
    ed->Play();
    // Play writes the grid size to the material at once, without waiting for a frame.
    EXPECT_FLOAT_EQ(mat->GetFloat("_SizeX"), 4);
    std::vector<int> seen;
    for (int i = 0; i < 17; ++i) {
        Step();
        seen.push_back(static_cast<int>(mat->GetFloat("_index")));
    }
    // Seventeen frames are expected: 14 values from 2 to 15, then 1, 2 and 3. The 4 x 4 sheet has
    // 16 cells, but 16 is not seen at the end of a frame because reaching it wraps the index.
    std::vector<int> want;
    for (int i = 2; i <= 15; ++i) want.push_back(i);
    want.push_back(1);  // the step to 16 starts the sheet over in the same frame
    want.push_back(2);
    want.push_back(3);
    EXPECT_EQ(seen, want);

    auto* empty = SceneObject::Create("e")->AddComponent<UnitUIAnimEditor>();
    empty->sceneObject()->AddComponent<Engine::RawImage>()->material = mat;
    Step();
    empty->Play();  // an empty list logs and does nothing
    EXPECT_FALSE(empty->isPlay);
}

TEST_F(Previews, SwitchSetsTrackTimeFromEitherPart) {
    SceneObject* skel = SceneObject::Create("skel");
    auto* sg = skel->AddComponent<Engine::SkeletonAnimation>();
    sg->animations = {{"idle1", 2.f}, {"tuowazi", 4.f}};
    SceneObject* drag = SceneObject::Create("drag");
    auto* p1 = SceneObject::Create("p1")->AddComponent<Engine::RectTransform>();
    auto* p2 = SceneObject::Create("p2")->AddComponent<Engine::RectTransform>();
    // Both parts are 100 high and centred on their positions: part 1 spans y from 50 down to -50,
    // part 2 from -150 down to -250. The pointer positions below are the ends and the middle of
    // these spans.
    p1->SetSizeDelta({100, 100});
    p2->SetSizeDelta({100, 100});
    p2->transform()->SetPosition({0, -200, 0});
    SceneObject* host = SceneObject::Create("preview");
    // The host stays inactive until the fields are filled in, so whatever the component does on
    // activation finds the skeleton, the drag target and both parts.
    host->SetActive(false);
    auto* sw = host->AddComponent<SkeletonSwitchPreview>();
    sw->skeletonRoot = skel;
    sw->drag = drag;
    sw->part1 = p1;
    sw->part2 = p2;
    host->SetActive(true);
    Step();
    sw->SetVal(0.5f);  // nothing on track 1 yet: logged, no crash
    sw->PlayAnim(5);
    auto* e = sg->GetCurrent(1);
    ASSERT_TRUE(e);
    // With a time scale of 0 the track does not advance by itself; its time comes from the pointer
    // position.
    EXPECT_EQ(e->timeScale, 0);
    Engine::PointerEventData ev;
    ev.pointerCurrentRaycast.worldPosition = {0, 50, 0};  // top of part 1
    // The test adds no listener to the drag object, so the one fetched here was put there by the
    // preview.
    drag->GetComponent<Zentho::ui::EventListener>()->OnDrag(ev);
    EXPECT_FLOAT_EQ(e->trackTime, 0);
    ev.pointerCurrentRaycast.worldPosition = {0, -250, 0};  // bottom of part 2
    drag->GetComponent<Zentho::ui::EventListener>()->OnPointerClick(ev);
    // The far end stops 0.01 s short of the 4 s animation, at 3.99. A click uses the same mapping
    // from position to time as a drag.
    EXPECT_FLOAT_EQ(e->trackTime, 4 - 0.01f);
    ev.pointerCurrentRaycast.worldPosition = {0, 0, 0};  // middle of part 1
    drag->GetComponent<Zentho::ui::EventListener>()->OnDrag(ev);
    // Part 1 covers the first 13% of the animation, 0.52 s of 4 s, so its middle gives 0.26 s.
    EXPECT_FLOAT_EQ(e->trackTime, 4 * 0.13f * 0.5f);
    Step(10);
    EXPECT_FLOAT_EQ(e->trackTime, 4 * 0.13f * 0.5f);  // paused: only the switch moves it

    sg->animations.erase("tuowazi");
    // Clearing the tracks first makes the count below depend on the second PlayAnim alone, which
    // starts nothing when the skeleton lacks the animation.
    sg->ClearTracks();
    sw->PlayAnim(5);
    EXPECT_EQ(sg->trackCount(), 0u);
}

TEST_F(Previews, ArmyWalksOverSpeedSecondsToTheMarker) {
    RegisterEditorPlaceholderAssets();
    SceneObject* marker = SceneObject::Create("marker");
    marker->AddComponent<UnitGridLine>();
    auto* ctrl = SceneObject::Create("army")->AddComponent<ArmyMoveAnimPreviewCtrl>();
    ctrl->gridUnitTemplate = marker;
    Step();
    ASSERT_EQ(ctrl->grids.size(), 7u);
    std::vector<std::string> names;
    for (auto* g : ctrl->grids) names.push_back(g->sceneObject()->name());
    // The order matters as well as the set: the centre comes first and its six neighbours follow,
    // so a direction number is also the index of its target. Direction 3 walks to grids[3], which
    // is grid1_0.
    EXPECT_EQ(names, (std::vector<std::string>{"grid0_0", "grid0_-1", "grid1_-1", "grid1_0", "grid0_1",
                                               "grid-1_0", "grid-1_-1"}));
    ctrl->PlayMoveAnim(3);  // no army: nothing
    EXPECT_FALSE(ctrl->isPlaying);
    ctrl->armyTemplateName = "../x";
    ctrl->RefreshAnimObj();
    EXPECT_FALSE(ctrl->anim);
    ctrl->armyTemplateName = "building/soldier";  // a separator is refused too
    ctrl->RefreshAnimObj();
    EXPECT_FALSE(ctrl->anim);

    // An army from an object template with an animator.
    ctrl->anim = SceneObject::Create("soldier")->AddComponent<Engine::Animator>();
    // The states are named after the six directions, and PlayMoveAnim(3) picks state "3".
    ctrl->anim->states = {"1", "2", "3", "4", "5", "6"};
    // This is the duration of the walk in seconds, so a larger number makes a slower walk.
    ctrl->speedStr = "1";
    ctrl->PlayMoveAnim(3);
    EXPECT_EQ(ctrl->anim->currentState, "3");
    Engine::Vec3 from = ctrl->grids[0]->transform()->position(), to = ctrl->grids[3]->transform()->position();
    Step(25);
    Engine::Vec3 p = ctrl->anim->transform()->position();
    // Progress is measured from the controller's own start time; 25 frames bring it to about 0.5,
    // halfway between the two markers.
    float t = (static_cast<float>(Engine::Time::time()) - ctrl->startTime) / 1;
    EXPECT_NEAR(p.x, from.x + (to.x - from.x) * t, 1e-3);
    EXPECT_TRUE(ctrl->isPlaying);
    // 55 frames in all make 1.1 s, past the 1 s walk, so it has ended.
    Step(30);
    EXPECT_FALSE(ctrl->isPlaying);

    // Text that is not a number starts no walk. The previous walk is over, so a true flag could
    // come only from this call.
    ctrl->speedStr = "fast";
    ctrl->PlayMoveAnim(1);
    EXPECT_FALSE(ctrl->isPlaying);
}

TEST_F(Previews, TestComponentsDriveTheirHolders) {
    SceneObject* soldier = SceneObject::Create("s");
    auto* anim = soldier->AddComponent<Engine::Animator>();
    anim->states = {"1", "2", "3", "4", "5", "6"};
    auto* t = soldier->AddComponent<TestSoldierMovingAnimation>();
    t->_animator = anim;
    for (const char* s : {"1", "6"}) {
        // The click is queued first and taken by the GUI pass of the next frame, so the step must
        // follow it.
        Engine::RecordingGui::QueueClick(s);
        Step();
        EXPECT_EQ(anim->currentState, s);
    }

    SceneObject* ui = SceneObject::Create("ui");
    // The tweened children exist before the script is added, so its first frame can gather both
    // into the sequence.
    for (float d : {0.1f, 0.2f}) {
        SceneObject* c = SceneObject::Create("tween");
        c->transform()->SetParent(ui->transform(), false);
        c->AddComponent<Engine::TweenAnimation>()->tween = {0, d};
    }
    auto* script = ui->AddComponent<testAnimationUIScript>();
    Step();
    ASSERT_EQ(script->sequence->tweens().size(), 2u);
    // 20 frames are 0.4 s, longer than the 0.1 s and 0.2 s tweens even when played one after the
    // other.
    Step(20);
    EXPECT_EQ(script->sequence->rewinds(), 1);  // completion rewinds it
    script->OnBtnClick();
    EXPECT_EQ(script->sequence->restarts(), 1);
    EXPECT_TRUE(script->sequence->isPlaying());

    SceneObject* parent = SceneObject::Create("p");
    SceneObject* child = SceneObject::Create("c");
    child->transform()->SetParent(parent->transform(), false);
    // The animator sits on the child while the script sits on the parent, so the script has to
    // search below its own object.
    auto* childAnim = child->AddComponent<Engine::Animator>();
    auto* ta = parent->AddComponent<testAnimator>();
    Step();
    EXPECT_EQ(ta->aimator, childAnim);
    ta->playBtn();
    ASSERT_EQ(childAnim->triggers.size(), 1u);
    // Membership is checked rather than a fixed name, so the test holds whichever trigger of the
    // list the button fires.
    EXPECT_NE(std::find(ta->mTriggerList.begin(), ta->mTriggerList.end(), childAnim->triggers[0]),
              ta->mTriggerList.end());

    SceneObject* mesh = SceneObject::Create("m");
    auto* r = mesh->AddComponent<Engine::Renderer>();
    auto* tm = mesh->AddComponent<testMeshRenderScript>();
    Step();
    EXPECT_EQ(r->sortingOrder, 200);
    // A change after the first frame must still reach the renderer, so the script cannot copy the
    // order just once at the start.
    tm->sortingOrder = 7;
    Step();
    EXPECT_EQ(r->sortingOrder, 7);
}

}  // namespace
}  // namespace VorlinMapEditor
