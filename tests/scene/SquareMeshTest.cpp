// The editor's debug grid: grid parameters pushed to the editor grid, the marker layout and its routine.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/platform/Log.h"
#include "mapgrid/CommonUtil.h"
#include "scene/SquareMesh.h"

namespace {

using Tavok::SquareMesh;
using VorlinMapEditor::CommonUtil;

// Fixture for the debug grid. The grid parameters live in static members of CommonUtil, which a
// test changes through SetMatrixParams, so the fixture saves five of them before each test and
// puts them back afterwards; tests build a grid with MakeGrid and step it with the player.
class SquareMeshTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The order here is the index order TearDown reads, so a value added or moved must change
        // in both places.
        saved_ = {CommonUtil::ang1, CommonUtil::ang2, CommonUtil::rotaZ, CommonUtil::targetWidth,
                  CommonUtil::targetHeight};
    }
    void TearDown() override {
        CommonUtil::ang1 = saved_[0];
        CommonUtil::ang2 = saved_[1];
        CommonUtil::rotaZ = saved_[2];
        CommonUtil::targetWidth = saved_[3];
        CommonUtil::targetHeight = saved_[4];
        // Runs after the five values are back, so the projection is rebuilt from them and not from
        // the last test's parameters.
        CommonUtil::BuildProjection();
    }
    static Engine::SceneObject* Template(const char* name) {
        auto* t = Engine::SceneObject::Create(name);
        // Templates are switched off so that they take no part in the scene as objects of their
        // own.
        t->SetActive(false);
        return t;
    }
    SquareMesh* MakeGrid(int w, int h) {
        auto* obj = Engine::SceneObject::Create("DebugGrid");
        auto* grid = obj->AddComponent<SquareMesh>();
        // The fields can be filled in after AddComponent because the grid does not start until the
        // player's first step.
        grid->squareWidth = w;
        grid->squareHeight = h;
        grid->itemPrefab = Template("item");
        grid->gridLineParentPrefabe = Template("lines");
        grid->redpointPrefab = Template("red");
        grid->bluepointPrefab = Template("blue");
        grid->whitepointPrefab = Template("white");
        return grid;
    }
    static std::vector<std::string> Names(Engine::SceneObject* parent, const std::string& prefix) {
        std::vector<std::string> out;
        // rfind with position 0 can match only at the start of the name, so this is a prefix test.
        // The names come back in child order, and "redpointOb" also finds "redpointOb1".
        for (auto* c : parent->transform()->children())
            if (c->sceneObject()->name().rfind(prefix, 0) == 0) out.push_back(c->sceneObject()->name());
        return out;
    }
    std::vector<float> saved_;
    Engine::FakeClock clock_{0};
    // The player is built from clock_, so clock_ has to be declared first.
    Engine::Player player_{clock_};
};

TEST_F(SquareMeshTest, ParametersReachTheEditorGridAndTheFlatCaseMeasuresFromTheCorner) {
    auto* grid = MakeGrid(8, 8);
    grid->SetMatrixParams();
    // These are the component's own default values, copied to the static parameters by
    // SetMatrixParams.
    EXPECT_EQ(CommonUtil::ang1, 35.814f);
    EXPECT_EQ(CommonUtil::rotaZ, -27.f);
    EXPECT_EQ(CommonUtil::targetWidth, 3.18f);
    EXPECT_EQ(grid->w, CommonUtil::w);
    EXPECT_GT(grid->w, 0.f);
    // The inverse maps the screen half-height back onto half a cell.
    const Engine::Vec3 p = CommonUtil::matrixInv.MultiplyPoint({0, -1.6f / 2, 0});
    EXPECT_NEAR(grid->h, std::fabs(2 * p.y), 1e-5);

    // With both angles at 0 nothing is turned, so a cell measures exactly its target size, 4 by 2.
    grid->ang1 = 0;
    grid->rotaZ = 0;
    grid->targetWidth = 4;
    grid->targetHeight = 2;
    grid->SetMatrixParams();
    EXPECT_NEAR(grid->w, 4.f, 1e-6);
    EXPECT_NEAR(grid->h, 2.f, 1e-6);
    EXPECT_NEAR(CommonUtil::w, 4.f, 1e-6);
}

TEST_F(SquareMeshTest, GridOfTwoByTwoNamesItsItemsAndPlacesTheMarkers) {
    auto* grid = MakeGrid(2, 2);
    grid->SetMatrixParams();
    grid->buildGrid();
    auto* lines = grid->gridLineParent.get();
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(Names(lines, "item_"), (std::vector<std::string>{"item_00", "item_01", "item_20", "item_21"}));
    // Four cells with ten children each: the item itself and nine more, four of them red markers,
    // which makes the 16 counted below.
    EXPECT_EQ(lines->transform()->childCount(), 4 * 10);
    EXPECT_EQ(Names(lines, "redpointOb").size(), 16u);
    // Cell (1, 1): the item sits on the shifted grid position, its top marker half a cell above its centre.
    auto* item = lines->transform()->Child(30)->sceneObject();
    ASSERT_EQ(item->name(), "item_21");
    const Engine::Vec3 at = CommonUtil::GetTranslatePosByXY(1, 1), got = item->transform()->position();
    EXPECT_NEAR(got.x, at.x, 1e-5);
    EXPECT_NEAR(got.y, at.y, 1e-5);
    auto* top = lines->transform()->Child(32)->sceneObject();
    ASSERT_EQ(top->name(), "redpointOb1");
    const Engine::Vec3 plane = CommonUtil::GetPosByXY(1, 1);
    // The half cell is added in plane coordinates and only then translated. Child 32 is the third
    // object of the same cell.
    const Engine::Vec3 want = CommonUtil::TranslatePos({plane.x, plane.y + CommonUtil::h / 2, 0});
    EXPECT_NEAR(top->transform()->position().x, want.x, 1e-5);
    EXPECT_NEAR(top->transform()->position().y, want.y, 1e-5);

    grid->squareWidth = 0;  // nothing is built, the last grid stays
    grid->buildGrid();
    EXPECT_EQ(grid->gridLineParent.get(), lines);
}

TEST_F(SquareMeshTest, RoutineWaitsThenRebuildsEveryRepeatAndPausesWhenStopped) {
    Engine::LogCapture log;
    auto* grid = MakeGrid(1, 1);
    grid->delay = 1;
    grid->repeatRate = 10;
    auto step = [&](int frames) {
        for (int i = 0; i < frames; ++i) player_.Step(0.5);
    };
    step(1);  // starts: outline quad from the editor grid, routine waiting
    ASSERT_NE(grid->mesh(), nullptr);
    EXPECT_EQ(grid->mesh()->vertices.size(), 4u);
    EXPECT_FALSE(log.Contains("启动协程---"));
    // Two more frames of 0.5 s use up the delay of 1 s. The run logs its number, 1, and then
    // raises times to 2.
    step(2);
    EXPECT_TRUE(log.Contains("启动协程---"));
    EXPECT_TRUE(log.Contains("定时任务执行了！---》：1"));
    EXPECT_EQ(grid->times, 2);
    // 20 frames are 10 s, one repeat, so exactly one more run is due.
    step(20);
    EXPECT_TRUE(log.Contains("定时任务执行了！---》：2"));
    grid->stopTask = true;
    // 15 s is longer than the repeat of 10 s, so a further run falls due while stopped: it logs
    // the pause and leaves times at 3.
    step(30);
    EXPECT_TRUE(log.Contains("定时任务暂停"));
    EXPECT_EQ(grid->times, 3);
}

}  // namespace
