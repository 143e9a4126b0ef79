// Map model: sizes and the cell store, river quarter codes across the margin, states and counties,
// placed buildings and docks.
#include "mapeditor/core/model/MapEditorModel.h"

#include <gtest/gtest.h>

#include "engine/platform/Log.h"
#include "engine/render/Texture.h"
#include "mapgrid/CommonUtil.h"
#include "tests/mapeditor/EditorTestSupport.h"

namespace VorlinMapEditor {
namespace {

using testing::MakeMap;

// Exercises the map model through its single shared instance, which tests obtain from CleanModel
// and Instance or from MakeMap. Sizes come first, because cell indexes, margin bounds and storage
// are derived from them; InitGridDict then opens an empty cell store, which is filled singly or in
// runs. States, counties, buildings and docks live on the same instance, and cells point back at
// them by id or raw pointer, so the removal tests check the cells as well as the lists. A model
// reference is dead once CleanModel has run.
TEST(MapModel, NewModelAndSizeSetters) {
    MapEditorModel::CleanModel();
    MapEditorModel& m = MapEditorModel::Instance();
    EXPECT_EQ(m.maxWidth(), 1000);
    EXPECT_EQ(m.realWidth, 1005);
    EXPECT_EQ(m.mapMinX, 0);
    EXPECT_EQ(m.GetGridInfoByXY(0, 0), nullptr);
    // The setters add a margin of 4 cells on both sides, so a width of 100 gives a real width of
    // 100 + 2 * 4 = 108. Upper bounds are exclusive: mapMaxX is 104 while the last column is 103.
    m.SetMaxWidth(100);
    m.SetMaxHeight(80);
    EXPECT_EQ(m.realWidth, 108);
    EXPECT_EQ(m.realHeight, 88);
    EXPECT_EQ(m.mapMinX, -4);
    EXPECT_EQ(m.mapMaxX, 104);
    EXPECT_EQ(m.mapMinY, -4);
    EXPECT_EQ(m.mapMaxY, 84);
    // The base for margin numbering is one real row more than the real cell count: 108 * 88 + 108
    // = 9612. That lies above the largest index of the map proper, 79 * 100 + 99 = 7999, so the
    // two ranges cannot meet.
    EXPECT_EQ(m.maxIndex(), 9612);
    m.SetMaxWidth(120);
    EXPECT_EQ(m.maxIndex(), 128 * 88 + 128);
    m.InitGridDict();
    EXPECT_EQ(m.GetGridInfoByXY(0, 0), nullptr);  // empty dictionary
}

TEST(MapModel, CellsKeyedByIndexIncludingMargin) {
    MapEditorModel& m = MakeMap(100, 80);
    EXPECT_EQ(m.GridCount(), 108 * 88);
    // A cell of the map proper has index y * width + x, so (3,2) gives 2 * 100 + 3 = 203. A margin
    // cell has maxIndex + (x + 4) + realWidth * (y + 4): (-1,5) gives 9612 + 3 + 108 * 9 = 10587,
    // and (100,0) gives 9612 + 104 + 108 * 4 = 10148.
    struct Case {
        int x, y, index;
        bool outside;
    } cases[] = {{3, 2, 203, false}, {-4, -4, 9612, true}, {-1, 5, 10587, true}, {100, 0, 10148, true}};
    for (const auto& c : cases) {
        GridEditorInfo* g = m.GetGridInfoByIndex(c.index);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->x, c.x);
        EXPECT_EQ(g->y, c.y);
        EXPECT_EQ(g->isOutside, c.outside);
        EXPECT_EQ(g->landType, 1);
        // Both lookups must reach the same record and not an equal copy, since edits are made
        // through the returned pointer.
        EXPECT_EQ(m.GetGridInfoByXY(c.x, c.y), g);
    }
    // Margin numbering of a cell of the map proper, and a cell beyond the margin, hold no record.
    EXPECT_EQ(m.GetGridInfoByIndex(9612 + 4 + 108 * 4), nullptr);
    EXPECT_EQ(m.GetGridInfoByXY(-5, 3), nullptr);
    // Areas are blocks of 10 by 10 cells, so (25,37) falls in area (2,3).
    EXPECT_EQ(m.GetAreaIndexByXY(25, 37), CommonUtil::GetIndex(2, 3));
    // Negative coordinates round down, not toward zero: -1 belongs to area -1 and -11 to area -2,
    // where plain integer division would give 0 and -1.
    EXPECT_EQ(m.GetAreaPointByXY(-1, -11), (GridPoint{-1, -2}));
}

// A fresh model of w x h (the old one is destroyed) that takes over `storage` for its cells.
MapEditorModel& FreshModelWith(std::vector<GridEditorInfo> storage, std::int32_t w, std::int32_t h) {
    // The parameter is taken by value, so the cells have already left the old model when it is
    // destroyed here.
    MapEditorModel::CleanModel();
    MapEditorModel& m = MapEditorModel::Instance();
    // The storage is handed over before InitGridDict, the call that settles whether the block fits
    // the sizes set in between.
    m.ReuseCellStorage(std::move(storage));
    m.SetMaxWidth(w);
    m.SetMaxHeight(h);
    m.InitGridDict();
    return m;
}

// A restore or load of the same size reuses the old model's cell storage in place: none of the old records
// may show through, in a looked-up or in a freshly stored cell.
TEST(MapModel, ASameSizeMapReusesTheCellStorageButNoneOfItsRecords) {
    MapEditorModel& old = MakeMap(100, 80);
    GridEditorInfo* g = old.GetGridInfoByXY(3, 2);
    g->isRes = g->isDrawRiver = g->isRoad = true;
    g->resType = 7;
    g->landType = 3;
    g->StoreHillResName(std::string(40, 'h'));  // on the heap
    g->StoreRiverTypes({1, 2, 3, 4});
    g->StoreRoadData(RoadResData{-1, 1, 5, 6});
    // Has to be read before TakeCellStorage, which leaves the old model without cells.
    const std::size_t bytes = old.CellStorageBytes();
    std::vector<GridEditorInfo> storage = old.TakeCellStorage();
    EXPECT_EQ(old.GetGridInfoByXY(3, 2), nullptr);
    MapEditorModel& m = FreshModelWith(std::move(storage), 100, 80);
    EXPECT_EQ(m.CellStorageBytes(), bytes);
    // The memory is kept but no cell counts as held. A lookup therefore cannot go by what the old
    // bytes contain, or (3,2) would still be found.
    EXPECT_EQ(m.GridCount(), 0);
    EXPECT_EQ(m.GetGridInfoByXY(3, 2), nullptr);
    GridEditorInfo* fresh = m.EmplaceGridInfo(3, 2);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(m.GridCount(), 1);
    EXPECT_EQ(fresh->index, 203);
    EXPECT_FALSE(fresh->isOutside);
    EXPECT_EQ(fresh->landType, 1);
    EXPECT_FALSE(fresh->isRes || fresh->isDrawRiver || fresh->isRoad);
    EXPECT_EQ(fresh->resType, 0);
    EXPECT_TRUE(fresh->hillResName().empty());
    EXPECT_EQ(fresh->riverTypes(), (std::array<std::int32_t, 4>{}));
    EXPECT_FALSE(fresh->roadData().has_value());
    // Another size takes storage of its own size.
    m.SetMaxWidth(50);
    m.SetMaxHeight(50);
    m.InitGridDict();
    EXPECT_EQ(m.GridCount(), 0);
    // The new size needs 58 * 58 = 3364 cells against 108 * 88 = 9504 before, so the larger block
    // must not be kept.
    EXPECT_LT(m.CellStorageBytes(), bytes);
    // The far margin corner: with a size of 50 the exclusive bound is 54, so 53 is the last valid
    // column and row.
    ASSERT_NE(m.EmplaceGridInfo(53, 53), nullptr);
    EXPECT_EQ(m.EmplaceGridInfo(3, 2)->landType, 1);
}

// A run stores what EmplaceGridInfo stores cell by cell, margin cells included, over old records; a run that
// leaves the bounds or meets a held cell stores nothing.
TEST(MapModel, ARunOfCellsIsStoredAsCellByCell) {
    MapEditorModel& old = MakeMap(100, 80);
    for (std::int32_t x = -4; x < 104; ++x) {
        GridEditorInfo* g = old.GetGridInfoByXY(x, 2);
        g->isRes = g->isRoad = true;
        g->resType = 9;
        g->StoreHillResName(std::string(40, 'h'));
    }
    MapEditorModel& m = FreshModelWith(old.TakeCellStorage(), 100, 80);
    // The row comes first, then a half-open column range. From -4 to 104 is one whole real row of
    // 108 cells.
    GridEditorInfo* run = m.EmplaceRun(2, -4, 104);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(m.GridCount(), 108);
    for (std::int32_t x = -4; x < 104; ++x) {
        // The result points at the first cell of the run and the others follow it in memory, so
        // column x sits at offset x + 4.
        const GridEditorInfo& g = run[x + 4];
        GridEditorInfo want(x, 2);
        EXPECT_EQ(&g, m.GetGridInfoByXY(x, 2));
        EXPECT_EQ(g.x, x);
        EXPECT_EQ(g.y, 2);
        EXPECT_EQ(g.index, want.index);
        EXPECT_EQ(g.isOutside, want.isOutside);
        EXPECT_EQ(g.landType, 1);
        EXPECT_FALSE(g.isRes || g.isRoad);
        EXPECT_EQ(g.resType, 0);
        EXPECT_TRUE(g.hillResName().empty());
    }
    EXPECT_EQ(run[0].index, CommonUtil::GetIndex(-4, 2));
    // Offset 7 is column 3, and 2 * 100 + 3 = 203: numbering switches from margin to map proper
    // inside a single run.
    EXPECT_EQ(run[7].index, 203);
    // A run in the bottom margin row.
    ASSERT_NE(m.EmplaceRun(-4, 10, 20), nullptr);
    EXPECT_EQ(m.GetGridInfoByXY(15, -4)->index, CommonUtil::GetIndex(15, -4));
    EXPECT_TRUE(m.GetGridInfoByXY(15, -4)->isOutside);
    EXPECT_EQ(m.GridCount(), 118);
    // Refused whole: a held cell at the end, a cell past the margin, an empty run.
    EXPECT_EQ(m.EmplaceRun(-4, 0, 11), nullptr);
    // Columns 0 to 9 were free and only column 10 was held. A run that stored cells while checking
    // them would have left this one behind.
    EXPECT_EQ(m.GetGridInfoByXY(0, -4), nullptr);
    EXPECT_EQ(m.EmplaceRun(3, 100, 105), nullptr);
    // Columns 100 to 103 are valid margin cells; only 104 lies outside, and it is enough to refuse
    // them all.
    EXPECT_EQ(m.GetGridInfoByXY(100, 3), nullptr);
    EXPECT_EQ(m.EmplaceRun(3, -5, 0), nullptr);
    // Row 84 equals mapMaxY, which is exclusive.
    EXPECT_EQ(m.EmplaceRun(84, 0, 5), nullptr);
    EXPECT_EQ(m.EmplaceRun(3, 5, 5), nullptr);
    EXPECT_EQ(m.GridCount(), 118);
}

TEST(MapModel, RiverQuarterCodes) {
    MapEditorModel& m = MakeMap(20, 20);
    // Even column 4: above (4,4), upper left (3,4).
    m.GetGridInfoByXY(4, 4)->isRiver = true;
    m.GetGridInfoByXY(3, 4)->isRiver = true;
    // The checked cell is not river itself. River above and at the upper left is enough to give
    // quarter 0 a code, while the other quarters stay 0.
    m.CheckOneGridRiver(4, 5);
    GridEditorInfo* g = m.GetGridInfoByXY(4, 5);
    EXPECT_TRUE(g->isDrawRiver);
    EXPECT_EQ(g->riverTypes(), (std::array<int, 4>{1, 0, 0, 0}));
    // Only to the right: nothing.
    m.GetGridInfoByXY(11, 10)->isRiver = true;
    m.CheckOneGridRiver(10, 10);
    EXPECT_FALSE(m.GetGridInfoByXY(10, 10)->isDrawRiver);
    // A border cell reads its margin neighbour; an outermost margin cell treats a missing one as itself.
    m.GetGridInfoByXY(-1, 7)->isRiver = true;
    m.GetGridInfoByXY(0, 7)->isRiver = true;
    // The same pattern as before around (0,8), except that the upper left neighbour lies in the
    // margin. Without margin cells the river would break off at the map border.
    m.CheckOneGridRiver(0, 8);
    EXPECT_TRUE(m.GetGridInfoByXY(0, 8)->isDrawRiver);
    GridEditorInfo* edge = m.GetGridInfoByXY(-4, 6);
    edge->isRiver = true;
    m.CheckOneGridRiver(-4, 6);
    EXPECT_TRUE(edge->isDrawRiver);
    EXPECT_EQ(edge->riverTypes()[0], 8 + 1 + 4);  // quarter 0 with both left-hand flags taken from itself
    m.GetGridInfoByXY(4, 4)->isRiver = false;
    // The check works from the present neighbours and also takes back an earlier result: with only
    // (3,4) left as river, the draw flag must go.
    m.CheckOneGridRiver(4, 5);
    EXPECT_FALSE(g->isDrawRiver);
}

TEST(MapModel, StatesSortedAndLowestFreeId) {
    MapEditorModel::CleanModel();
    MapEditorModel& m = MapEditorModel::Instance();
    EXPECT_EQ(m.GetNextAreaId(), 1);
    // Added out of order on purpose; the list has to come out sorted by id.
    for (int id : {5, 2, 9}) {
        auto s = std::make_shared<BigAreaData>();
        s->id = id;
        m.AddBigArea(s);
    }
    auto ids = [&] {
        std::vector<int> v;
        for (auto& s : *m.bigAreaList) v.push_back(s->id);
        return v;
    };
    EXPECT_EQ(ids(), (std::vector<int>{2, 5, 9}));
    EXPECT_EQ(m.GetNextAreaId(), 1);
    {
        Engine::LogCapture log;
        auto dup = std::make_shared<BigAreaData>();
        dup->id = 2;
        m.AddBigArea(dup);
        // The second state with id 2 is logged and refused, so the list keeps its three entries.
        EXPECT_TRUE(log.Contains("区域id已经存在：2"));
        EXPECT_EQ(m.bigAreaList->size(), 3u);
    }
    m.RemoveBigArea(m.GetBigAreaById(5));
    EXPECT_EQ(ids(), (std::vector<int>{2, 9}));
    auto zero = std::make_shared<BigAreaData>();
    zero->id = 0;
    m.AddBigArea(zero);
    // State 0 is lower than 2 but is passed over: the scan for the first state starts at 1, unlike
    // the county scan, which starts at 0.
    EXPECT_EQ(m.GetFirstBigArea()->id, 2);

    MapEditorModel::CleanModel();
    MapEditorModel& full = MapEditorModel::Instance();
    for (int id : {1, 2, 4}) {
        auto s = std::make_shared<BigAreaData>();
        s->id = id;
        full.AddBigArea(s);
    }
    EXPECT_EQ(full.GetNextAreaId(), 3);
    // Fills the remaining ids up to 999, leaving out 4 because it is already held. With nothing
    // free the result is -1, which a caller must check before using it as an id.
    for (int id = 3; id <= 999; ++id) {
        if (id == 4) continue;
        auto s = std::make_shared<BigAreaData>();
        s->id = id;
        full.AddBigArea(s);
    }
    EXPECT_EQ(full.GetNextAreaId(), -1);
}

TEST(MapModel, CountiesAndTheirStateId) {
    MapEditorModel::CleanModel();
    MapEditorModel& m = MapEditorModel::Instance();
    auto c = std::make_shared<SmallAreaData>();
    c->id = 3;
    c->bigAreaId = 42;
    {
        Engine::LogCapture log;
        m.AddSmallArea(7, c);
        EXPECT_TRUE(log.Contains("想添加到的大区域数据不存在:7"));
    }
    // A failed add leaves the county as it was; it must not take the id of a state that does not
    // exist.
    EXPECT_EQ(c->bigAreaId, 42);
    auto s = std::make_shared<BigAreaData>();
    s->id = 7;
    m.AddBigArea(s);
    m.AddSmallArea(7, c);
    // Joining a state overwrites whatever state id the county carried, here 42.
    EXPECT_EQ(c->bigAreaId, 7);
    // The lowest free county id counts from 1, and only 3 is taken.
    EXPECT_EQ(s->GetSmallId(), 1);
    auto zero = std::make_shared<SmallAreaData>();
    m.AddSmallArea(7, zero);
    EXPECT_EQ(s->GetFirstSmallArea(), zero);  // the county scan starts at 0
    EXPECT_EQ((*s->GetSmallList())[0], zero);
    m.RemoveSmallArea(zero);
    EXPECT_EQ(s->GetSmallList()->size(), 1u);
    EXPECT_EQ(m.GetSmallArea(7, 3), c);

    // The colour is kept as separate components that can be filled directly. GetColor reads them
    // at call time, with the unset green and blue being 0.
    SmallAreaData stored;
    stored.r = 0.25f;
    stored.a = 1;
    EXPECT_EQ(stored.GetColor(), (Engine::Color{0.25f, 0, 0, 1}));
    stored.SetColor({0, 1, 0, 1});
    EXPECT_EQ(stored.GetColor(), (Engine::Color{0, 1, 0, 1}));
    EXPECT_EQ(stored.GetTexture()->width(), 128);
}

TEST(MapModel, AreaInfoTexts) {
    MapEditorModel& m = MakeMap(10, 10);
    auto s = std::make_shared<BigAreaData>();
    s->id = 1;
    s->name = "北";
    m.AddBigArea(s);
    auto c = std::make_shared<SmallAreaData>();
    c->id = 2;
    c->name = "东";
    m.AddSmallArea(1, c);
    GridEditorInfo* g = m.GetGridInfoByXY(1, 1);
    // A map of 10 reaches only to column 13 with its margin, so there is no cell here and the text
    // carries no ids.
    EXPECT_EQ(m.GetAreaInfoByXY(50, 50), "没有区域信息");
    g->bigAreaIndex = 3;
    EXPECT_EQ(m.GetAreaInfoByXY(1, 1), "没有区域信息:3");
    g->bigAreaIndex = 1;
    g->smallAreaIndex = 9;
    // The state exists but has no county 9, so the fallback text names both ids instead of the
    // state alone.
    EXPECT_EQ(m.GetAreaInfoByXY(1, 1), "没有区域信息:1,9");
    g->smallAreaIndex = 2;
    EXPECT_EQ(m.GetAreaInfoByXY(1, 1), "北,东");
}

TEST(MapModel, BuildingsLogDuplicatesAndSortByConfigId) {
    MapEditorModel& m = MakeMap(20, 20);
    auto tpl = std::make_shared<BuildingInfoData>();
    tpl->idName = "house";
    Engine::LogCapture log;
    m.AddBuilding(1, 1, {{1, 1}}, tpl, "0");
    m.AddBuilding(3, 3, {{3, 3}}, tpl, "0");
    m.AddBuilding(5, 5, {{5, 5}}, tpl, "0");
    EXPECT_EQ(log.Count(Engine::LogType::Error), 3u);  // 0 + 1 + 2 earlier "0" buildings
    EXPECT_TRUE(log.Contains("建筑configId重复:0"));

    MapEditorModel& s = MakeMap(20, 20);
    // The x anchors become 5, 3, 0 and 3, since atoi yields 0 for "gate". The two "3" buildings
    // share an anchor and both stay in the list.
    for (const char* id : {"12", "3", "gate", "3"}) s.AddBuilding(std::atoi(id) % 7, 2, {}, tpl, id);
    // Kept by identity, because the two "3" entries cannot be told apart by id once sorted.
    auto second3 = (*s.buildingList)[3];
    s.SortBuildingList();
    std::vector<std::string> order;
    for (auto& b : *s.buildingList) order.push_back(*b.get()->configId);
    // Ids are compared as numbers, with "gate" counting as 0; compared as text, "12" would come
    // before "3". Equal ids keep the order in which they were added.
    EXPECT_EQ(order, (std::vector<std::string>{"gate", "3", "3", "12"}));
    EXPECT_EQ((*s.buildingList)[2], second3);
    EXPECT_EQ((*s.buildingList)[0]->GetConfigIdNum(), 0);
    EXPECT_EQ((*s.buildingList)[0]->idName, "house");
}

TEST(MapModel, RemovingABuildingClearsItsCells) {
    MapEditorModel& m = MakeMap(20, 20);
    auto b = m.AddBuilding(4, 4, {{4, 4}, {5, 4}}, std::make_shared<BuildingInfoData>(), "7");
    for (GridPoint c : *b->area) {
        m.GetGridInfoByXY(c.x, c.y)->isBuilding = true;
        // The cell holds a raw pointer, so removal has to clear it in both cells of the area, not
        // just at the anchor.
        m.GetGridInfoByXY(c.x, c.y)->StoreBuilding(b.get());
    }
    EXPECT_EQ(m.GetMapBuildingDataByXY(5, 4), b.get());
    EXPECT_TRUE(m.CheckBuildingConfigIdIsExist("7"));
    m.RemoveOneMapBuilding(b);
    EXPECT_EQ(m.GetMapBuildingDataByXY(5, 4), nullptr);
    EXPECT_FALSE(m.GetGridInfoByXY(4, 4)->isBuilding);
    EXPECT_TRUE(m.buildingList->empty());
    // The test's own shared pointer keeps the building readable after its removal. The index is
    // that of the anchor, 4 * 20 + 4 = 84.
    EXPECT_EQ(b->GetClientExportData().index, CommonUtil::GetIndex(4, 4));
}

TEST(MapModel, DocksSharingRiverCellsKeepTheOthersCells) {
    MapEditorModel& m = MakeMap(20, 20);
    auto tpl = std::make_shared<DockInfoData>();
    auto a = m.AddDock(2, 2, {{2, 2}}, {{3, 3}, {4, 4}}, tpl, "1");
    auto b = m.AddDock(6, 6, {{6, 6}}, {{4, 4}, {5, 5}}, tpl, "2");
    // Docks are written in turn, so the shared cell (4,4) ends up pointing at b. Removing b must
    // hand it back to a and not merely clear it.
    for (auto* d : {a.get(), b.get()})
        for (const auto* l : {&d->area, &d->river})
            for (GridPoint c : **l) {
                m.GetGridInfoByXY(c.x, c.y)->isDock = true;
                m.GetGridInfoByXY(c.x, c.y)->StoreDock(d);
            }
    m.RemoveOneMapDock(b);
    EXPECT_TRUE(m.GetGridInfoByXY(4, 4)->isDock);  // still a's river cell
    EXPECT_EQ(m.GetMapDockDataByXY(4, 4), a.get());
    EXPECT_EQ(m.GetGridInfoByXY(4, 4)->dock(), a.get());
    EXPECT_FALSE(m.GetGridInfoByXY(5, 5)->isDock);
    EXPECT_EQ(m.GetMapDockDataByXY(6, 6), nullptr);
    m.RemoveOneMapDock(a);
    EXPECT_FALSE(m.GetGridInfoByXY(4, 4)->isDock);
    EXPECT_EQ(m.GetMapDockDataByXY(4, 4), nullptr);
}

TEST(MapModel, DockOnAnotherDocksAnchorReplacesIt) {
    MapEditorModel& m = MakeMap(20, 20);
    auto tpl = std::make_shared<DockInfoData>();
    Engine::LogCapture log;
    m.AddDock(2, 2, {{2, 2}}, {}, tpl, "1");
    auto second = m.AddDock(2, 2, {{2, 2}}, {}, tpl, "5");
    EXPECT_TRUE(log.Contains("码头坐标重复：坐标" + std::to_string(CommonUtil::GetIndex(2, 2)) +
                             ",configId1:1,configId2:5"));
    // The dictionary has one slot per anchor, index 2 * 20 + 2 = 42, and the newer dock takes it.
    // The list still holds both, yet the config id check no longer finds "1", so list and check
    // can disagree.
    EXPECT_EQ(m.dockDict->at(CommonUtil::GetIndex(2, 2)), second);
    EXPECT_EQ(m.dockList->size(), 2u);
    EXPECT_TRUE(m.CheckDockConfigIdExist("5"));
    EXPECT_FALSE(m.CheckDockConfigIdExist("1"));
}

TEST(MapModel, ByteFieldsTooWideAreNamed) {
    MapEditorModel& m = MakeMap(10, 10);
    EXPECT_EQ(m.CheckByteFields(), std::nullopt);
    GridEditorInfo* g = m.GetGridInfoByXY(2, 3);
    g->isRes = true;
    g->resType = 300;
    auto msg = m.CheckByteFields();
    ASSERT_TRUE(msg);
    EXPECT_NE(msg->find("resType=300 (2,3)"), std::string::npos);
    // 255 is the largest value that fits a byte. Putting resType back within range leaves the
    // margin cell below as the only offender, which shows that margin cells are checked too.
    g->resType = 255;
    m.GetGridInfoByXY(-4, -4)->bigAreaIndex = 256;
    msg = m.CheckByteFields();
    ASSERT_TRUE(msg);
    EXPECT_NE(msg->find("bigAreaIndex=256"), std::string::npos);
}

}  // namespace
}  // namespace VorlinMapEditor
