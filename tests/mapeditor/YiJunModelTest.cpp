// Rebel camps: sorted ids, duplicate cells, renumbering, loading, and the GB2312 army table.
#include "mapeditor/core/model/MapEditYiJunModel.h"

#include <gtest/gtest.h>

#include "engine/gui/Gui.h"
#include "engine/platform/Log.h"
#include "tests/mapeditor/EditorTestSupport.h"

namespace VorlinMapEditor {
namespace {

// The model is one shared instance, so whatever a test adds would still be there in the next;
// SetUp empties it, drops the recorded dialogs and makes a new 100 x 100 map. That width fixes the
// cell numbers used below: index = y * 100 + x, so 300 is cell (0, 3) and 1001 is (1, 10).
struct Camps : testing::DataRoot {
    MapEditYiJunModel& camps = MapEditYiJunModel::Instance();
    void SetUp() override {
        DataRoot::SetUp();
        camps.Reset();
        Engine::RecordingGui::Reset();
        testing::MakeMap(100, 100);
    }
};

// The ids go in out of order and come back ascending. A second camp on cell 12 is refused with a
// null result and a dialog; comparing the whole dialog list also shows that the three accepted
// adds raised none.
TEST_F(Camps, SortedIdsAndOneCampPerCell) {
    for (int i : {5000, 12, 300}) ASSERT_TRUE(camps.AddOneNewYiJunData(i));
    EXPECT_EQ(*camps.GetIdList(), (std::vector<int>{12, 300, 5000}));
    EXPECT_FALSE(camps.AddOneNewYiJunData(12));
    EXPECT_EQ(Engine::RecordingGui::PendingConfirms(),
              (std::vector<std::string>{"该点已有据点，不能创建新据点"}));
    auto camp = camps.GetOneYiJunData(300);
    EXPECT_EQ(camp->pos->x, 0);
    EXPECT_EQ(camp->pos->y, 3);
    EXPECT_EQ(camp->radius, 7);
    EXPECT_EQ(camp->modelName, "yijunjidi");
    camps.DelOneYiJunData(300);
    EXPECT_EQ(*camps.GetIdList(), (std::vector<int>{12, 5000}));
}

// Within one camp a building may not take the main cell, nor a stay point a building's cell.
// Patrol lines, and the points in a line, are numbered from 1 in list order, so deleting the
// second moves the third from 3 to 2.
TEST_F(Camps, BuildingsStayPointsAndPatrolRenumbering) {
    auto camp = camps.AddOneNewYiJunData(1000);
    EXPECT_FALSE(camp->AddNewBuilding(1000, 9, 1));  // the main cell
    auto b = camp->AddNewBuilding(1001, 9, 2);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetShowContent(), "9|2\n(1,10)");
    EXPECT_FALSE(camp->AddNewStayPoint(1001));
    auto s = camp->AddNewStayPoint(1002);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->dir, 1);
    EXPECT_EQ(s->GetShowContent(), "1\n(2,10)");
    auto l1 = camp->AddNewPatrolLine();
    auto l2 = camp->AddNewPatrolLine();
    auto l3 = camp->AddNewPatrolLine();
    EXPECT_TRUE(camp->DelOnePatrolLine(l2));
    // The line is already gone, so a repeated delete reports false and leaves the numbers alone:
    // l3 stays at 2.
    EXPECT_FALSE(camp->DelOnePatrolLine(l2));
    EXPECT_EQ(l3->id, 2);
    auto p1 = l1->AddNewPoint(1000);  // may pass over the main cell
    auto p2 = l1->AddNewPoint(5);
    auto p3 = l1->AddNewPoint(5);  // and hold a cell twice
    EXPECT_TRUE(l1->DelOnePoint(p2));
    EXPECT_EQ(p3->id, 2);
    EXPECT_EQ(l1->GetPointCount(), 2);
    l3->level = 3;
    EXPECT_EQ(l3->GetShowContent(), "2:3");
    // Another camp's building may stand on this camp's cells.
    auto other = camps.AddOneNewYiJunData(2000);
    EXPECT_TRUE(other->AddNewBuilding(1000, 10, 1));
}

TEST_F(Camps, LoadingKeepsTheFirstOfADuplicateCell) {
    auto make = [](int index, int configId) {
        auto c = std::make_shared<MapYiJunMainData>();
        c->SetIndex(index);
        c->configId = configId;
        c->radius = 1;
        return c;
    };
    Engine::LogCapture log;
    camps.SetSaveData(std::vector{make(505, 1), make(202, 2), make(505, 3)});
    EXPECT_TRUE(log.Contains("读取异军index重复:505"));
    EXPECT_EQ(*camps.GetIdList(), (std::vector<int>{202, 505}));
    EXPECT_EQ(camps.GetOneYiJunData(505)->configId, 1);
    // Loading marks the map as well: 505 is cell (5, 5) on the 100-wide grid.
    EXPECT_TRUE(MapEditorModel::Instance().GetGridInfoByXY(5, 5)->isYiJun);
    // No saved data means no camps: the loaded ones go, and the id list is present but empty
    // rather than null.
    camps.SetSaveData(std::nullopt);
    ASSERT_TRUE(camps.GetIdList());
    EXPECT_TRUE(camps.GetIdList()->empty());
}

// Four head lines precede the rows, the second naming the columns. The rows try a padded name, a
// level that is not a number, a repeated level (the first row stays), undecodable bytes, a blank
// line and a surplus field.
TEST_F(Camps, ArmyTableFromGb2312) {
    // "步兵" and "精锐" in GB2312 (python: '步兵'.encode('gb2312')).
    const std::string bu = "\xb2\xbd\xb1\xf8", jing = "\xbe\xab\xc8\xf1";
    Write("MapEditor/MapsConfig/common/yijunArmy.csv",
          "comment\r\nlevel,crewType,crewLibId,name,soliderNum,desc\r\ntypes\r\nnotes\r\n"
          "1,2,3, " +
              bu +
              " ,100,d1\r\n"
              "x,2,3," +
              jing +
              ",5,d2\r\n"
              "1,9,9,dup,1,1\r\n"
              "4,1,1,\xff\xff,1,1\r\n"
              "\r\n"
              "5,1,1,a,b,c,extra\r\n");
    // The table is read by a lookup, after the file is written, so the capture must start before
    // the first GetArmyDataByLevel to see the complaints about rows.
    Engine::LogCapture log;
    const MapYiJunArmyData* one = camps.GetArmyDataByLevel(1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->name, "步兵");
    EXPECT_EQ(one->crewLibId, 3);
    EXPECT_EQ(one->GetShowStr(), "步兵|100|d1");
    ASSERT_NE(camps.GetArmyDataByLevel(0), nullptr);  // "x" reads as level 0
    EXPECT_EQ(camps.GetArmyDataByLevel(0)->name, "精锐");
    EXPECT_TRUE(log.Contains("叛军营地等级重复：1"));
    EXPECT_EQ(camps.GetArmyDataByLevel(4), nullptr);  // does not decode: skipped with an error line
    EXPECT_TRUE(log.Contains("叛军表无法解码:"));
    EXPECT_EQ(camps.GetArmyDataByLevel(5)->desc, "c");
}

// Four head lines without a row give an empty table. In the second file the name stands in column
// 2 instead of 4 and is still found, so columns go by the header line and not by position.
TEST_F(Camps, ShortArmyTableIsEmpty) {
    Write("MapEditor/MapsConfig/common/yijunArmy.csv", "a\nlevel,name\nb\nc\n");
    EXPECT_EQ(camps.GetArmyDataByLevel(0), nullptr);
    camps.Reset();
    Write("MapEditor/MapsConfig/common/yijunArmy.csv", "a\nlevel,name\nb\nc\n3,Alpha,extra\n");
    ASSERT_NE(camps.GetArmyDataByLevel(3), nullptr);
    EXPECT_EQ(camps.GetArmyDataByLevel(3)->name, "Alpha");
}

}  // namespace
}  // namespace VorlinMapEditor
