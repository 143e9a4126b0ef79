// Every tool scene builds by name and runs frames with its GUI; unknown names build nothing.
#include "mapeditor/scene/ToolScenes.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "EditorTestSupport.h"
#include "engine/gui/Gui.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/platform/Log.h"
#include "engine/platform/Screen.h"
#include "mapeditor/previews/AnimPreviews.h"
#include "mapeditor/unit/UnitEditorCtrl.h"
#include "ui/PointerRelays.h"

namespace VorlinMapEditor {
namespace {

struct ToolScenes : testing::DataRoot {};

// Whether the last GUI pass drew a control of this kind with this text.
bool Drew(Engine::GuiCall::Kind kind, std::string_view label) {
    for (const auto& g : Engine::RecordingGui::LastPass())
        if (g.kind == kind && g.label == label) return true;
    return false;
}

TEST_F(ToolScenes, EachToolRunsHeadless) {
    using K = Engine::GuiCall::Kind;
    Engine::Screen::SetSize(1280, 720);
    // What each tool shows once it runs: its own panels, or its wiring where it has no GUI of its own.
    const std::map<std::string_view, std::function<void(Engine::Component*)>> shows{
        {"unit",
         [](Engine::Component* c) {
             EXPECT_EQ(static_cast<UnitEditorCtrl*>(c)->gridLines.size(), 1u);
             EXPECT_TRUE(Drew(K::Button, "复位摄像机"));
             EXPECT_TRUE(Drew(K::Label, "建筑编辑"));
         }},
        {"decorate",
         [](Engine::Component*) {
             EXPECT_TRUE(Drew(K::Label, "区域设置"));
             EXPECT_TRUE(Drew(K::Label, "装饰设置"));
             EXPECT_TRUE(Drew(K::Button, "镜头复位"));
         }},
        {"army-move",
         [](Engine::Component*) {
             EXPECT_TRUE(Drew(K::Label, "移动方向"));
             for (int d = 1; d <= 6; ++d) EXPECT_TRUE(Drew(K::Button, "方向" + std::to_string(d))) << d;
             EXPECT_FALSE(Drew(K::Label, "坐骑预设:"));
         }},
        {"army-state",
         [](Engine::Component*) {
             EXPECT_TRUE(Drew(K::Label, "军队预设:"));
             EXPECT_TRUE(Drew(K::Label, "坐骑预设:"));
             EXPECT_TRUE(Drew(K::Button, "刷新坐骑"));
         }},
        {"switch",
         [](Engine::Component* c) {
             auto* s = static_cast<SkeletonSwitchPreview*>(c);
             EXPECT_NE(s->sg, nullptr) << "the skeleton it switches";
             ASSERT_NE(s->evet, nullptr) << "the drag area's listener";
             EXPECT_TRUE(s->evet->onDrag) << "dragging switches the parts";
         }},
        {"sprite",
         [](Engine::Component* c) {
             auto* s = static_cast<UnitUIAnimEditor*>(c);
             EXPECT_NE(s->rawImage, nullptr);
             EXPECT_NE(s->rawRect, nullptr);
             // Its picture uses the soldier material, so playing an empty list says only that.
             Engine::LogCapture log;
             s->Play();
             EXPECT_TRUE(log.Contains("没有可播放的动画"));
             EXPECT_FALSE(log.Contains("ArmyUISoldier"));
         }},
    };
    ASSERT_EQ(shows.size(), ToolNames().size());
    for (std::string_view name : ToolNames()) {
        SCOPED_TRACE(name);
        Engine::FakeClock clock;
        Engine::Player player(clock);
        Engine::RecordingGui::Reset();
        Engine::Component* c = BuildToolScene(name);
        ASSERT_TRUE(c) << name;
        for (int i = 0; i < 3; ++i) player.Step(0.02);
        ASSERT_TRUE(shows.count(name)) << name;
        shows.at(name)(c);
    }
    Engine::FakeClock clock;
    Engine::Player player(clock);
    EXPECT_FALSE(BuildToolScene("editor"));
    Engine::RecordingGui::Reset();
}

}  // namespace
}  // namespace VorlinMapEditor
