// Ground-decoration layout (bare layer keys, null item lists), defaults, and the catalogue's picture slots.
#include "mapeditor/decoration/LandDecorateModel.h"

#include <gtest/gtest.h>

#include "engine/platform/Log.h"
#include "engine/render/Texture.h"
#include "mapeditor/core/unit/UnitTemplateFile.h"
#include "tests/mapeditor/EditorTestSupport.h"

namespace VorlinMapEditor {
namespace {

// Each test gets a data root of its own, and Write places files at paths relative to it. The
// model, however, is one instance shared by all the tests, so what a test loads stays there until
// something replaces it.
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
    // The whole text is compared, so field order and number formatting are part of the format: -40
    // and 90 carry no decimal point. Layer keys are bare numbers, which strict JSON does not
    // allow, and a layer without items writes null rather than [].
    const std::string expected =
        R"({"layers":{0:{"layerId":0,"width":10,"height":10,"tilingX":116,"tilingY":58,"itemDataList":)"
        R"([{"decorateId":3,"posX":1.25,"posY":-40,"angle":90,"scale":1.5,"mirror":-1}]},)"
        R"(1:{"layerId":1,"width":10,"height":10,"tilingX":116,"tilingY":58,"itemDataList":null},)"
        R"(2:{"layerId":2,"width":10,"height":10,"tilingX":116,"tilingY":58,"itemDataList":null}}})";
    EXPECT_EQ(WriteLandDecorateJson(d), expected);
    auto back = ReadLandDecorateJson(expected);
    ASSERT_TRUE(back);
    // The null must survive reading and not turn into an empty list, or the layout would be
    // written back differently.
    EXPECT_FALSE(back->GetSubData(1)->itemDataList);
    auto read = (*back->GetSubData(0)->itemDataList)[0];
    EXPECT_EQ(read->mirror, -1);
    EXPECT_EQ(read->scale, 1.5f);
    // The list of layer 1 is still null here, so AddItem has to create it. Going the other way,
    // removing the only item of layer 0 leaves an empty list, not null.
    back->GetSubData(1)->AddItem(std::make_shared<LandDecorateItemData>());
    EXPECT_EQ(back->GetSubData(1)->itemDataList->size(), 1u);
    back->GetSubData(0)->RemoveItem(read);
    EXPECT_TRUE(back->GetSubData(0)->itemDataList->empty());
}

TEST_F(Decorations, SaveLoadAndDefaults) {
    // This test has saved no layout yet, and loading still yields the default layers, including
    // layer 2 with its tiling of 58.
    model.LoadSaveData();
    ASSERT_TRUE(model.GetSubData(2));
    EXPECT_EQ(model.GetSubData(2)->tilingY, 58);
    model.GetSubData(1)->width = 12;
    model.SaveData();
    // The model is emptied between saving and loading, so the width of 12 can come only from the
    // file.
    model.SetTotalData({});
    model.LoadSaveData();
    EXPECT_EQ(model.GetSubData(1)->width, 12);
    // The text breaks off in the middle of a layer. Loading it falls back to the defaults, so the
    // width becomes 10 and the 12 loaded just before is not kept.
    Write("ToolConfig/LandDecorateConfig.txt", "{\"layers\":{0:");
    model.LoadSaveData();
    EXPECT_EQ(model.GetSubData(1)->width, 10);
}

TEST_F(Decorations, CatalogueSlotsByIdAndMissingFile) {
    model.LoadDecorateTexs();
    // Without a catalogue file the slot list is null, not empty.
    EXPECT_FALSE(model.GetDecorateTexs());
    // A tiny texture encoded as PNG gives the loader a picture that it can really decode.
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
    // The picture for id n sits in slot n - 1, so ids 2 and 5 fill slots 1 and 4 of a list of 5,
    // with gaps left null. The entry with id 9000000, which has no picture file here, does not
    // stretch the list.
    ASSERT_EQ(slots.size(), 5u);
    EXPECT_TRUE(slots[1] && slots[4]);
    EXPECT_FALSE(slots[0] || slots[2] || slots[3]);
    EXPECT_EQ(model.GetTexNameById(5)->path, "p/grass");
    Write("Res/MapConfig/unit/decorate/decorate.txt", R"({"data":[]})");
    model.LoadDecorateTexs();
    EXPECT_EQ(model.GetDecorateTexs()->size(), 5u);  // an empty catalogue leaves the pictures
}

// Odd layout values keep the defaults and each gives an error line naming the file, the layer and the field.
TEST_F(Decorations, OddLayoutValuesAreLoggedNamingFileLayerAndField) {
    // Builds a layout with a single layer. The key is inserted as it stands, so a case can pass a
    // bare number or a quoted word such as "top".
    auto layer = [](const std::string& key, const std::string& body) {
        return R"({"layers":{)" + key + ":{" + body + "}}}";
    };
    // Each text holds one odd value, and `named` lists what its error line must mention. 1e10 is a
    // number, but it does not fit a 32-bit integer, so it is treated like the wrong types.
    struct Case {
        std::string text;
        std::vector<std::string> named;
    } cases[] = {
        {layer("0", R"("layerId":0,"width":"ten")"), {"layout.txt", "层0", "width"}},
        {layer("0", R"("layerId":0,"width":1e10)"), {"layout.txt", "层0", "width"}},
        {layer("2", R"("layerId":2,"tilingX":true)"), {"layout.txt", "层2", "tilingX"}},
        {layer("0", R"("layerId":0,"itemDataList":{})"), {"layout.txt", "层0", "itemDataList"}},
        {layer("0", R"("itemDataList":[{"decorateId":"x","posX":1}])"), {"layout.txt", "层0", "decorateId"}},
        {layer("0", R"("itemDataList":[{"decorateId":1,"scale":[1]}])"), {"layout.txt", "层0", "scale"}},
        {layer(R"("top")", R"("layerId":0)"), {"layout.txt", "层top"}},
    };
    for (const auto& c : cases) {
        // A capture made anew for each case keeps the count below to that case's own lines.
        Engine::LogCapture log;
        auto d = ReadLandDecorateJson(c.text, "layout.txt");
        ASSERT_TRUE(d) << c.text;
        ASSERT_EQ(log.Count(Engine::LogType::Error), 1u) << c.text;
        for (const auto& n : c.named) EXPECT_TRUE(log.Contains(n)) << c.text << " " << n;
        // Layer 0 is not guaranteed in the cases keyed 2 or "top", hence the null check. Where it
        // exists its width is 10, whether the field was odd or simply absent.
        if (auto sub = d->GetSubData(0)) {
            EXPECT_EQ(sub->width, 10) << c.text;
        }
    }
    // Well-formed values, and null, give no line.
    Engine::LogCapture quiet;
    EXPECT_TRUE(
        ReadLandDecorateJson(layer("1", R"("layerId":1,"width":12,"itemDataList":null)"), "layout.txt"));
    EXPECT_EQ(quiet.Count(Engine::LogType::Error), 0u);
}

// The same field readers read the unit templates: an odd value names the template file and the field.
TEST_F(Decorations, OddTemplateValuesAreLoggedNamingFileAndField) {
    struct Case {
        std::string text, field;
    } cases[] = {{R"({"width":"ten","idName":"b"})", "width"},
                 {R"({"width":2,"offsetX":"left","idName":"b"})", "offsetX"},
                 {R"({"center":5,"idName":"b"})", "center"},
                 {R"({"idName":7})", "idName"}};
    for (const auto& c : cases) {
        Engine::LogCapture log;
        // The second argument is the name that error lines carry; the content comes from the text
        // itself.
        auto t = ReadBuildingJson(c.text, "building/b.txt");
        // One odd field does not reject the template: an object still comes back.
        ASSERT_TRUE(t) << c.text;
        EXPECT_EQ(log.Count(Engine::LogType::Error), 1u) << c.text;
        EXPECT_TRUE(log.Contains("building/b.txt")) << c.text;
        EXPECT_TRUE(log.Contains(c.field)) << c.text;
    }
}

// Folder and name of a catalogue entry become a path: ".." or a separator skips the entry with a line.
TEST_F(Decorations, CatalogueEntriesThatLeaveTheArtFolderAreSkipped) {
    auto png = Engine::Texture::Create(2, 2)->EncodeToPNG();
    Write("ArtWorks/Scene/SceneArt/f/stone.png", std::string(png.begin(), png.end()));
    // This picture exists exactly where entry 4 points: from ArtWorks/Scene/SceneArt/f, four steps
    // up lead to the data root. Skipping that entry is therefore due to its name and not to a
    // missing file.
    Write("secret.png", std::string(png.begin(), png.end()));
    Write("Res/MapConfig/unit/decorate/decorate.txt",
          R"({"data":[{"id":1,"folder":"f","name":"stone"},{"id":2,"folder":"../../../etc","name":"passwd"},)"
          R"({"id":3,"folder":"..","name":"x"},{"id":4,"folder":"f","name":"../../../../secret"},)"
          R"({"id":5,"folder":"/abs","name":"y"}]})");
    Engine::LogCapture log;
    model.LoadDecorateTexs();
    // One line for each of ids 2 to 5; the ordinary entry with id 1 adds none.
    EXPECT_EQ(log.Count(Engine::LogType::Error), 4u);
    EXPECT_TRUE(log.Contains("../../../etc"));
    EXPECT_TRUE(model.GetTexNameById(1));
    // Skipped entries are missing from the lookup by id too, not just from the picture slots.
    for (int id : {2, 3, 4, 5}) EXPECT_FALSE(model.GetTexNameById(id)) << id;
    ASSERT_TRUE(model.GetDecorateTexs());
    EXPECT_TRUE((*model.GetDecorateTexs())[0]);
}

}  // namespace
}  // namespace VorlinMapEditor
