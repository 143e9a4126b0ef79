// The map core without a window: every hook it declares is wired by the window, and with none wired the
// core's own operations keep what the window would have held (the land picture, the born-point areas).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/FileManager.h"
#include "mapeditor/core/MapCoreHooks.h"
#include "mapeditor/core/files/MapFilesCtrl.h"
#include "mapeditor/core/model/MapEditorBornpointModel.h"
#include "mapeditor/core/model/MapEditorModel.h"
#include "mapeditor/files/ShowMapMgrView.h"
#include "mapeditor/scene/CoreHookWiring.h"
#include "tests/mapeditor/EditorTestSupport.h"

namespace VorlinMapEditor {
namespace {

// The window's hooks for the test, the previous ones back afterwards.
struct SavedHooks {
    MapCoreHooks saved = CoreHooks();
    ~SavedHooks() { CoreHooks() = std::move(saved); }
};

TEST(CoreHooks, TheWindowWiresEveryHook) {
    SavedHooks keep;
    CoreHooks() = MapCoreHooks{};
    InstallCoreHooks();
    const MapCoreHooks& h = CoreHooks();
    const std::vector<std::pair<const char*, bool>> hooks = {
        {"tell", bool(h.tell)},
        {"refreshCampCell", bool(h.refreshCampCell)},
        {"campPlaced", bool(h.campPlaced)},
        {"bornAreaText", bool(h.bornAreaText)},
        {"landMaterial", bool(h.landMaterial)},
        {"resetModel", bool(h.resetModel)},
    };
    // A hook added to MapCoreHooks without a row here fails: every member is one std::function.
    EXPECT_EQ(hooks.size() * sizeof(std::function<void()>), sizeof(MapCoreHooks));
    for (const auto& [name, set] : hooks) EXPECT_TRUE(set) << name;
}

struct CoreAlone : testing::DataRoot {
    SavedHooks keep;
    void SetUp() override {
        DataRoot::SetUp();
        CoreHooks() = MapCoreHooks{};
        MapFilesCtrl::StartWithoutScene();
    }
};

// What the window keeps in its own objects (the land picture in the overview, the areas text in the
// born-point tab) the core keeps by itself: a map made, saved, read and saved again by the core alone
// writes the same save set.
TEST_F(CoreAlone, ASaveSetReadAndWrittenAgainIsTheSame) {
    MapFilesCtrl files;
    files.widthStr = "100";
    files.heightStr = "100";
    ASSERT_TRUE(files.CreateMapFun()) << files.lastError;
    MapEditorBornpointModel::Instance().areaListText = "1:1";
    MapEditorSecBornpointModel::Instance().areaListText = "1:2";
    ASSERT_TRUE(files.SaveClientFile("alone")) << files.lastError;
    const std::string p = MapFilesCtrl::GetClientSavePath("alone");
    auto land = Tools::FileManager::ReadFileBytes(p + "_land.png");
    auto save = Tools::FileManager::ReadFileText(p + "_save.txt", true);
    ASSERT_TRUE(land);
    EXPECT_NE(save.find("1:1"), std::string::npos) << save;
    EXPECT_NE(save.find("1:2"), std::string::npos) << save;

    MapFilesCtrl again;
    ASSERT_TRUE(again.LoadMap("alone")) << again.lastError;
    EXPECT_EQ(MapEditorBornpointModel::Instance().AreaListText(), "1:1");
    ASSERT_TRUE(again.SaveClientFile("alone")) << again.lastError;
    EXPECT_EQ(Tools::FileManager::ReadFileBytes(p + "_land.png"), land);
    EXPECT_EQ(Tools::FileManager::ReadFileText(p + "_save.txt", true), save);
    EXPECT_TRUE(again.removed.empty());
}

}  // namespace
}  // namespace VorlinMapEditor
