// Ground-decoration layout (bare layer keys, null item lists), defaults, and the catalogue's picture slots.
#include "mapeditor/decoration/LandDecorateModel.h"

#include <gtest/gtest.h>

#include "engine/render/Texture.h"
#include "tests/mapeditor/EditorTestSupport.h"

namespace VorlinMapEditor {
namespace {

struct Decorations : testing::DataRoot {
    LandDecorateModel& model = LandDecorateModel::Instance();
};

TEST_F(Decorations, LayoutTextWithBareKeys) {
    LandDecorateTotalData d = LandDecorateTotalData::Defaults();
    auto item = std::make_shared<LandDecorateItemData>();
    item->decorateId = 3;
    item->posX = 1.25f;
    item->posY = -40;
    item->angle = 90;
    item->scale = 1.5f;
    item->mirror = -1;
    d.GetSubData(0)->AddItem(item);
    const std::string expected =
        R"({"layers":{0:{"layerId":0,"width":10,"height":10,"tilingX":116,"tilingY":58,"itemDataList":)"
        R"([{"decorateId":3,"posX":1.25,"posY":-40,"angle":90,"scale":1.5,"mirror":-1}]},)"
        R"(1:{"layerId":1,"width":10,"height":10,"tilingX":116,"tilingY":58,"itemDataList":null},)"
        R"(2:{"layerId":2,"width":10,"height":10,"tilingX":116,"tilingY":58,"itemDataList":null}}})";
    EXPECT_EQ(WriteLandDecorateJson(d), expected);
    auto back = ReadLandDecorateJson(expected);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->GetSubData(1)->itemDataList);
    auto read = (*back->GetSubData(0)->itemDataList)[0];
    EXPECT_EQ(read->mirror, -1);
    EXPECT_EQ(read->scale, 1.5f);
    back->GetSubData(1)->AddItem(std::make_shared<LandDecorateItemData>());
    EXPECT_EQ(back->GetSubData(1)->itemDataList->size(), 1u);
    back->GetSubData(0)->RemoveItem(read);
    EXPECT_TRUE(back->GetSubData(0)->itemDataList->empty());
}

TEST_F(Decorations, SaveLoadAndDefaults) {
    model.LoadSaveData();
    ASSERT_TRUE(model.GetSubData(2));
    EXPECT_EQ(model.GetSubData(2)->tilingY, 58);
    model.GetSubData(1)->width = 12;
    model.SaveData();
    model.SetTotalData({});
    model.LoadSaveData();
    EXPECT_EQ(model.GetSubData(1)->width, 12);
    Write("ToolConfig/LandDecorateConfig.txt", "{\"layers\":{0:");
    model.LoadSaveData();
    EXPECT_EQ(model.GetSubData(1)->width, 10);
}

TEST_F(Decorations, CatalogueSlotsByIdAndMissingFile) {
    model.LoadDecorateTexs();
    EXPECT_FALSE(model.GetDecorateTexs());
    auto png = Engine::Texture::Create(2, 2)->EncodeToPNG();
    Write("ArtWorks/Scene/SceneArt/f/stone.png", std::string(png.begin(), png.end()));
    Write("ArtWorks/Scene/SceneArt/f/grass.png", std::string(png.begin(), png.end()));
    Write(
        "Res/MapConfig/unit/decorate/decorate.txt",
        R"({"data":[{"id":2,"folder":"f","name":"stone","path":"p/stone"},)"
        R"({"id":5,"folder":"f","name":"grass","path":"p/grass"},{"id":9000000,"folder":"f","name":"x"}]})");
    model.LoadDecorateTexs();
    ASSERT_TRUE(model.GetDecorateTexs());
    const auto& slots = *model.GetDecorateTexs();
    ASSERT_EQ(slots.size(), 5u);
    EXPECT_TRUE(slots[1] && slots[4]);
    EXPECT_FALSE(slots[0] || slots[2] || slots[3]);
    EXPECT_EQ(model.GetTexNameById(5)->path, "p/grass");
    Write("Res/MapConfig/unit/decorate/decorate.txt", R"({"data":[]})");
    model.LoadDecorateTexs();
    EXPECT_EQ(model.GetDecorateTexs()->size(), 5u);  // an empty catalogue leaves the pictures
}

}  // namespace
}  // namespace VorlinMapEditor
