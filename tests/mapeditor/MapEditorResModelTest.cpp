// Input tables: CSV skip rules and the failure cascade, the resource library, hill footprint groups,
// building templates and the road-code table.
#include "mapeditor/core/model/MapEditorResModel.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/loop/Player.h"
#include "engine/platform/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "mapeditor/core/unit/UnitTemplateFile.h"
#include "tests/mapeditor/EditorTestSupport.h"
#include "ui/ScreenMask.h"

namespace VorlinMapEditor {
namespace {

// Writes small input files into the data folder supplied by the fixture, loads them through the
// shared resource model and checks what its lookups return. Table tests call WriteSet, then
// ReadResConfigs, then InitResLib before drawing from the library, because the draws use up counts
// that InitResLib sets. Hills, buildings, roads, brushes and land pictures have loaders of their
// own that scan folders. Building and dock templates are also registered with the map model, so
// that test resets it first.
struct ResTables : testing::DataRoot {
    MapEditorResModel& res = MapEditorResModel::Instance();
    // Three lines that the table readers skip; data starts on the fourth.
    const std::string header = "h1\nh2\nh3\n";
    void WriteSet(const std::string& set, const std::string& config, const std::string& lib,
                  const std::string& born) {
        std::string dir = "MapEditor/MapsConfig/" + set + "/";
        // An empty argument leaves that file unwritten; it neither creates an empty file nor
        // removes one written earlier.
        if (!config.empty()) Write(dir + "resConfig.csv", config);
        if (!lib.empty()) Write(dir + "resLib.csv", lib);
        if (!born.empty()) Write(dir + "bornPointRes.csv", born);
    }
};

TEST_F(ResTables, HeaderOnlyTableReadsWithNoRows) {
    WriteSet("common", header, header, header);
    Engine::LogCapture log;
    res.ReadResConfigs("");
    EXPECT_EQ(res.curMapConfigName, "common");
    EXPECT_TRUE(res.readConfigSuccess);
    EXPECT_TRUE(log.Contains("读取配置成功：common"));
    // A table without rows reads successfully but yields no dictionary, so success alone does not
    // mean there is one to use.
    EXPECT_FALSE(res.GetResConfigDict());
    EXPECT_EQ(res.GetResConfigById(1), nullptr);
}

TEST_F(ResTables, RowsCrLfAndSkipRules) {
    // Resource columns are id, type, name, level, one that is not checked here, and texture name.
    // Library columns are state, county, resource and count; the first born-point column is the
    // resource type.
    WriteSet("a",
             header +
                 "1, 7, Wood ,2,x,wood_tex\r\n2,7,Stone,2,,st\r\n\r\n1,9,Gold,3,,g\r\n"
                 "bad,7,X,2,,t\r\n5,7,short\r\n   \r\n",
             header + "3,5,1001,2\n3,5,1002,1\n", header + "0,2,3\n101,0,1\n");
    Engine::LogCapture log;
    res.ReadResConfigs("a");
    EXPECT_TRUE(res.readConfigSuccess);
    // "bad" and the short row are each skipped with one error line; the blank lines carry nothing.
    EXPECT_EQ(log.Count(Engine::LogType::Error), 2u);
    ASSERT_NE(res.GetResConfigById(1), nullptr);
    EXPECT_EQ(res.GetResConfigById(1)->resType, 9);  // the later row with the same id wins
    EXPECT_EQ(res.GetResConfigById(2)->name, "Stone");
    EXPECT_EQ(res.GetResConfigById(2)->texName, "st");
    ASSERT_NE(res.GetResConfigByLevel(2), nullptr);
    // Wood and Stone both have level 2. Gold replaced Wood only in the lookup by id, so the lists
    // by level and by type can hold a row that the id lookup no longer returns.
    EXPECT_EQ(res.GetResConfigByLevel(2)->size(), 2u);  // the replaced row stays in the lists
    EXPECT_EQ(res.GetResConfigByType(7)->size(), 2u);
    EXPECT_EQ(res.GetResConfigById(5), nullptr);
    ASSERT_TRUE(res.GetBornPointResList());
    EXPECT_EQ(res.GetBornPointResList()->size(), 2u);
    EXPECT_EQ((*res.GetBornPointResList())[1].resType, 101);

    // Sets up the counts that the draws below run down; reading the tables comes first.
    res.InitResLib();
    // The key holds the state above the low 10 bits and the county in them: 3 * 1024 + 5 = 3077.
    std::int32_t area = 3 << 10 | 5;
    EXPECT_EQ(area, 3077);
    // Each draw uses up one unit, in row order: 1001 has a count of 2, then 1002 has 1, and after
    // that the result is -1.
    EXPECT_EQ(res.GetResFromLib(area), 1001);
    EXPECT_EQ(res.GetResFromLib(area), 1001);
    EXPECT_EQ(res.GetResFromLib(area), 1002);
    EXPECT_EQ(res.GetResFromLib(area), -1);
    EXPECT_EQ(res.GetResFromLib(1), -1);
    // A second call restores the full counts from the rows already read, without reading the file
    // again.
    res.InitResLib();
    EXPECT_EQ(res.GetResFromLib(area), 1001);
}

TEST_F(ResTables, FailureCascadeKeepsLaterTablesOfTheEarlierSet) {
    WriteSet("good", header + "1,7,W,2,,t\n", header + "1,1,5,1\n", header + "0,2,3\n");
    res.ReadResConfigs("good");
    ASSERT_TRUE(res.readConfigSuccess);
    // No line feed at all: one piece, "读取错误:"; the library and born-point tables are not read.
    WriteSet("broken", "only one line", header + "9,9,9,9\n", header);
    Engine::LogCapture log;
    res.ReadResConfigs("broken");
    EXPECT_FALSE(res.readConfigSuccess);
    EXPECT_TRUE(log.Contains("读取错误:"));
    EXPECT_TRUE(log.Contains("读取配置失败:broken"));
    // The resource table of the earlier set is dropped as soon as the new one fails, although the
    // later tables survive.
    EXPECT_FALSE(res.GetResConfigDict());
    res.InitResLib();
    // Resource 5 comes from "good". Had the library of "broken" been read, this key would be empty
    // and 9 would sit under state 9, county 9.
    EXPECT_EQ(res.GetResFromLib(1 << 10 | 1), 5);
    // "good" has one born point and "broken" has none, so a count of 1 shows the old list is still
    // in place.
    EXPECT_EQ(res.GetBornPointResList()->size(), 1u);
    // The failed read above logged errors, which would spoil the count of zero below.
    log.Clear();
    // A set that is not there (a fresh data folder) says so without an error line.
    res.ReadResConfigs("missing");
    EXPECT_TRUE(log.Contains("没有配置:missing"));
    EXPECT_EQ(log.Count(Engine::LogType::Error), 0u);
    EXPECT_FALSE(res.readConfigSuccess);
    log.Clear();
    // One that is there but empty is an error.
    WriteSet("empty", "", header, header);
    res.ReadResConfigs("empty");
    EXPECT_TRUE(log.Contains("读取失败:"));
    log.Clear();
    // A name that climbs out of the config folder ends as a failed read, not as a set that is
    // merely absent.
    res.ReadResConfigs("../good");
    EXPECT_FALSE(res.readConfigSuccess);
    EXPECT_TRUE(log.Contains("读取配置失败:../good"));
}

HillInfoData Hill(const std::string& name, std::int32_t land, std::vector<GridPoint> cells,
                  GridPoint c = {}) {
    HillInfoData h;
    h.idName = name;
    h.landType = land;
    h.center = c;
    h.selectPoints = std::move(cells);
    // Comes after the points are in place: the group sizes expected below, 7, 3 and 1, are the
    // numbers of cells.
    h.CreateSize();
    return h;
}

TEST_F(ResTables, HillGroupsLargerFirstAndSharedFootprints) {
    std::vector<GridPoint> three{{0, 0}, {0, 1}, {1, 0}};
    std::vector<GridPoint> threeB{{0, 0}, {1, 0}, {1, 1}};
    // A straight row of cells from (0,0) to (6,0).
    std::vector<GridPoint> seven(7);
    for (int i = 0; i < 7; ++i) seven[static_cast<std::size_t>(i)] = {i, 0};
    // Names sort in load order: a1 (size 1), b3, c3 (another footprint), d7, e3 and f3 (b3's footprint).
    for (const auto& h :
         {Hill("a1", 1, {{0, 0}}), Hill("b3", 2, three), Hill("c3", 1, threeB), Hill("d7", 1, seven),
          Hill("e3", 2, {{1, 0}, {0, 0}, {0, 1}}), Hill("f3", 2, three)})
        ASSERT_TRUE(SaveHillTemplate(h));
    // The folder scan goes into subfolders, and a template is known by the name inside it, not by
    // its file name. This repeat of e3 must not add a second entry to its group.
    Write("Res/MapConfig/unit/hill/sub/zz.txt", WriteHillJson(Hill("e3", 2, three)));  // same name again
    Write("Res/MapConfig/unit/hill/broken.txt", "{\"size\":");
    Engine::LogCapture log;
    res.LoadAllHillInfo();
    // The single error is the unreadable file; the repeated name is not reported as one.
    EXPECT_EQ(log.Count(Engine::LogType::Error), 1u);
    const auto& groups = res.GetHillCreateList();
    ASSERT_EQ(groups.size(), 4u);
    // Groups run from large to small, and equal sizes keep load order, which puts b3's group ahead
    // of c3's.
    EXPECT_EQ(groups[0].size, 7);
    EXPECT_EQ(groups[1].size, 3);
    // The footprint is compared as a set of cells: e3 lists the same three in another order and
    // still joins b3. Within a group, names are kept by land type, here 2.
    EXPECT_EQ(groups[1].hillNameDict.at(2), (std::vector<std::string>{"b3", "e3", "f3"}));
    EXPECT_EQ(groups[2].hillNameDict.at(1), (std::vector<std::string>{"c3"}));
    EXPECT_EQ(groups[3].size, 1);
    EXPECT_EQ(res.GetOneSizeGrid()->idName, "a1");
    EXPECT_EQ(res.GetHillInfo("d7")->minX, 0);
    // The group has no hill for land type 3, and that is reported as no value rather than a name
    // from another type.
    EXPECT_EQ(groups[1].GetHillName(3), std::nullopt);
    // A fixed seed makes the pick repeatable; any of the three names is accepted.
    Engine::Random::InitState(7);
    auto n = groups[1].GetHillName(2);
    ASSERT_TRUE(n);
    EXPECT_TRUE(*n == "b3" || *n == "e3" || *n == "f3");
    EXPECT_EQ(groups[2].GetHillName(1), "c3");
}

TEST_F(ResTables, MissingTemplateFoldersGiveEmptyLists) {
    res.LoadAllHillInfo();
    EXPECT_TRUE(res.GetHillCreateList().empty());
    res.RefreshCanDrawBuildingList();
    EXPECT_EQ(res.GetCanDrawBuildingCount(), 0);
    // With an empty list even index 0 is out of range and gives null.
    EXPECT_EQ(res.GetDrawBuildingDataById(0), nullptr);
    res.LoadBurshes();
    EXPECT_EQ(res.GetBrushCount(), 0);
}

TEST_F(ResTables, BuildingTemplatesRegisterWithTheModel) {
    // The refresh calls below register templates with this instance, so it starts clean and the
    // final lookups can only be met by them.
    MapEditorModel::CleanModel();
    BuildingInfoData b;
    b.idName = "house";
    b.width = 3;
    b.center = {1, 0};
    ASSERT_TRUE(SaveBuildingTemplate(b));
    ASSERT_TRUE(SaveBuildingLandVariants(b));
    DockInfoData d(3, 3);
    d.idName = "pier";
    ASSERT_TRUE(SaveDockTemplate(d));
    res.RefreshCanDrawBuildingList();
    res.RefreshCanDrawDockList();
    // The saved template plus its two land variants, house_l2 and house_l3. Valid indexes are
    // therefore 0 to 2, and 3 gives null below.
    EXPECT_EQ(res.GetCanDrawBuildingCount(), 3);
    EXPECT_EQ(res.GetDrawBuildingDataById(0)->idName, "house");
    EXPECT_EQ(res.GetDrawBuildingDataById(0)->minX, 2);  // InitMin ran
    EXPECT_EQ(res.GetDrawBuildingDataById(3), nullptr);
    EXPECT_EQ(res.GetDrawBuildingDataByConfigId("house_l3")->idName, "house_l3");
    EXPECT_NE(MapEditorModel::Instance().GetBuildingInfo("house_l2"), nullptr);
    EXPECT_EQ(res.GetCanDrawDockCount(), 1);
    EXPECT_NE(MapEditorModel::Instance().GetDockInfo("pier"), nullptr);
}

TEST_F(ResTables, RoadPiecesAndCodeTable) {
    // The digits after "road" form the piece id, and all but the last form its group: road12 is in
    // group 1 and road31 in group 3. "roadx" has no number and is never expected back.
    for (const char* n : {"road11", "road12", "road31", "roadx", "road100"})
        Write(std::string("Res/prefab/road/") + n + ".prefab", "");
    res.LoadRoadRes();
    Engine::Random::InitState(3);
    // Group 1 has two pieces and the pick is random, so the checks are repeated and accept either
    // id.
    for (int i = 0; i < 10; ++i) {
        auto one = res.GetRoadDataByDir(1);
        ASSERT_TRUE(one);
        EXPECT_TRUE(one->resID == 11 || one->resID == 12);
        EXPECT_EQ(one->sx, 1);
        EXPECT_EQ(one->roadDirId, 1);
        // Code 2 uses the same group as code 1, but mirrored.
        EXPECT_EQ(res.GetRoadDataByDir(2)->sx, -1);
    }
    EXPECT_EQ(res.GetRoadDataByDir(7)->resID, 31);
    EXPECT_EQ(res.GetRoadDataByDir(3)->resID, 100);  // road100 is group 10
    // A code whose group is empty still gives a result, with piece id 0; only a code beyond the
    // table, such as 16, gives none.
    EXPECT_EQ(res.GetRoadDataByDir(6)->resID, 0);    // group 20 has no pieces
    EXPECT_FALSE(res.GetRoadDataByDir(16));
    // The codes 0 to 15 with their group and mirror sign. Four pairs share a group and differ only
    // in sign: 1 and 2, 3 and 4, 11 and 14, 12 and 13. The sign applies to both axes.
    struct Row {
        int code, group, mirror;
    } table[] = {{0, 0, 1},   {1, 1, 1},    {2, 1, -1},  {3, 10, 1}, {4, 10, -1}, {5, 2, 1},
                 {6, 20, 1},  {7, 3, 1},    {8, 4, 1},   {9, 40, 1}, {10, 30, 1}, {11, 5, 1},
                 {12, 50, 1}, {13, 50, -1}, {14, 5, -1}, {15, 6, 1}};
    for (const auto& r : table) {
        const RoadResData* e = res.GetRoadDirData(r.code);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->roadDirId, r.group) << r.code;
        EXPECT_EQ(e->sx, r.mirror) << r.code;
        EXPECT_EQ(e->sy, r.mirror) << r.code;
    }
}

TEST_F(ResTables, BrushesAndLandPictures) {
    auto png = Engine::Texture::Create(2, 2)->EncodeToPNG();
    std::string bytes(png.begin(), png.end());
    // Written in reverse order, so that finding "a" at index 0 shows the brushes are sorted by
    // name and not by time of creation.
    Write("MapEditor/EditorResources/brush/b.png", bytes);
    Write("MapEditor/EditorResources/brush/a.png", bytes);
    Write("Res/rawtexture/lands/land1.jpg", bytes);  // the decoder reads the content, not the extension
    res.LoadBurshes();
    EXPECT_EQ(res.GetBrushCount(), 2);
    EXPECT_EQ(res.GetBrushById(0)->name(), "a");
    EXPECT_EQ(res.GetBrushById(2), nullptr);
    // The two land images and the camera whose object carries the screen mask.
    Engine::FakeClock clock;
    Engine::Player player(clock);
    auto land = Engine::Material::Create();
    auto deco = Engine::Material::Create();
    Engine::SceneObject* landImg = Engine::SceneObject::Create("landMapImg");
    landImg->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(land);
    Engine::SceneObject* decoImg = Engine::SceneObject::Create("landMapDecorateImg");
    decoImg->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(deco);
    Engine::SceneObject* camGo = Engine::SceneObject::Create("cam");
    auto* cam = camGo->AddComponent<Engine::Camera>();
    auto& mask = *camGo->AddComponent<Zentho::ui::ScreenMask>();
    auto empty = Engine::Sprite::Create(Engine::Texture::Create(1, 1), {0, 0, 1, 1}, {0.5f, 0.5f});
    res.LoadLandTexs(cam, landImg, decoImg, empty.get());
    // There are always four slots: the texture of the empty sprite at 0, then the land pictures by
    // number. A missing picture leaves its slot null, so land1 keeps index 1.
    EXPECT_EQ(res.GetUILandTexCount(), 4);
    EXPECT_EQ(res.GetUiLandTexById(0), empty->texture());
    EXPECT_EQ(res.GetUiLandTexById(1)->name(), "land1");
    EXPECT_EQ(res.GetUiLandTexById(2), nullptr);
    EXPECT_NE(land->GetTexture("_Tex1"), nullptr);
    EXPECT_EQ(deco->GetTexture("_Tex4"), nullptr);
    // The screen mask receives the land material itself, so later changes to either are seen by
    // both.
    EXPECT_EQ(mask.landMat(), land);
    // The water mask is the last property written to the land material, after the land pictures.
    EXPECT_EQ(land->writes().back(), "_WaterMask");
    EXPECT_NE(deco->GetTexture("_Tex1"), nullptr);
    // Missing renderers and a camera without a screen mask are skipped.
    res.LoadLandTexs(nullptr, Engine::SceneObject::Create("bare"), nullptr, nullptr);
    EXPECT_EQ(res.GetUILandTexCount(), 4);
    // The slots are rebuilt and not appended to: the count stays at 4, and without a sprite slot 0
    // is null instead of keeping the earlier texture.
    EXPECT_EQ(res.GetUiLandTexById(0), nullptr);
}

// State and county ids share one key (county in the low 10 bits): rows outside 1..999 are skipped, each
// with a line naming the file and the row.
// Every table reader quotes the rows it refuses (a row from outside may be megabytes long or hold control
// bytes) and, past a few, only counts them.
TEST_F(ResTables, RefusedRowsAreQuotedAndCounted) {
    // Refused by all three readers, because the second column must be a number. It is over a
    // megabyte long and ends with control bytes, so a log line that copied it whole would fail the
    // checks below.
    const std::string huge = "1,x" + std::string(1 << 20, 'y') + "\x01\x1b[2J,3,4,5,6";
    std::string bad;
    for (int i = 0; i < 9; ++i) bad += "bad" + std::to_string(i) + ",\x01\n";
    struct Case {
        const char* file;
        std::function<void(const std::string&)> write;
    } cases[] = {
        {"resConfig.csv", [&](const std::string& rows) { WriteSet("q", header + rows, header, header); }},
        {"resLib.csv", [&](const std::string& rows) { WriteSet("q", header, header + rows, header); }},
        {"bornPointRes.csv", [&](const std::string& rows) { WriteSet("q", header, header, header + rows); }},
    };
    for (const auto& c : cases) {
        c.write(huge + "\n" + bad);
        Engine::LogCapture log;
        res.ReadResConfigs("q");
        std::size_t lines = 0;
        for (const auto& e : log.entries()) {
            // Counts only error lines that name the file under test, leaving out general messages
            // about the set.
            if (e.type != Engine::LogType::Error || e.message.find(c.file) == std::string::npos) continue;
            ++lines;
            EXPECT_LT(e.message.size(), 2000u) << c.file;
            EXPECT_EQ(e.message.find('\x01'), std::string::npos) << c.file;
            EXPECT_EQ(e.message.find('\x1b'), std::string::npos) << c.file;
        }
        // One huge row and nine bad ones make ten refusals.
        EXPECT_EQ(lines, 4u) << c.file;  // three rows, then the count of the other seven
        EXPECT_TRUE(log.Contains("7 more")) << c.file;
        // The line gives the full length of the shortened row: 3 + 1048576 + 13 = 1048592 bytes.
        EXPECT_TRUE(log.Contains(std::to_string(huge.size()) + " bytes")) << c.file;
        WriteSet("q", header, header, header);
    }
}

TEST_F(ResTables, ResLibAreaIdsOutsideTheRangeSkipTheRow) {
    // The county 1029 would do silent harm: 3 << 10 | 1029 is again 3077, the key of state 3,
    // county 5, because the excess bit is already set in the state part. Zero and negative ids are
    // refused as well, while 999,999 is the highest pair allowed.
    WriteSet(
        "r", header + "1,1,wood,1,,w\n",
        header +
            "3,5,1001,2\n3,1029,7001,1\n-1,5,7002,1\n1000,1,7003,1\n3,0,7004,1\n0,4,7005,1\n999,999,1002,1\n",
        header + "1,1,2\n");
    Engine::LogCapture log;
    res.ReadResConfigs("r");
    // Three refused rows are named, one line counts the other two.
    EXPECT_EQ(log.Count(Engine::LogType::Error), 4u);
    for (const char* row : {"3,1029,7001,1", "-1,5,7002,1", "1000,1,7003,1"})
        EXPECT_TRUE(log.Contains(row)) << row;
    EXPECT_TRUE(log.Contains("2 more"));
    EXPECT_TRUE(log.Contains("resLib.csv"));
    res.InitResLib();
    EXPECT_EQ(res.GetResFromLib(3 << 10 | 5), 1001);
    EXPECT_EQ(res.GetResFromLib(3 << 10 | 5), 1001);
    // The count of 2 is used up after two draws; a third hit here would have to come from the
    // refused row.
    EXPECT_EQ(res.GetResFromLib(3 << 10 | 5), -1);  // 7001 did not land under state 3, county 5
    // The top of the range: 999 * 1024 + 999 = 1023975.
    EXPECT_EQ(res.GetResFromLib(999 << 10 | 999), 1002);
}

}  // namespace
}  // namespace VorlinMapEditor
