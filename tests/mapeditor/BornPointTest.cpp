// Born-point generators: the allowed-areas grammar, lattice, clearance block, camp distance, footprint
// placement across column parity, and the spare generator's duplicate drop.
#include "mapeditor/core/model/MapEditorBornpointModel.h"

#include <gtest/gtest.h>

#include "engine/platform/Log.h"
#include "mapeditor/core/model/MapEditYiJunModel.h"
#include "mapeditor/core/unit/UnitTemplateFile.h"
#include "mapeditor/views/ShowCreateBornPointView.h"
#include "mapgrid/CommonUtil.h"
#include "tests/mapeditor/EditorTestSupport.h"

namespace VorlinMapEditor {
namespace {

// Runs the two born-point generators on a fresh 40 by 40 map and checks which cells they mark. A
// test puts area and spacing text into a view, ShowBornPoint hands it to the generator, and the
// results are read back from bornPointDict and from the flags on the grid cells. The generators,
// views and camp model are singletons, so SetUp resets generators and camps and refills the view
// strings before a test. The spare generator compares its candidates with the regular points, so
// the regular run has to come first when duplicates should be dropped.
struct BornPoints : testing::DataRoot {
    MapEditorBornpointModel& born = MapEditorBornpointModel::Instance();
    MapEditorSecBornpointModel& spare = MapEditorSecBornpointModel::Instance();
    ShowCreateBornPointView& view = ShowCreateBornPointView::Instance();
    ShowCreateSecBornPointView& spareView = ShowCreateSecBornPointView::Instance();
    // Points at the map MakeMap returned last; SetUp sets it again, so cells fetched before a
    // repeated SetUp must not be used after it.
    MapEditorModel* m = nullptr;

    // ClearanceBlockAndCampDistance calls this again for each of its cases, so it has to work more
    // than once within a test.
    void SetUp() override {
        DataRoot::SetUp();
        born.Reset();
        spare.Reset();
        // This text has no colon, so it names no state and yields no areas; a test that wants
        // points must set something like "1:1,2" first.
        view.canCreateBornPointAreaListStr = "1,2,3,4";
        view.bornPointSpaceXStr = view.bornPointSpaceYStr = "7";
        spareView.canCreateBornPointAreaListStr = "1,2,3,4,5,6,7,8";
        spareView.bornPointSpaceXStr = "3";
        spareView.bornPointSpaceYStr = "4";
        MapEditYiJunModel::Instance().Reset();
        m = &testing::MakeMap(40, 40);
        // State 1: county 1 on the left half, county 2 on the right half.
        for (int x = m->mapMinX; x < m->mapMaxX; ++x)
            for (int y = m->mapMinY; y < m->mapMaxY; ++y) {
                // x = 0 to 19 is county 1 and x = 20 upwards is county 2, so lattice columns 7 and
                // 14 fall in the first and 21, 28 and 35 in the second.
                GridEditorInfo* g = m->GetGridInfoByXY(x, y);
                g->bigAreaIndex = 1;
                g->smallAreaIndex = x < 20 ? 1 : 2;
            }
    }
    // Lists the points grouped by area, in stored order, so two results can be compared for order
    // as well as content. A generator without a dictionary gives an empty list.
    std::vector<GridPoint> Points(const BornPointGenerator& g) {
        std::vector<GridPoint> out;
        if (!g.bornPointDict) return out;
        for (int area : g.bornPointDict->areas())
            for (const auto& p : *g.bornPointDict->Find(area)) out.emplace_back(p->x, p->y);
        return out;
    }
};

TEST_F(BornPoints, AreaGrammar) {
    // An area id is the state shifted left by 10 bits, or-ed with the county: "1:2" becomes 1024 +
    // 2 = 1026. Ids read before a fault are kept and reading stops there, so "1:2,x,3" gives 1026
    // without county 3. A full-width comma does not separate, a third part as in "1:2:9" is
    // dropped without an error, and repeated areas stay repeated.
    struct Case {
        const char* text;
        std::vector<int> ids;
        size_t errors;
    } cases[] = {{"1,2,3,4", {}, 1},          {"1:2,3;4:1", {1 << 10 | 2, 1 << 10 | 3, 4 << 10 | 1}, 0},
                 {"1:2，3", {}, 1},           {"1:2,x,3", {1 << 10 | 2}, 1},
                 {"1:2;", {1 << 10 | 2}, 1},  {" 2 : 5 , 6 ", {2 << 10 | 5, 2 << 10 | 6}, 0},
                 {"1:2:9", {1 << 10 | 2}, 0}, {"1:1;1:1", {1 << 10 | 1, 1 << 10 | 1}, 0}};
    for (const auto& c : cases) {
        // A new capture per case keeps the error count from including earlier cases.
        Engine::LogCapture log;
        born.InitCanSetBornPointAreas(c.text);
        EXPECT_EQ(*born.canSetBornPointAreas, c.ids) << c.text;
        EXPECT_EQ(log.Count(Engine::LogType::Error), c.errors) << c.text;
    }
}

TEST_F(BornPoints, DefaultTextYieldsNothingAndAnEmptyCountLine) {
    Engine::LogCapture log;
    view.ShowBornPoint();
    // The single error comes from the area text without a colon. The run still leaves a
    // dictionary, but an empty one, which is a different state from having none after Reset.
    EXPECT_EQ(log.Count(Engine::LogType::Error), 1u);
    ASSERT_TRUE(born.bornPointDict);
    EXPECT_TRUE(born.bornPointDict->empty());
    auto entries = log.entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().type, Engine::LogType::Log);
    // With no areas there is nothing to count, yet the count line is still logged, as an empty
    // message.
    EXPECT_EQ(entries.back().message, "");
    born.Reset();
    log.Clear();
    born.PrintBornPointCount();
    EXPECT_TRUE(log.Contains("没有出生点数据，请先生成"));
}

TEST_F(BornPoints, LatticeAndCounts) {
    view.canCreateBornPointAreaListStr = "1:1,2";
    Engine::LogCapture log;
    view.ShowBornPoint();
    // Lattice cells 7..35 step 7 whose 9 x 9 block lies inside the model (x, y from 7 to 35 fit: 35 + 4 <
    // 44).
    std::vector<GridPoint> expected;
    for (int y = 7; y < 39; y += 7)
        for (int x = 7; x < 39; x += 7) expected.emplace_back(x, y);
    auto pts = Points(born);
    // Points come grouped by county while the expected list runs row by row, so they are sorted by
    // y and then x before comparing.
    std::sort(pts.begin(), pts.end(),
              [](GridPoint a, GridPoint b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    EXPECT_EQ(pts, expected);
    // County 1 holds columns 7 and 14 over five rows, 10 points; county 2 holds 21, 28 and 35, 15
    // points.
    EXPECT_TRUE(log.Contains("区域洲1郡1:" + std::to_string(2 * 5)));
    EXPECT_TRUE(log.Contains("区域洲1郡2:" + std::to_string(3 * 5)));
    EXPECT_TRUE(m->GetGridInfoByXY(7, 7)->isBornPoint);
    EXPECT_EQ(m->GetGridInfoByXY(7, 7)->bornPointData()->x, 7);
    // Same inputs, same points in the same order.
    auto first = Points(born);
    born.CreateBornPointPointFun();
    EXPECT_EQ(Points(born), first);
    // Spacing 0 clears everything and finds none.
    view.bornPointSpaceXStr = "0";
    view.ShowBornPoint();
    // The second run must also take the flags off the cells marked by the first, not just empty
    // the dictionary.
    EXPECT_TRUE(born.bornPointDict->empty());
    EXPECT_FALSE(m->GetGridInfoByXY(7, 7)->isBornPoint);
}

TEST_F(BornPoints, ClearanceBlockAndCampDistance) {
    born.InitCanSetBornPointAreas("1:1,2");
    // Each case changes one cell or adds one camp and asks whether the point (7, 7) survives. Its
    // block reaches 4 cells each way, so it covers 3 to 11 on both axes: (11, 11) and (3, 3) are
    // corners inside it and (12, 7) is just outside.
    struct Case {
        const char* what;
        std::function<void(MapEditorModel&)> setup;
        bool kept;
    } cases[] = {
        {"fort",
         [](MapEditorModel& mm) {
             mm.GetGridInfoByXY(11, 11)->isRes = true, mm.GetGridInfoByXY(11, 11)->resType = 201;
         },
         false},
        {"other resource",
         [](MapEditorModel& mm) {
             mm.GetGridInfoByXY(11, 11)->isRes = true, mm.GetGridInfoByXY(11, 11)->resType = 7;
         },
         true},
        {"hill", [](MapEditorModel& mm) { mm.GetGridInfoByXY(3, 3)->isHill = true; }, false},
        {"river outside block", [](MapEditorModel& mm) { mm.GetGridInfoByXY(12, 7)->isRiver = true; }, true},
        {"other state", [](MapEditorModel& mm) { mm.GetGridInfoByXY(7, 11)->bigAreaIndex = 2; }, false},
        {"dock", [](MapEditorModel& mm) { mm.GetGridInfoByXY(7, 8)->isDock = true; }, true},
        {"camp 10 away",
         [](MapEditorModel&) {
             // The offset is 10 on both axes. Its straight-line length is about 14, more than the
             // 11 of the next case that is kept, so the limit is applied per axis and not to the
             // straight line.
             MapEditYiJunModel::Instance().AddOneNewYiJunData(CommonUtil::GetIndex(17, 17));
         },
         false},
        {"camp 11 away",
         [](MapEditorModel&) {
             MapEditYiJunModel::Instance().AddOneNewYiJunData(CommonUtil::GetIndex(18, 7));
         },
         true},
    };
    for (const auto& c : cases) {
        // A fresh map and an empty camp list keep one case's obstacle from deciding the next; as
        // the generator is reset too, the areas are given again.
        SetUp();
        born.InitCanSetBornPointAreas("1:1,2");
        c.setup(*m);
        born.SetBornPointInfo();
        auto pts = Points(born);
        bool kept = std::find(pts.begin(), pts.end(), GridPoint{7, 7}) != pts.end();
        EXPECT_EQ(kept, c.kept) << c.what;
    }
}

TEST_F(BornPoints, FootprintAcrossColumnParity) {
    BuildingInfoData tpl;
    tpl.idName = "zhucheng";
    tpl.width = 2;
    tpl.height = 2;
    tpl.center = {0, 0};
    tpl.selectPoints = std::vector<GridPoint>{{0, 0}, {1, 0}, {0, 1}};
    tpl.UpdateSelectPoints();
    // The template has to be on disk before the run, because the generator loads the footprint
    // from the saved file by name.
    ASSERT_TRUE(SaveBuildingTemplate(tpl));
    view.canCreateBornPointAreaListStr = "1:1,2";
    view.bornPointSpaceXStr = "7";
    view.bornPointSpaceYStr = "7";
    view.ShowBornPoint();
    const auto& list = *born.bornPointDict->Find(1 << 10 | 1);
    // Both returns must have the same type for the lambda to compile, hence the explicit empty
    // shared_ptr. It is null when no point lies there, and the checks below dereference it
    // directly.
    auto at = [&](int x, int y) {
        for (const auto& p : list)
            if (p->x == x && p->y == y) return p;
        return std::shared_ptr<BornPointData>();
    };
    // x = 7 is odd, the centre's x = 0 is even: the odd offset (1, 0) moves one row down.
    EXPECT_EQ(*at(7, 7)->selectPoints, (std::vector<GridPoint>{{7, 7}, {8, 8}, {7, 8}}));
    // x = 14 is even like the centre: no shift.
    EXPECT_EQ(*at(14, 7)->selectPoints, (std::vector<GridPoint>{{14, 7}, {15, 7}, {14, 8}}));
    EXPECT_TRUE(m->GetGridInfoByXY(8, 8)->isBornPoint);
    // Footprint cells carry the flag only; the point's data hangs on its centre cell, here (7, 7).
    EXPECT_EQ(m->GetGridInfoByXY(8, 8)->bornPointData(), nullptr);
    // An unsafe template name loads nothing: points without footprint.
    born.createBornPointConfigName = "../zhucheng";
    born.CreateBornPointPointFun();
    EXPECT_FALSE(born.bornPointDict->Find(1 << 10 | 1)->front()->selectPoints);
}

TEST_F(BornPoints, SpareDropsRegularCellsAndTheirFootprint) {
    BuildingInfoData tpl;
    tpl.idName = "zhucheng";
    tpl.center = {0, 0};
    tpl.selectPoints = std::vector<GridPoint>{{0, 0}, {0, 1}};
    tpl.UpdateSelectPoints();
    ASSERT_TRUE(SaveBuildingTemplate(tpl));
    view.canCreateBornPointAreaListStr = "1:1,2";
    view.ShowBornPoint();
    spareView.canCreateBornPointAreaListStr = "1:1,2";
    spareView.bornPointSpaceXStr = "7";
    spareView.bornPointSpaceYStr = "14";
    spareView.ShowBornPoint();
    // Spare lattice 7 x 14: every spare candidate is also a regular point and is dropped.
    EXPECT_EQ(spare.bornPointDict->PointCount(), 0u);
    GridEditorInfo* own = m->GetGridInfoByXY(14, 14);
    EXPECT_FALSE(own->isSecBornPoint);
    EXPECT_EQ(own->secBornPointData(), nullptr);
    EXPECT_FALSE(m->GetGridInfoByXY(14, 15)->isSecBornPoint);  // the dropped point's footprint
    EXPECT_TRUE(m->GetGridInfoByXY(14, 15)->isBornPoint);

    // A fort keeps the regular point away but not the spare one.
    m->GetGridInfoByXY(20, 16)->isRes = true;
    m->GetGridInfoByXY(20, 16)->resType = 201;
    view.ShowBornPoint();
    // The regular points must be regenerated first, since the spare run drops whatever they still
    // occupy.
    spareView.ShowBornPoint();
    auto pts = Points(spare);
    EXPECT_NE(std::find(pts.begin(), pts.end(), GridPoint{21, 14}), pts.end());
    EXPECT_EQ(pts.size(), 1u);
    EXPECT_TRUE(m->GetGridInfoByXY(21, 15)->isSecBornPoint);
    EXPECT_FALSE(m->GetGridInfoByXY(21, 14)->isBornPoint);

    // A spare spacing of 0 leaves the earlier spare points as they were.
    auto before = Points(spare);
    // This differs from the regular generator, where a spacing of 0 clears the earlier points.
    spareView.bornPointSpaceYStr = "0";
    spareView.ShowBornPoint();
    EXPECT_EQ(Points(spare), before);
}

TEST_F(BornPoints, SpareBeforeAnyRegularRunKeepsDuplicates) {
    spareView.canCreateBornPointAreaListStr = "1:1,2";
    spareView.bornPointSpaceXStr = "7";
    spareView.bornPointSpaceYStr = "7";
    spareView.ShowBornPoint();
    // Without a regular dictionary there is nothing to compare with, so the full lattice of 5 by 5
    // stays.
    EXPECT_EQ(spare.bornPointDict->PointCount(), 25u);
}

TEST_F(BornPoints, SpacingTextThatDoesNotParseKeepsTheOldOnes) {
    view.bornPointSpaceXStr = "x";
    view.bornPointSpaceYStr = "3";
    view.ShowBornPoint();
    // X is parsed first and its failure ends the reading, so the valid "3" for Y is not taken over
    // either.
    EXPECT_EQ(born.bornPointSpaceX, 7);
    EXPECT_EQ(born.bornPointSpaceY, 7);
    view.bornPointSpaceXStr = "5";
    view.bornPointSpaceYStr = "y";
    view.ShowBornPoint();
    // X is stored before Y is parsed: a bad Y keeps its old 7 but does not undo the new X.
    EXPECT_EQ(born.bornPointSpaceX, 5);
    EXPECT_EQ(born.bornPointSpaceY, 7);
    view.bornPointSpaceXStr = "7";
    view.bornPointSpaceYStr = "7";
}

}  // namespace
}  // namespace VorlinMapEditor
