// Every tool scene builds by name and runs frames with its GUI; unknown names build nothing.
#include "mapeditor/scene/ToolScenes.h"

#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "engine/gui/Gui.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/platform/Screen.h"
#include "mapeditor/unit/UnitEditorCtrl.h"

namespace VorlinMapEditor {
namespace {

struct ToolScenes : testing::DataRoot {};

TEST_F(ToolScenes, EachToolRunsHeadless) {
    Engine::Screen::SetSize(1280, 720);
    for (std::string_view name : ToolNames()) {
        Engine::FakeClock clock;
        Engine::Player player(clock);
        Engine::RecordingGui::Reset();
        Engine::Component* c = BuildToolScene(name);
        ASSERT_TRUE(c) << name;
        for (int i = 0; i < 3; ++i) player.Step(0.02);
        if (name == "unit") {
            EXPECT_EQ(static_cast<UnitEditorCtrl*>(c)->gridLines.size(), 1u);
            EXPECT_FALSE(Engine::RecordingGui::LastPass().empty());
        }
    }
    Engine::FakeClock clock;
    Engine::Player player(clock);
    EXPECT_FALSE(BuildToolScene("editor"));
    Engine::RecordingGui::Reset();
}

}  // namespace
}  // namespace VorlinMapEditor
