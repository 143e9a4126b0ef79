// Unit template files: the building golden text, footprint offsets, land variants, defaults on reading,
// and the name check before a template becomes a path.
#include "mapeditor/core/unit/UnitTemplateFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "engine/platform/Application.h"
#include "engine/platform/Log.h"
#include "foundation/FileManager.h"
#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {
namespace {

// A footprint longer than the map files can count is refused when the template is read, in every kind of
// template and every footprint list; one the files can hold reads.
TEST(UnitTemplate, FootprintsBeyondWhatAMapFileHoldsAreRefusedOnRead) {
    // Builds a JSON array of n different points along x; for n = 2 it is
    // [{"x":0,"y":0},{"x":1,"y":0}].
    auto points = [](std::size_t n) {
        std::string s = "[";
        for (std::size_t i = 0; i < n; ++i)
            s += (i ? ",{\"x\":" : "{\"x\":") + std::to_string(i) + ",\"y\":0}";
        return s + "]";
    };
    // The three readers return different types, so each case wraps its reader to tell only whether
    // a template came back.
    struct Case {
        const char* kind;
        const char* field;
        std::function<bool(const std::string&)> read;
    } cases[] = {
        {"building", "selectPoints",
         [](const std::string& t) { return ReadBuildingJson(t, "b.txt").has_value(); }},
        {"building", "selectPointsOnMap",
         [](const std::string& t) { return ReadBuildingJson(t, "b.txt").has_value(); }},
        {"hill", "selectPoints", [](const std::string& t) { return ReadHillJson(t, "h.txt").has_value(); }},
        {"hill", "selectPointsOnMap",
         [](const std::string& t) { return ReadHillJson(t, "h.txt").has_value(); }},
        {"dock", "selectPoints", [](const std::string& t) { return ReadDockJson(t, "d.txt").has_value(); }},
        {"dock", "selectPointsOnMap",
         [](const std::string& t) { return ReadDockJson(t, "d.txt").has_value(); }},
        {"dock", "riverPoints", [](const std::string& t) { return ReadDockJson(t, "d.txt").has_value(); }},
        {"dock", "riverPointsOnMap",
         [](const std::string& t) { return ReadDockJson(t, "d.txt").has_value(); }},
    };
    for (const auto& c : cases) {
        // The text holds this one list and nothing else, so its length alone decides between the
        // two reads below.
        auto text = [&](std::size_t n) { return std::string("{\"") + c.field + "\":" + points(n) + "}"; };
        // The limit itself is allowed: 255 points read, 256 do not.
        EXPECT_TRUE(c.read(text(kMaxFootprintPoints))) << c.kind << " " << c.field;
        // Capturing starts after the accepted read and anew for each case, so a message found here
        // belongs to this refusal. It gives the count found and the limit.
        Engine::LogCapture log;
        EXPECT_FALSE(c.read(text(kMaxFootprintPoints + 1))) << c.kind << " " << c.field;
        EXPECT_TRUE(log.Contains(c.field)) << c.kind;
        EXPECT_TRUE(log.Contains("256>255")) << c.kind;
    }
}

TEST(UnitTemplate, TwoByOneBuildingGoldenText) {
    BuildingInfoData b;
    b.width = 2;
    b.height = 1;
    b.center = {0, 0};
    b.name = "B";
    b.idName = "b";
    b.selectPoints = std::vector<GridPoint>{{0, 0}, {1, 0}};
    // Fills selectPointsOnMap from the cells and the centre; it has to follow any change to either
    // of them.
    b.UpdateSelectPoints();
    // Pins the whole text, including key order and the fields not set above, which show their
    // defaults: scale 1, configId "1", unitType 1, an empty imgName.
    EXPECT_EQ(
        WriteBuildingJson(b),
        R"({"offsetX":0,"offsetY":0,"scaleX":1,"scaleY":1,"configId":"1","width":2,"height":1,)"
        R"("center":{"x":0,"y":0},"name":"B","unitType":1,"idName":"b","imgName":"",)"
        R"("selectPoints":[{"x":0,"y":0},{"x":1,"y":0}],"selectPointsOnMap":[{"x":0,"y":0},{"x":1,"y":0}],)"
        R"("minX":0,"minY":0})");
}

TEST(UnitTemplate, ThreeByTwoFootprintAndInitMin) {
    BuildingInfoData b;
    b.width = 3;
    b.height = 2;
    b.center = {1, 0};
    b.selectPoints = std::vector<GridPoint>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}};
    b.UpdateSelectPoints();
    // Each offset is the cell minus the centre (1,0): (0,0) becomes (-1,0) and (2,1) becomes
    // (1,1). The order of the cells is kept.
    std::vector<GridPoint> offsets{{-1, 0}, {-1, 1}, {0, 0}, {0, 1}, {1, 0}, {1, 1}};
    EXPECT_EQ(*b.selectPointsOnMap, offsets);
    auto back = ReadBuildingJson(WriteBuildingJson(b));
    ASSERT_TRUE(back);
    // Reading does not work out the minimum; it stays 0 until InitMin is called, which in turn
    // leaves the offsets as they were.
    EXPECT_EQ(back->minX, 0);
    back->InitMin();
    EXPECT_EQ(back->minX, 2);
    EXPECT_EQ(back->minY, 2);
    EXPECT_EQ(*back->selectPointsOnMap, offsets);
}

TEST(UnitTemplate, HillSizeAndFloatsRoundTrip) {
    HillInfoData h;
    h.CreateSize();
    // A hill without a footprint still counts as one cell.
    EXPECT_EQ(h.size, 1);
    // Seven equal points: the size is the length of the list, not the number of different cells.
    h.selectPoints = std::vector<GridPoint>(7);
    h.CreateSize();
    EXPECT_EQ(h.size, 7);
    h.offsetX = -35;
    h.scaleX = 1.25f;
    h.scaleY = 0.07f;
    h.landType = 3;
    std::string text = WriteHillJson(h);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    // The scale must be written as 0.07, without the extra digits of its float value.
    EXPECT_EQ(
        text.rfind(R"({"offsetX":-35,"offsetY":0,"scaleX":1.25,"scaleY":0.07,"size":7,"landType":3,)", 0), 0u)
        << text;
    auto back = ReadHillJson(text);
    ASSERT_TRUE(back);
    // Compared exactly: the short text must read back to the very same float.
    EXPECT_EQ(back->scaleY, 0.07f);
    EXPECT_EQ(back->unitType, 3);
}

TEST(UnitTemplate, DockKeysAndMissingCentre) {
    DockInfoData d(5, 4);
    // The constructor puts the centre at half of each side, 5/2 = 2 and 4/2 = 2.
    EXPECT_EQ(d.center, (GridPoint{2, 2}));
    d.selectPoints = std::vector<GridPoint>{{1, 1}};
    d.riverPoints = std::vector<GridPoint>{{3, 3}};
    d.UpdateSelectPoints();
    // River cells are offset from the same centre as the footprint: (3,3) minus (2,2) is (1,1).
    EXPECT_EQ(*d.riverPointsOnMap, (std::vector<GridPoint>{{1, 1}}));
    std::string text = WriteDockJson(d);
    // The name and id were never set and are written as null, not as empty strings.
    EXPECT_EQ(
        text.rfind(
            R"({"width":5,"height":4,"configId":"0","name":null,"idName":null,"center":{"x":2,"y":2},)", 0),
        0u)
        << text;
    EXPECT_NE(text.find(R"("imgName1":"","imgName2":"","offsetX1":0,"offsetY1":0,"scaleX1":1,"scaleY1":1,)"
                        R"("offsetX2":0,"offsetY2":0,"scaleX2":1,"scaleY2":1})"),
              std::string::npos);
    // A centre absent from the text stays absent; it is neither set to (0,0) nor worked out from
    // the size.
    auto noCentre = ReadDockJson(R"({"width":1})");
    ASSERT_TRUE(noCentre);
    EXPECT_FALSE(noCentre->center);
    EXPECT_EQ(noCentre->configId, "0");
}

TEST(UnitTemplate, ReadingDefaultsOtherKeyOrderAndBadText) {
    // The unknown key holds a nested array and object, which must be skipped whole for the keys
    // after it to be read; the centre gives y before x.
    auto b = ReadBuildingJson(R"({"idName":"x","unknown":[1,{"a":2}],"width":4,"center":{"y":1,"x":2}})");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->configId, "1");
    EXPECT_EQ(b->imgName, "");
    EXPECT_EQ(b->width, 4);
    EXPECT_EQ(b->center, (GridPoint{2, 1}));
    EXPECT_EQ(b->unitType, 1);
    // Counts only the two bad texts below: one cut off in the middle of a value, the other valid
    // JSON with an array where an object is needed.
    Engine::LogCapture log;
    EXPECT_FALSE(ReadBuildingJson(R"({"idName":"x","width":)", "x.txt"));
    EXPECT_FALSE(ReadBuildingJson("[1]", "y.txt"));
    EXPECT_EQ(log.Count(Engine::LogType::Error), 2u);
    EXPECT_TRUE(log.Contains("x.txt"));
}

TEST(UnitTemplate, LandVariantNames) {
    EXPECT_TRUE(IsLandVariantName("house_l12"));
    EXPECT_TRUE(IsLandVariantName("house_l2"));
    EXPECT_FALSE(IsLandVariantName("house_L2"));
    // At least one digit must follow the l.
    EXPECT_FALSE(IsLandVariantName("house_l"));
    BuildingInfoData base;
    base.idName = "house";
    base.name = "House";
    base.imgName = "house_img";
    base.configId = "17";
    base.scaleX = 1.5f;
    // The suffix goes on the id, the name and the image name; the other fields are copied
    // unchanged.
    auto v = MakeLandVariant(base, 2);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->idName, "house_l2");
    EXPECT_EQ(v->name, "House_l2");
    EXPECT_EQ(v->imgName, "house_img_l2");
    EXPECT_EQ(v->configId, "17");
    EXPECT_EQ(v->scaleX, 1.5f);
    BuildingInfoData bare;
    // An empty image name gets the suffix too, so the variant's is not empty.
    EXPECT_EQ(MakeLandVariant(bare, 3)->imgName, "_l3");
    // Land type 1 has no variant, so nothing is returned.
    EXPECT_FALSE(MakeLandVariant(base, 1));
}

// Gives each test its own data folder under the system's temporary directory, named after the seed
// and the test, and removes it afterwards.
struct TemplateFiles : ::testing::Test {
    std::filesystem::path root;
    void SetUp() override {
        root = std::filesystem::temp_directory_path() /
               ("mapeditor_tpl_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was broken off may have left a folder of this name, and its files would upset
        // the checks for missing ones.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        // Template paths are built from this setting, so it must be in place before anything is
        // saved or loaded.
        Engine::Application::SetDataPath(root.string());
    }
    void TearDown() override { std::filesystem::remove_all(root); }
};

TEST_F(TemplateFiles, SavesVariantsAndRefusesUnsafeNames) {
    BuildingInfoData base;
    base.idName = "house";
    base.name = "House";
    ASSERT_TRUE(SaveBuildingTemplate(base));
    ASSERT_TRUE(SaveBuildingLandVariants(base));
    for (const char* n : {"house", "house_l2", "house_l3"})
        EXPECT_TRUE(std::filesystem::exists(root / "Res/MapConfig/unit/building" / (std::string(n) + ".txt")))
            << n;
    auto loaded = LoadBuildingTemplate("house_l3");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->name, "House_l3");

    Engine::LogCapture log;
    // Saving and loading must both refuse these: parent steps, either kind of separator, and the
    // empty name.
    for (const char* bad : {"../evil", "a/b", "", "x\\y", ".."}) {
        BuildingInfoData b;
        b.idName = bad;
        EXPECT_FALSE(SaveBuildingTemplate(b)) << bad;
        EXPECT_FALSE(LoadBuildingTemplate(bad)) << bad;
    }
    BuildingInfoData unnamed;
    // No id at all is a different state from the empty id tried above, and is refused as well.
    unnamed.idName.reset();
    EXPECT_FALSE(SaveBuildingTemplate(unnamed));
    // This is where "../evil" would have ended up, one level above the building folder.
    EXPECT_FALSE(std::filesystem::exists(root / "Res/MapConfig/unit/evil.txt"));
    // A proper name without a file gives an empty result as well.
    EXPECT_FALSE(LoadBuildingTemplate("missing"));
}

}  // namespace
}  // namespace VorlinMapEditor
