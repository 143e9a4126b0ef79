// The land-decoration tool with scripted input and a fake clock: angle wrap, stamping, picking placed
// decorations by ray cast against the ground and decoration layers, deleting before a save, the saved
// layout file and the refusals of the size and tiling fields.
#include "mapeditor/decoration/MapLandDecorateEditorCtrl.h"

#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/gui/Gui.h"
#include "engine/input/Input.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Physics.h"
#include "engine/render/Renderer.h"
#include "engine/resources/EditorAssets.h"
#include "foundation/FileManager.h"
#include "mapeditor/scene/EditorPlaceholderAssets.h"

namespace VorlinMapEditor {
namespace {

using Engine::Input;
using Engine::KeyCode;
using Engine::SceneObject;

// Drives the decoration tool through queued input frames and checks the records, scene items and
// saved file that result. SetUp builds a small scene with an orthographic camera and a ground
// mesh, wires it into the controller and runs one frame so the controller can start. Tests turn
// world points into screen points, queue mouse and key frames and step the player, which advances
// a fake clock by 0.02 seconds a frame. A record in the layer's list and the item shown for it
// share the same data, so an edit to the selected item reaches what is saved.
struct DecorateEditor : testing::DataRoot {
    Engine::FakeClock clock;
    std::unique_ptr<Engine::Player> player;
    MapLandDecorateEditorCtrl* ctrl = nullptr;
    Engine::Camera* cam = nullptr;

    // The decoration list is written before the controller exists, and the controller's camera,
    // mesh and root are set before the closing Step, so its first frame finds them in place.
    void SetUp() override {
        DataRoot::SetUp();
        Write("Res/MapConfig/unit/decorate/decorate.txt",
              R"({"data":[{"id":1,"folder":"grass","name":"g1","path":"decorate/g1"},)"
              R"({"id":2,"folder":"stone","name":"s1","path":"decorate/s1"}]})");
        player = std::make_unique<Engine::Player>(clock);
        Engine::Screen::SetSize(1280, 720);
        Input::Reset();
        Engine::RecordingGui::Reset();
        RegisterEditorPlaceholderAssets();
        // The model is a singleton; assigning a new one drops layers left by an earlier test.
        LandDecorateModel::Instance() = LandDecorateModel();
        SceneObject* root = SceneObject::Create("LandDecorate");
        ctrl = root->AddComponent<MapLandDecorateEditorCtrl>();
        SceneObject* camObj = SceneObject::Create("cam");
        camObj->transform()->SetPosition({0, 0, -10});
        cam = camObj->AddComponent<Engine::Camera>();
        cam->orthographic = true;
        cam->orthographicSize = 20;
        ctrl->cam = cam;
        SceneObject* land = SceneObject::Create("land");
        // Clicks find the ground by ray cast on this layer, so the land needs both the layer and
        // the collider added below.
        land->SetLayer(MapLandDecorateEditorCtrl::kGroundLayer);
        ctrl->landMeshFilter = land->AddComponent<Engine::MeshFilter>();
        ctrl->landMeshRender = land->AddComponent<Engine::Renderer>();
        ctrl->landMeshRender->SetSharedMaterial(Engine::Material::Create("Unlit/Texture"));
        land->AddComponent<Engine::MeshCollider>();
        ctrl->decorateRoot = SceneObject::Create("decorateRoot");
        Step();
    }
    void TearDown() override {
        // The player goes first, while the input, assets and data folder it works with still
        // exist.
        player.reset();
        Input::Reset();
        Engine::RecordingGui::Reset();
        Engine::EditorAssets::Clear();
        DataRoot::TearDown();
    }
    // Angle checks depend on this step: at 40 degrees a second one frame turns an item by 0.8
    // degrees.
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) player->Step(0.02);
    }
    Engine::Vec2 ScreenOf(Engine::Vec3 world) {
        Engine::Vec3 s = cam->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    // Left press and release at the screen point.
    void Click(Engine::Vec2 at) {
        Engine::InputFrame a;
        a.mousePosition = at;
        a.buttons[0] = true;
        Engine::InputFrame b;
        b.mousePosition = at;
        Input::Queue(a);
        Input::Queue(b);
        Step(2);
    }
    void Hover(Engine::Vec2 at) {
        Engine::InputFrame a;
        a.mousePosition = at;
        Input::Queue(a);
        Step();
    }
    // Mesh bounds are local to the land object; they serve as world points here because SetUp
    // leaves that object unmoved.
    Engine::Vec3 AreaCentre() { return ctrl->landMeshFilter->sharedMesh->bounds().center(); }
};

TEST(DecorateAngle, WrapsByOneTurn) {
    float a = 0;
    // 500 steps of 0.8 add up to 400, which wraps once to 40. The wrap takes off 360 and not the
    // upper limit 359; the tolerance allows for float error building up over the loop.
    for (int i = 0; i < 500; ++i) a = MapLandDecorateEditorCtrl::StepAngle(a, 40 * 0.02f, 0, 359);
    EXPECT_NEAR(a, 40, 1e-2);
    // Stepping below 0 adds a full turn, so the result 359.2 may lie above the limit of 359.
    EXPECT_NEAR(MapLandDecorateEditorCtrl::StepAngle(0, -0.8f, 0, 359), 359.2f, 1e-4);
}

TEST_F(DecorateEditor, StartsOnDefaultLayersAndRefusesBadFields) {
    ASSERT_TRUE(ctrl->curLayerData);
    EXPECT_EQ(ctrl->areaWidthStr, "10");
    EXPECT_EQ(ctrl->tilingXStr, "116");
    auto mesh = ctrl->landMeshFilter->sharedMesh;
    ASSERT_TRUE(mesh);
    ctrl->ReCreateAreaByStr("12a", "5");
    EXPECT_EQ(ctrl->alertStr, "输入的宽高有误，请重新输入");
    EXPECT_EQ(ctrl->curLayerData->width, 10);
    // The same mesh object proves that a refused size does not rebuild the area. "12a" is refused
    // as a whole, not read as 12.
    EXPECT_EQ(ctrl->landMeshFilter->sharedMesh, mesh);
    // Cleared so that the next check cannot pass on the previous message.
    ctrl->alertStr.clear();
    ctrl->RefreshTileByStr("1,5", "2");
    EXPECT_EQ(ctrl->alertStr, "输入的XY有误，请重新输入");
    ctrl->alertStr.clear();
    ctrl->RefreshTileByStr("1.5", "2");
    EXPECT_FLOAT_EQ(ctrl->curLayerData->tilingX, 1.5f);
    // The texture scale is tiling times width over 1000: 1.5 * 10 / 1000 = 0.015.
    EXPECT_NEAR(ctrl->landMeshRender->sharedMaterial()->mainTextureScale().x, 1.5f * 10 / 1000, 1e-6);
}

TEST_F(DecorateEditor, StampPickDeleteAndSave) {
    ctrl->isShowWindow = false;  // the window would cover the left of the screen
    ctrl->SelectDecorate(2);
    ASSERT_TRUE(ctrl->brushItem);
    Engine::Vec3 c = AreaCentre();
    Engine::Vec2 at = ScreenOf(c);
    Hover(at);
    EXPECT_NEAR(ctrl->brushItem->transform()->position().x, c.x, 1e-3);
    Click(at);
    Click(at);  // twice without moving: two records at one place
    // A reference to the live list, so the later size checks see stamps and deletions without
    // fetching it again.
    auto& list = *ctrl->curLayerData->itemDataList;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->decorateId, 2);
    EXPECT_FLOAT_EQ(list[0]->posX, list[1]->posX);
    // Items are not keyed by position, or the two at one place would collapse into one entry.
    EXPECT_EQ(ctrl->itemDict.size(), 2u);
    // A click on the show/hide button never stamps.
    Click({30, 720 - 15});
    EXPECT_EQ(list.size(), 2u);

    // Stamp a third one elsewhere, then drop the brush and pick it by ray cast.
    Engine::Vec3 other = c + Engine::Vec3{3, 1, 0};
    Hover(ScreenOf(other));
    Click(ScreenOf(other));
    ASSERT_EQ(list.size(), 3u);
    Engine::InputFrame right;
    right.buttons[1] = true;
    Input::Queue(right);
    // The empty frame releases the right button, so the following click is a plain left click
    // without a brush, which selects instead of stamping.
    Input::Queue({});
    Step(2);
    EXPECT_FALSE(ctrl->brushItem);
    Click(ScreenOf(other));
    ASSERT_TRUE(ctrl->selectedItem);
    // Compares pointers: the selected item must hold the very record in the list, not an equal
    // copy.
    EXPECT_EQ(ctrl->selectedItem->data, list[2]);
    // Nothing is under an empty spot of the ground.
    auto miss =
        Engine::Physics::Raycast(cam->ScreenPointToRay(ScreenOf(c + Engine::Vec3{-3, 0, 0})),
                                 MapLandDecorateEditorCtrl::kRayLength, MapLandDecorateEditorCtrl::kItemMask);
    EXPECT_FALSE(miss);

    // Delete it before saving.
    Engine::InputFrame del;
    del.mousePosition = ScreenOf(other);
    del.keys = {KeyCode::Delete};
    Input::Queue(del);
    // This adds a frame with the key up behind the Delete frame and runs one step, which handles
    // the Delete; the next two steps handle the release and let the removal settle.
    Hover(ScreenOf(other));
    Step(2);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(ctrl->itemDict.size(), 2u);
    ctrl->SaveData();
    auto back =
        ReadLandDecorateJson(Tools::FileManager::ReadFileText(LandDecorateModel::GetSaveDataPath(), false));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetSubData(0)->itemDataList->size(), 2u);
    // A layer without items may come back with no list at all, which counts as zero here.
    EXPECT_EQ(back->GetSubData(1)
                  ->itemDataList.value_or(std::vector<std::shared_ptr<LandDecorateItemData>>{})
                  .size(),
              0u);
}

TEST_F(DecorateEditor, SelectedItemRotatesAndMirrorsWithKeys) {
    ctrl->isShowWindow = false;
    ctrl->SelectDecorate(1);
    Engine::Vec2 at = ScreenOf(AreaCentre());
    // The brush is moved to the spot before the press, so the stamp lands where the later click
    // looks for it.
    Hover(at);
    Click(at);
    ctrl->UnSelectDecorate();
    Click(at);
    ASSERT_TRUE(ctrl->selectedItem);
    Engine::InputFrame held;
    held.mousePosition = at;
    // The keys are held for one frame only: the bracket turns the item by -0.8 degrees, from 0
    // round to 359.2, and the backslash flips the mirror once. A second held frame would turn it
    // further.
    held.keys = {KeyCode::RightBracket, KeyCode::Backslash};
    Input::Queue(held);
    Step();
    Hover(at);
    auto& d = *ctrl->selectedItem->data;
    EXPECT_NEAR(d.angle, 360 - 40 * 0.02f, 1e-3);
    EXPECT_FLOAT_EQ(d.mirror, -1);
    // The mirror is shown as a negative x scale, so record and scene object have to change
    // together.
    EXPECT_FLOAT_EQ(ctrl->selectedItem->transform()->localScale().x, -1);
}

}  // namespace
}  // namespace VorlinMapEditor
