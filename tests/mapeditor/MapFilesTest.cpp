// The map files: save set, client export, server export, restore and view-field tables. Golden bytes come
// from golden/map_files.py (python struct, written from the file layouts) and from the worked examples.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>

#include "engine/core/SceneObject.h"
#include "engine/loop/Player.h"
#include "engine/platform/SafeFile.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "foundation/FileManager.h"
#include "mapeditor/core/files/ExportDataToOrigDataCtrl.h"
#include "mapeditor/core/files/MapFileReader.h"
#include "mapeditor/core/files/SaveAreaJson.h"
#include "mapeditor/core/model/LandDecorateItemData.h"
#include "mapeditor/core/model/MapBuildingData.h"
#include "mapeditor/core/model/MapEditYiJunModel.h"
#include "mapeditor/core/model/MapEditorBornpointModel.h"
#include "mapeditor/core/model/MapEditorResModel.h"
#include "mapeditor/core/unit/UnitTemplateFile.h"
#include "mapeditor/files/ShowMapMgrView.h"
#include "mapeditor/scene/MapEditorArtObjModel.h"
#include "mapeditor/views/ShowCreateBornPointView.h"
#include "mapeditor/views/ShowCreateViewFieldView.h"
#include "mapgrid/CommonUtil.h"
#include "tests/mapeditor/EditorTestSupport.h"

namespace VorlinMapEditor {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct MapFiles : testing::DataRoot {
    ShowMapMgrView& view = ShowMapMgrView::Instance();

    void SetUp() override {
        DataRoot::SetUp();
        // A hill brush in an earlier test leaves the recheck pending, and the save set would run it.
        MapEditorArtObjModel::Instance().isHillChangeDirty = false;
        MapEditorArtObjModel::Instance().landMapTex.reset();  // a save refreshes land types from it
        BuildingInfoData b;
        b.idName = "b1";
        b.name = "b1";
        b.width = 2;
        b.height = 1;
        b.center = {0, 0};
        b.selectPoints = std::vector<GridPoint>{{0, 0}, {1, 0}};
        b.selectPointsOnMap = std::vector<GridPoint>{{0, 0}, {1, 0}};
        ASSERT_TRUE(SaveBuildingTemplate(b));
        DockInfoData d;
        d.idName = "d1";
        d.name = "d1";
        d.center = GridPoint{0, 0};
        d.selectPointsOnMap = std::vector<GridPoint>{{0, 0}};
        d.riverPointsOnMap = std::vector<GridPoint>{{1, 0}};
        ASSERT_TRUE(SaveDockTemplate(d));
        MapEditorResModel::Instance().curMapConfigName = "common";
        // No tables of an earlier test's data path.
        MapEditorResModel::Instance().ResetResConfig();
        MapEditorResModel::Instance().readConfigSuccess = false;
        MapEditorResModel::Instance().LoadAllHillInfo();
    }

    MapEditorModel& M() { return MapEditorModel::Instance(); }
    GridEditorInfo& C(int x, int y) { return *M().GetGridInfoByXY(x, y); }

    // The fixture of golden/map_files.py.
    void BuildFixture(bool withDecoration) {
        view.widthStr = view.heightStr = "50";
        ASSERT_TRUE(view.CreateMapFun()) << view.lastError;
        C(0, 0).bigAreaIndex = 1;
        C(0, 0).smallAreaIndex = 2;
        C(1, 0).isRes = true;
        C(1, 0).resType = 5;
        C(2, 0).isHill = true;
        C(2, 0).StoreHillResName("h1");
        C(3, 0).isRiver = C(3, 0).isDrawRiver = true;
        C(3, 0).StoreRiverTypes({1, 2, 3, 4});
        C(4, 0).isRoad = true;
        C(4, 0).StoreRoadData(RoadResData{-1, 1, 7, 0});
        C(5, 0).landType = 2;
        // Saves take the land types of the map proper from the land picture: green gives 2.
        MapEditorArtObjModel::Instance().SetLandTexColor(5 + 4, 0 + 4, {0, 1, 0, 1});
        C(5, 0).isDrawLandMask = true;
        C(5, 0).landMaskId = 2;
        C(5, 0).StoreLandMaskTypes({5, 6, 7, 8});
        C(6, 0).isRes = true;
        C(6, 0).resType = 201;
        C(7, 0).isHill = C(7, 0).isRes = true;
        C(7, 0).resType = 9;
        C(8, 0).isRoad = C(8, 0).isRes = true;
        C(8, 0).resType = 4;
        C(8, 0).StoreRoadData(RoadResData{1, -1, 3, 0});
        C(-1, -1).landType = 3;
        auto area = std::make_shared<BigAreaData>();
        area->id = 1;
        area->name = "s1";
        M().SetBigAreas({{1, area}});
        auto bt = M().GetBuildingInfo("b1");
        ASSERT_TRUE(bt);
        M().AddBuilding(10, 10, {{10, 10}, {11, 10}}, bt, "12");
        M().AddBuilding(20, 20, {{20, 20}, {21, 20}}, bt, "0");
        M().AddDock(30, 30, {{30, 30}}, {{31, 30}}, M().GetDockInfo("d1"), "5");
        auto camp = MapEditYiJunModel::Instance().AddOneNewYiJunData(CommonUtil::GetIndex(40, 40));
        camp->configId = 3;
        camp->radius = 2;
        camp->AddNewBuilding(CommonUtil::GetIndex(41, 40), 9, 1);
        auto stay = camp->AddNewStayPoint(CommonUtil::GetIndex(42, 40));
        stay->dir = 3;
        stay->level = 2;
        auto line = camp->AddNewPatrolLine();
        line->AddNewPoint(CommonUtil::GetIndex(43, 40));
        line->AddNewPoint(CommonUtil::GetIndex(44, 40));
        MapEditYiJunModel::Instance().SortIdList();
        auto& born = MapEditorBornpointModel::Instance();
        born.bornPointDict.emplace();
        auto point = [](int x, int y, std::optional<std::vector<GridPoint>> cells) {
            auto p = std::make_shared<BornPointData>();
            p->x = x;
            p->y = y;
            p->selectPoints = std::move(cells);
            return p;
        };
        (*born.bornPointDict)[1026].push_back(point(1, 1, std::vector<GridPoint>{{1, 1}, {2, 1}}));
        (*born.bornPointDict)[3073].push_back(point(5, 5, std::nullopt));
        (*born.bornPointDict)[1029].push_back(point(7, 7, std::vector<GridPoint>{}));
        if (withDecoration) M().SetDecorateList({LandDecorateItemData{3, 1.239f, -0.001f, 0.5f, 1.0f, 1.0f}});
    }

    fs::path Golden() {
        fs::path out = root / "golden";
        const char* src = std::getenv("ZENTHO_SOURCE_DIR");
        std::string cmd = std::string("python3 ") + (src ? src : ".") +
                          "/tests/mapeditor/golden/map_files.py '" + out.string() + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        return out;
    }

    void ExpectSameFiles(const fs::path& golden, const fs::path& ours) {
        std::size_t n = 0;
        for (const auto& e : fs::directory_iterator(golden)) {
            ++n;
            fs::path mine = ours / e.path().filename();
            ASSERT_TRUE(fs::exists(mine)) << mine;
            EXPECT_EQ(Slurp(e.path()), Slurp(mine)) << mine;
        }
        EXPECT_GT(n, 0u);
    }
};

TEST_F(MapFiles, SaveSetMatchesTheLayoutsAndLoadsBackEqual) {
    BuildFixture(true);
    ASSERT_TRUE(view.SaveClientFile("m")) << view.lastError;
    fs::path gold = Golden();
    fs::path set = root / "MapEditor/MapsConfig/client/m";
    ExpectSameFiles(gold / "save", set);
    EXPECT_EQ(Slurp(set / "m_area.txt").rfind("{\"bigareas\":{1:{\"id\":1,\"name\":", 0), 0u);
    EXPECT_NE(Slurp(set / "m_building.txt").find("\"configId\":\"0\""), std::string::npos);
    EXPECT_TRUE(fs::exists(set / "m_land.png"));
    EXPECT_TRUE(fs::exists(set / "m_yijun.txt"));

    // The loaded land picture goes onto the land image's material.
    Engine::FakeClock clock;
    Engine::Player player(clock);
    MapEditorArtObjModel& art = MapEditorArtObjModel::Instance();
    art.landMapImg = Engine::SceneObject::Create("landMapImg");
    auto landMat = Engine::Material::Create("Scene/Land");
    art.landMapImg->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(landMat);
    ASSERT_TRUE(view.LoadMap("m")) << view.lastError;
    ASSERT_NE(art.landMapTex, nullptr);
    EXPECT_EQ(landMat->mainTexture(), art.landMapTex);
    art.landMapImg = nullptr;
    MapEditorModel& m = M();
    EXPECT_EQ(m.GridCount(), 58 * 58);
    EXPECT_EQ(C(0, 0).bigAreaIndex, 1);
    EXPECT_EQ(C(0, 0).smallAreaIndex, 2);
    EXPECT_EQ(C(1, 0).resType, 5);
    EXPECT_EQ(C(2, 0).hillResName(), "h1");
    EXPECT_TRUE(C(7, 0).isHill);
    EXPECT_FALSE(C(7, 0).isRes);  // a hill with a resource comes back as a plain hill
    EXPECT_EQ(C(3, 0).riverTypes(), (std::array<std::int32_t, 4>{1, 2, 3, 4}));
    ASSERT_TRUE(C(4, 0).roadData());
    EXPECT_EQ(C(4, 0).roadData()->sx, -1);
    EXPECT_EQ(C(4, 0).roadData()->sy, 1);
    EXPECT_EQ(C(4, 0).roadData()->resID, 7);
    EXPECT_EQ(C(5, 0).landMaskTypes(), (std::array<std::int32_t, 4>{5, 6, 7, 8}));
    EXPECT_EQ(C(-1, -1).landType, 3);
    ASSERT_TRUE(m.buildingDict);
    EXPECT_EQ(m.buildingDict->size(), 2u);
    // The anchor cell and the table hold one record.
    EXPECT_EQ(C(10, 10).building(), m.buildingDict->at(CommonUtil::GetIndex(10, 10)).get());
    EXPECT_TRUE(C(11, 10).isBuilding);
    ASSERT_TRUE(m.dockDict);
    EXPECT_TRUE(C(31, 30).isDock);
    const auto& deco = m.GetDecorateList();
    ASSERT_TRUE(deco && deco->size() == 1);
    EXPECT_FLOAT_EQ((*deco)[0].posX, 1.23f);
    EXPECT_FLOAT_EQ((*deco)[0].posY, -0.01f);
    auto camp = MapEditYiJunModel::Instance().GetOneYiJunData(CommonUtil::GetIndex(40, 40));
    ASSERT_TRUE(camp);
    EXPECT_EQ(camp->GetPatrolCount(), 1);
    EXPECT_EQ((*camp->patrolList)[0]->GetPointCount(), 2);
    ASSERT_TRUE(m.areaDict);
    EXPECT_EQ(m.areaDict->at(1)->name, "s1");
    EXPECT_EQ(m.mapName, "m");
}

TEST_F(MapFiles, ClientAndServerExportsMatchTheLayouts) {
    BuildFixture(true);
    EXPECT_FALSE(view.ExportClientFile("m"));  // the decoration lies outside any whole 100-cell block
    EXPECT_NE(view.lastError.find("id=3"), std::string::npos);
    EXPECT_FALSE(fs::exists(root / "Res/MapConfig/map/m"));
    M().ClearDecorateList();
    ASSERT_TRUE(view.ExportClientFile("m")) << view.lastError;
    ASSERT_TRUE(view.ExportServiceData("m")) << view.lastError;
    fs::path gold = Golden();
    ExpectSameFiles(gold / "client", root / "Res/MapConfig/map/m");
    ExpectSameFiles(gold / "server", root / "MapEditor/MapsConfig/server/m");
    fs::path out = root / "Res/MapConfig/map/m";
    EXPECT_EQ(Slurp(out / "m_building.bytes"),
              "{\"buildings\":[{\"configId\":12,\"resName\":\"b1\",\"index\":510,\"type\":1},"
              "{\"configId\":5,\"resName\":\"d1\",\"index\":1530,\"type\":2}]}");
    EXPECT_EQ(Slurp(out / "m_decoratetotal.bytes"), std::string(4, '\0'));
    EXPECT_EQ(Slurp(out / "m_river.bytes"), Slurp(root / "MapEditor/MapsConfig/client/m/m_river.bytes"));
    EXPECT_TRUE(fs::exists(root / "Res/rawtexture/maps/m_land.png"));
}

// Every file under the folder, by name.
std::map<std::string, std::string> Files(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out[fs::relative(e.path(), dir).string()] = Slurp(e.path());
    return out;
}

// Same names, same bytes; a difference names the file without printing its bytes.
void ExpectSameTree(const std::map<std::string, std::string>& a,
                    const std::map<std::string, std::string>& b) {
    EXPECT_EQ(a.size(), b.size());
    for (const auto& [name, bytes] : a) {
        auto it = b.find(name);
        EXPECT_TRUE(it != b.end() && it->second == bytes) << name;
    }
}

// The export walks all cells once, filling every file as it goes; the step operations each walk their own
// file's cells in that file's order. Both must give the same bytes.
TEST_F(MapFiles, OneWalkExportsEqualTheStepByStepFiles) {
    auto compare = [&](const std::string& m) {
        ASSERT_TRUE(view.ExportClientFile(m)) << view.lastError;
        ASSERT_TRUE(view.ExportServiceData(m)) << view.lastError;
        auto once = Files(root);
        ASSERT_TRUE(view.ExportClientMapBaseSubFile(m));
        ASSERT_TRUE(view.ExportServerBaseData(m));
        std::size_t chunks = 0;
        for (const auto& w : view.written) chunks += w.path.find("/Res/MapConfig/map/") != std::string::npos;
        EXPECT_EQ(chunks, std::size_t(M().maxWidth() / 50 + 2) * (M().maxHeight() / 50 + 2) + 1);
        ExpectSameTree(Files(root), once);
    };
    // The sample map, as written by its script.
    const char* src = std::getenv("ZENTHO_SOURCE_DIR");
    fs::copy(fs::path(src ? src : ".") / "package/mapeditor", root,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    ASSERT_TRUE(view.LoadMap("sample")) << view.lastError;
    M().ClearDecorateList();  // their blocks depend on the projection, which this test does not set
    MapEditorArtObjModel::Instance().isHillChangeDirty = false;  // the walk that also checks the bytes
    compare("sample");

    // A random map, wider than high, with every kind of cell, margins included.
    view.widthStr = "150";
    view.heightStr = "100";
    ASSERT_TRUE(view.CreateMapFun());
    std::mt19937 rng(25);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int y = M().mapMinY; y < M().mapMaxY; ++y)
        for (int x = M().mapMinX; x < M().mapMaxX; ++x) {
            GridEditorInfo& g = C(x, y);
            g.bigAreaIndex = pick(256);
            g.smallAreaIndex = pick(256);
            g.landType = pick(4);
            g.isHill = pick(6) == 0;
            if (g.isHill)
                g.StoreHillResName(
                    std::string(static_cast<std::size_t>(pick(12)), static_cast<char>('a' + pick(26))));
            g.isRiver = pick(5) == 0;
            g.isRes = pick(3) == 0;
            g.resType = pick(4) == 0 ? 201 : pick(256);
            g.isRoad = pick(4) == 0;
            if (pick(2) == 0) g.StoreRoadData(RoadResData{pick(2) ? 1 : -1, pick(2) ? 1 : -1, pick(256), 0});
            g.isDrawRiver = pick(4) == 0;
            g.StoreRiverTypes({pick(16), pick(16), pick(16), pick(16)});
            g.isDrawLandMask = pick(4) == 0;
            g.landMaskId = pick(3);
            g.StoreLandMaskTypes({pick(16), pick(16), pick(16), pick(16)});
        }
    compare("rand");

    // A value too wide for its byte: the walks name the cell the separate check names, and write nothing.
    C(120, 70).landType = 256;
    C(-2, 30).bigAreaIndex = -1;
    std::string named = *M().CheckByteFields();
    EXPECT_NE(named.find("(-2,30)"), std::string::npos);
    auto before = Files(root);
    EXPECT_FALSE(view.ExportClientFile("rand"));
    EXPECT_EQ(view.lastError, named);
    EXPECT_FALSE(view.ExportServiceData("rand"));
    EXPECT_EQ(view.lastError, named);
    MapEditorArtObjModel::Instance().isHillChangeDirty = true;  // the check then runs before the refit
    EXPECT_FALSE(view.SaveClientFile("rand"));
    EXPECT_EQ(view.lastError, named);
    MapEditorArtObjModel::Instance().isHillChangeDirty = false;
    ExpectSameTree(Files(root), before);
}

TEST_F(MapFiles, EmptyTablesAndTheChunkIndexExamples) {
    view.widthStr = view.heightStr = "50";
    ASSERT_TRUE(view.CreateMapFun());
    ASSERT_TRUE(view.ExportClientFile("e"));
    fs::path out = root / "Res/MapConfig/map/e";
    EXPECT_EQ(Slurp(out / "e_building.bytes"), "{\"buildings\":null}");
    fs::path set = root / "MapEditor/MapsConfig/client/e";
    EXPECT_EQ(Slurp(set / "e_landEdge.bytes"), std::string(4, '\0'));
    for (const char* absent :
         {"e_river.bytes", "e_road.bytes", "e_area.txt", "e_decorate.bytes", "e_yijun.txt"})
        EXPECT_FALSE(fs::exists(set / absent)) << absent;
    // The chunk numbers of a 1000 x 1000 map.
    MapEditorModel::CleanModel();
    M().SetMaxWidth(1000);
    M().SetMaxHeight(1000);
    struct Case {
        int cx, cy, index;
    } cases[] = {{0, 0, 0},   {1, 0, 1},         {0, 1, 1000},     {20, 20, 20020},
                 {20, 0, 20}, {-1, -1, 1020099}, {-1, 0, 1021107}, {0, -1, 1020100}};
    for (const auto& c : cases) EXPECT_EQ(CommonUtil::GetIndex(c.cx, c.cy), c.index) << c.cx << "," << c.cy;
}

TEST_F(MapFiles, DecorationBlocksAndTotal) {
    view.widthStr = view.heightStr = "200";
    ASSERT_TRUE(view.CreateMapFun());
    // Two decorations in group (1, 2) of block (0, 0), one in group (12, 3) of block (1, 0).
    auto at = [](int x, int y) { return CommonUtil::GetTranslatePosByXY(x, y); };
    Engine::Vec3 a = at(15, 25), b = at(125, 35);
    M().SetDecorateList({LandDecorateItemData{1, a.x, a.y, 10.0f, 1.5f, -1.0f},
                         LandDecorateItemData{2, a.x, a.y, 0.0f, 1.0f, 1.0f},
                         LandDecorateItemData{3, b.x, b.y, 0.0f, 1.0f, 1.0f}});
    ASSERT_EQ(CommonUtil::GetPointByPos({a.x, a.y}), GridPoint(15, 25));
    ASSERT_TRUE(view.ExportClientFile("d")) << view.lastError;
    fs::path out = root / "Res/MapConfig/map/d";
    std::string g12 = std::to_string(CommonUtil::GetIndex(1, 2)),
                g123 = std::to_string(CommonUtil::GetIndex(12, 3));
    std::string script =
        "import struct,math,sys\n"
        "f=lambda v: struct.unpack('<f',struct.pack('<f',v))[0]\n"
        "h=lambda v: int(math.floor(f(f(v)*f(100.0))))\n"
        "ax,ay,bx,by=[float(v) for v in sys.argv[1:5]]\n"
        "d=lambda i,x,y,an,sc,mi: struct.pack('<5iB',i,h(x),h(y),h(an),h(sc),mi)\n"
        "b0=struct.pack('<iii',1," +
        g12 +
        ",2)+d(1,ax,ay,10.0,1.5,2)+d(2,ax,ay,0.0,1.0,1)\n"
        "b1=struct.pack('<iii',1," +
        g123 +
        ",1)+d(3,bx,by,0.0,1.0,1)\n"
        "t=struct.pack('<9i',2,0,1," +
        g12 + ",1,1," + g123 +
        ",0,0)[:28]\n"
        "o=sys.argv[5]\n"
        "open(o+'/b0','wb').write(b0);open(o+'/b1','wb').write(b1);open(o+'/t','wb').write(t)\n";
    fs::path py = root / "deco.py";
    std::ofstream(py) << script;
    char args[256];
    std::snprintf(args, sizeof args, " %.9g %.9g %.9g %.9g '%s'", a.x, a.y, b.x, b.y, root.c_str());
    ASSERT_EQ(std::system(("python3 '" + py.string() + "'" + args).c_str()), 0);
    EXPECT_EQ(Slurp(out / "d_decorate_0.bytes"), Slurp(root / "b0"));
    EXPECT_EQ(Slurp(out / "d_decorate_1.bytes"), Slurp(root / "b1"));
    EXPECT_EQ(Slurp(out / "d_decorate_200.bytes"), std::string(4, '\0'));
    EXPECT_EQ(Slurp(out / "d_decoratetotal.bytes"), Slurp(root / "t"));
}

TEST_F(MapFiles, AFailedSaveLeavesTheWholeSetAsItWas) {
    BuildFixture(true);
    ASSERT_TRUE(view.SaveClientFile("m")) << view.lastError;
    const fs::path set = root / "MapEditor/MapsConfig/client/m";
    auto snapshot = [&] {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(set))
            files[e.path().filename().string()] = Slurp(e.path());
        return files;
    };
    const auto before = snapshot();
    // The first file written is the cell file; a limit just over its size fails a later, larger file.
    const std::size_t first = before.at("m.bytes").size();
    std::size_t largest = 0;
    for (const auto& [name, bytes] : before) largest = std::max(largest, bytes.size());
    std::vector<rlim_t> limits = {0, 5, first / 2};
    if (largest > first) limits.push_back(first);
    for (rlim_t limit : limits) {
        SCOPED_TRACE("files may grow to " + std::to_string(limit) + " bytes");
        const pid_t pid = ::fork();
        if (pid == 0) {
            // A write past the limit fails as on a full disk; the map differs from the saved one.
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit r{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &r);
            C(0, 0).landType = 4;
            M().SetDecorateList({});
            ::_exit(view.SaveClientFile("m") ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1) << "the failed save reported success";
        EXPECT_TRUE(snapshot() == before) << "the saved set changed";
    }
    ASSERT_TRUE(view.LoadMap("m")) << view.lastError;
}

// The client export (with the save set it writes first) and the server export are each one set of files:
// refused or failing part-way, they leave every file as it was.
TEST_F(MapFiles, AnExportFailingPartWayLeavesEveryFileAsItWas) {
    struct Case {
        const char* what;
        std::function<void()> build;
        std::function<bool()> run;
        std::function<void()> change;  // the map then differs from the written one
        rlim_t limit;
        const char* named;
    } cases[] = {
        // 3,000 decorations in one block: the save set's own list (60,004 bytes) fits under the limit, the
        // export's block file (63,012 bytes) does not.
        {"client export, a file too big",
         [&] {
             view.widthStr = view.heightStr = "100";
             ASSERT_TRUE(view.CreateMapFun());
             Engine::Vec3 a = CommonUtil::GetTranslatePosByXY(15, 25);
             M().SetDecorateList(std::vector<LandDecorateItemData>(3000, {1, a.x, a.y, 0.0f, 1.0f, 1.0f}));
         },
         [&] { return view.ExportClientFile("x"); }, [&] { C(0, 0).bigAreaIndex = 3; }, 61000, ""},
        // No spare born points can be made: refused after the base, building and born-point files.
        {"server export, refused late", [&] { BuildFixture(false); },
         [&] { return view.ExportServiceData("x"); },
         [&] {
             C(1, 0).resType = 6;
             auto& spare = MapEditorSecBornpointModel::Instance();
             spare.bornPointDict.reset();
             spare.bornPointSpaceX = 0;
             ShowCreateSecBornPointView::Instance().bornPointSpaceXStr = "0";
         },
         RLIM_INFINITY, "Server_BornPointEx.bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.build();
        ASSERT_TRUE(c.run()) << view.lastError;
        const auto before = Files(root);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit r{c.limit, c.limit};
            ::setrlimit(RLIMIT_FSIZE, &r);
            c.change();
            bool ok = c.run();
            ::_exit(ok ? 0 : view.lastError.find(c.named) == std::string::npos ? 2 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1) << "0: reported success, 2: the refusal does not name the file";
        ExpectSameTree(Files(root), before);
    }
}

// Every rename of an export (save set, client and server files, their journals and manifests) cut in turn,
// by a kill or by a failing rename: the next open finds the old sets or the new ones, each whole, with no
// temporary left; the game's reader (which finishes nothing) finds a whole client export or refuses it.
namespace cut {
enum class How { Kill, Fail };
int stopAt = 0, calls = 0;
How how = How::Kill;
int Rename(int fromDir, const char* from, int toDir, const char* to) {
    if (++calls == stopAt) {
        if (how == How::Kill) ::raise(SIGKILL);
        errno = EIO;
        return -1;
    }
    return ::renameat(fromDir, from, toDir, to);
}
}  // namespace cut

TEST_F(MapFiles, AnExportCutAtAnyRenameLeavesTheOldSetsTheNewOnesOrARefusal) {
    view.widthStr = view.heightStr = "50";
    ASSERT_TRUE(view.CreateMapFun());
    C(3, 3).isDrawRiver = true;
    ASSERT_TRUE(view.ExportAll("e")) << view.lastError;
    const auto before = Files(root);
    const fs::path saved = root.string() + "_old";
    fs::remove_all(saved);
    fs::copy(root, saved, fs::copy_options::recursive);
    // The old sets back on disk and open, as each child starts from them.
    auto putBack = [&] {
        fs::remove_all(root);
        fs::copy(saved, root, fs::copy_options::recursive);
        ASSERT_TRUE(view.LoadMap("e")) << view.lastError;
    };
    // The new sets differ in cells of the save set and both exports (the tables of this map hold no state,
    // so a cell naming one would be refused by the load).
    auto change = [&] {
        C(7, 40).isRes = true;
        C(7, 40).resType = 5;
    };
    // A child exporting with the rename `stopAt` cut: 0 when it reported success, 1 when it reported that
    // nothing was written, 3 when it reported the set written but not all in place.
    auto run = [&](int stopAt, cut::How how) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            change();
            cut::stopAt = stopAt;
            cut::how = how;
            Engine::SafeFile::SetRenameForTest(&cut::Rename);
            const bool ok = view.ExportAll("e");
            Engine::SafeFile::SetRenameForTest(nullptr);
            if (stopAt == 0) ::_exit(cut::calls);
            ::_exit(ok ? 0 : view.lastError.find("未全部就位") != std::string::npos ? 3 : 1);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        return status;
    };
    putBack();
    const int whole = run(0, cut::How::Kill);
    ASSERT_TRUE(WIFEXITED(whole));
    const int renames = WEXITSTATUS(whole);
    ASSERT_GT(renames, 20);
    const auto after = Files(root);
    ASSERT_FALSE(after == before);
    const std::string exportManifest = MapFilesCtrl::GetClientExportManifest("e");
    int oldSets = 0, newSets = 0, refused = 0, mixed = 0, gameRefused = 0;
    for (cut::How how : {cut::How::Kill, cut::How::Fail})
        for (int k = 1; k <= renames; ++k) {
            SCOPED_TRACE((how == cut::How::Kill ? "killed at rename " : "failed rename ") +
                         std::to_string(k));
            putBack();
            const int status = run(k, how);
            if (how == cut::How::Kill) {
                ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
            } else {
                ASSERT_TRUE(WIFEXITED(status));
                // Success is true only when every file is in place (a spare journal's rename may fail);
                // "nothing written" only while every file is the old one.
                if (WEXITSTATUS(status) == 0) {
                    EXPECT_TRUE(Files(root) == after) << "a cut export read as success";
                }
                if (WEXITSTATUS(status) == 1) {
                    auto now = Files(root);
                    std::erase_if(now,
                                  [](const auto& f) { return f.first.find(".tmp.") != std::string::npos; });
                    EXPECT_TRUE(now == before) << "a failure that wrote files read as nothing written";
                }
            }
            // The game's reader finishes nothing: the client export it reads is whole, or refused by name.
            const auto game = Tools::FileSet::Check(exportManifest, "e", false);
            if (game) {
                ++gameRefused;
                EXPECT_NE(game->find("set e "), std::string::npos) << *game;
            }
            // The next open of the map finishes a commit that passed its commit point.
            if (!view.LoadMap("e")) {
                ++refused;
                EXPECT_NE(view.lastError.find(" e"), std::string::npos) << view.lastError;
                continue;
            }
            const auto now = Files(root);
            if (now == before)
                ++oldSets;
            else if (now == after)
                ++newSets;
            else {
                ++mixed;
                std::string diff;
                for (const auto& [name, bytes] : now)
                    if (!after.contains(name) || after.at(name) != bytes) diff += " " + name;
                for (const auto& [name, bytes] : after)
                    if (!now.contains(name)) diff += " -" + name;
                ADD_FAILURE() << "neither the old sets nor the new ones; from the new:" << diff;
            }
        }
    fs::remove_all(saved);
    std::printf(
        "export cut at each of %d renames, killed and failing: %d old, %d new, %d refused, %d mixed; "
        "the game's reader refused %d unfinished\n",
        renames, oldSets, newSets, refused, mixed, gameRefused);
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(refused, 0);
    EXPECT_GT(oldSets, 0);
    EXPECT_GT(newSets, 0);
}

// A born-point spacing below 1 (0 makes no points, a negative one a grid the server does not expect)
// fails the server export naming the file, with the points made already or not.
TEST_F(MapFiles, BornPointSpacingBelowOneFailsTheServerExport) {
    struct Case {
        bool spare;
        std::int32_t x, y;
        const char* named;
    } cases[] = {{false, 0, 7, "Server_BornPoint.bytes"},
                 {false, -5, 7, "Server_BornPoint.bytes"},
                 {false, 7, -1, "Server_BornPoint.bytes"},
                 {true, 0, 7, "Server_BornPointEx.bytes"},
                 {true, -5, -5, "Server_BornPointEx.bytes"}};
    for (const auto& c : cases) {
        BuildFixture(false);
        BornPointGenerator& gen =
            c.spare ? static_cast<BornPointGenerator&>(MapEditorSecBornpointModel::Instance())
                    : MapEditorBornpointModel::Instance();
        gen.bornPointSpaceX = c.x;
        gen.bornPointSpaceY = c.y;
        SCOPED_TRACE(std::string(c.named) + " " + std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_FALSE(view.ExportServiceData("sp"));
        EXPECT_NE(view.lastError.find(c.named), std::string::npos) << view.lastError;
        EXPECT_NE(view.lastError.find("间距"), std::string::npos) << view.lastError;
        EXPECT_FALSE(fs::exists(root / "MapEditor/MapsConfig/server/sp/Server.bytes"));
    }
}

// A cell value no table holds (a state or county the area file lacks, a land type past 3) fails the save
// set's load naming the cell file and the value, and fails both exports naming the cell; nothing is
// exported.
TEST_F(MapFiles, CellValuesNoTableHoldsFailTheLoadAndTheExports) {
    struct Case {
        const char* what;
        std::function<void()> damage;
        const char* named;
    } cases[] = {
        {"state", [&] { C(0, 0).bigAreaIndex = 250; }, "区域250"},
        {"county", [&] { C(0, 0).smallAreaIndex = 200; }, "小区域200"},
        {"land type in the margin", [&] { C(-1, -1).landType = 9; }, "地表类型9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BuildFixture(false);
        auto county = std::make_shared<SmallAreaData>();
        county->bigAreaId = 1;
        county->id = 2;
        M().areaDict->at(1)->AddSmallArea(county);
        ASSERT_TRUE(view.SaveClientFile("d")) << view.lastError;
        ASSERT_TRUE(view.LoadMap("d")) << view.lastError;
        c.damage();
        ASSERT_TRUE(view.SaveClientFile("d")) << view.lastError;
        EXPECT_FALSE(view.LoadMap("d"));
        EXPECT_NE(view.lastError.find("d.bytes"), std::string::npos) << view.lastError;
        EXPECT_NE(view.lastError.find(c.named), std::string::npos) << view.lastError;
        EXPECT_FALSE(M().HasGridDict() && M().GridCount() > 0);
        // The same model in hand: the exports refuse it.
        BuildFixture(false);
        M().areaDict->at(1)->AddSmallArea(county);
        c.damage();
        EXPECT_FALSE(view.ExportClientFile("d"));
        EXPECT_NE(view.lastError.find(c.named), std::string::npos) << view.lastError;
        EXPECT_FALSE(view.ExportServiceData("d"));
        EXPECT_NE(view.lastError.find(c.named), std::string::npos) << view.lastError;
        EXPECT_FALSE(fs::exists(root / "Res/MapConfig/map/d/d_0.bytes"));
        EXPECT_FALSE(fs::exists(root / "MapEditor/MapsConfig/server/d/Server.bytes"));
        fs::remove_all(root / "MapEditor/MapsConfig/client/d");
    }
}

// The restore over a save set asks the set's county table too: an export chunk naming a county the set
// lacks fails it, naming the chunk file, and the open map stays.
TEST_F(MapFiles, RestoreRefusesAChunkCountyTheSetLacks) {
    BuildFixture(false);
    auto add = [&](int id) {
        auto county = std::make_shared<SmallAreaData>();
        county->bigAreaId = 1;
        county->id = id;
        M().areaDict->at(1)->AddSmallArea(county);
        return county;
    };
    add(2);
    auto gone = add(77);
    C(0, 0).smallAreaIndex = 77;
    ASSERT_TRUE(view.ExportClientFile("r")) << view.lastError;
    M().areaDict->at(1)->RemoveSmallArea(gone);
    C(0, 0).smallAreaIndex = 2;
    ASSERT_TRUE(view.SaveClientFile("r")) << view.lastError;
    EXPECT_FALSE(view.RebuildData("r"));
    EXPECT_NE(view.lastError.find("小区域77"), std::string::npos) << view.lastError;
    EXPECT_NE(view.lastError.find("r_"), std::string::npos) << view.lastError;
    EXPECT_EQ(C(0, 0).smallAreaIndex, 2);
}

// Decorations are kept in hundredths: a load and save gives every value back, and a restore over the map's
// own export writes the save set it was exported from, byte for byte.
TEST_F(MapFiles, LoadSaveAndARestoreOverItsOwnExportMoveNothing) {
    MapFilesCtrl::StartWithoutScene();       // the editor's projection
    view.widthStr = view.heightStr = "400";  // far enough out that hundredths read as floats fall short
    ASSERT_TRUE(view.CreateMapFun());
    // Values n / 100 whose single-precision product with 100 lies below n (a plain ⌊v·100⌋ gives n - 1),
    // near a cell of the map under whatever projection is set.
    const Engine::Vec3 at = CommonUtil::GetTranslatePosByXY(330, 200);
    std::string file(4, '\0');
    auto put = [&](std::int32_t v) { file.append(reinterpret_cast<const char*>(&v), 4); };
    std::int32_t count = 0;
    for (int n = static_cast<int>(at.x * 100); count < 6 && n < static_cast<int>(at.x * 100) + 100000; ++n) {
        const float v = static_cast<float>(n) / 100.0f;
        volatile float product = v * 100.0f;
        if (std::floor(product) == static_cast<float>(n) ||
            !MapFilesCtrl::IsDecorationCell(M(), CommonUtil::GetPointByPos({v, at.y}, false)))
            continue;
        for (std::int32_t field : {1, n, static_cast<std::int32_t>(std::floor(at.y * 100)), n, 150})
            put(field);
        ++count;
    }
    ASSERT_EQ(count, 6) << at.x;
    std::memcpy(file.data(), &count, 4);
    ASSERT_TRUE(view.SaveClientFile("h")) << view.lastError;
    const fs::path set = root / "MapEditor/MapsConfig/client/h";
    Write("MapEditor/MapsConfig/client/h/h_decorate.bytes", file);
    const std::string first = file;
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(view.LoadMap("h")) << view.lastError;
        ASSERT_TRUE(view.SaveClientFile("h")) << view.lastError;
        EXPECT_EQ(Slurp(set / "h_decorate.bytes"), first) << "round " << round;
    }
    ASSERT_TRUE(view.ExportClientFile("h")) << view.lastError;
    const auto saved = Files(set);
    ASSERT_TRUE(view.RebuildData("h")) << view.lastError;
    const auto restored = Files(set);
    // (The building file of a map without docks comes back with an empty dock list for the saved null, and
    // the set's manifest names that file's digest.)
    for (const auto& [name, bytes] : saved) {
        if (name == "h_building.txt" || name == "h.set") continue;
        EXPECT_TRUE(restored.contains(name) && restored.at(name) == bytes) << name;
    }
    EXPECT_EQ(restored.size(), saved.size());
}

TEST_F(MapFiles, StaleFilesGoAfterAShrink) {
    view.widthStr = view.heightStr = "100";
    ASSERT_TRUE(view.CreateMapFun());
    C(3, 3).isDrawRiver = true;
    M().SetDecorateList({LandDecorateItemData{1, 0, 0, 0, 1, 1}});
    ASSERT_TRUE(view.ExportClientFile("s"));
    ASSERT_TRUE(view.ExportServiceData("s"));
    fs::path out = root / "Res/MapConfig/map/s";
    ASSERT_TRUE(fs::exists(out / "s_decorate_0.bytes"));
    std::size_t before = std::distance(fs::directory_iterator(out), {});
    Write("Res/MapConfig/map/s/notes.txt", "kept");
    view.widthStr = view.heightStr = "50";
    ASSERT_TRUE(view.CreateMapFun());
    ASSERT_TRUE(view.ExportClientFile("s"));
    EXPECT_FALSE(view.removed.empty());
    ASSERT_TRUE(view.ExportServiceData("s"));
    EXPECT_FALSE(fs::exists(out / "s_decorate_0.bytes"));
    EXPECT_FALSE(fs::exists(out / "s_river.bytes"));
    EXPECT_FALSE(fs::exists(root / "MapEditor/MapsConfig/client/s/s_river.bytes"));
    EXPECT_FALSE(fs::exists(root / "MapEditor/MapsConfig/client/s/s_decorate.bytes"));
    EXPECT_TRUE(fs::exists(out / "notes.txt"));  // not a name of the set
    std::size_t after = std::distance(fs::directory_iterator(out), {});
    EXPECT_EQ(after,
              1u + 1u + 9u + 3u + 1u);  // notes, header, 9 chunks, building, land edge, total, manifest
    EXPECT_LT(after, before + 1);
}

TEST_F(MapFiles, RefusedNamesAndSizes) {
    for (const char* name : {"", "a/b", "..", "a.b", "a\\b", "x\x01"}) {
        EXPECT_FALSE(view.SaveClientFile(name)) << name;
        EXPECT_FALSE(view.LoadMap(name)) << name;
        EXPECT_FALSE(view.DelMapFiles(name)) << name;
        EXPECT_FALSE(view.ExportServiceData(name)) << name;
    }
    struct Case {
        const char* w;
        const char* h;
        bool ok;
    } cases[] = {{"50", "100", true}, {"0", "50", false},        {"-50", "50", false},
                 {"75", "50", false}, {"30000", "50000", false}, {"50", "x", true}};
    for (const auto& c : cases) {
        view.widthStr = "50";
        view.heightStr = "50";
        ASSERT_TRUE(view.CreateMapFun());
        view.widthStr = c.w;
        view.heightStr = c.h;
        EXPECT_EQ(view.CreateMapFun(), c.ok) << c.w << "x" << c.h;
    }
    // A value too wide for its byte refuses the save, naming the field.
    view.widthStr = view.heightStr = "50";
    ASSERT_TRUE(view.CreateMapFun());
    C(2, 2).isRes = true;
    C(2, 2).resType = 300;
    EXPECT_FALSE(view.SaveClientFile("w"));
    EXPECT_NE(view.lastError.find("resType"), std::string::npos);
    EXPECT_FALSE(fs::exists(root / "MapEditor/MapsConfig/client/w"));
    EXPECT_FALSE(view.ExportServiceData("w"));
    // Deleting touches only the four folders of the checked name.
    C(2, 2).isRes = false;
    ASSERT_TRUE(view.ExportClientFile("w"));
    Write("MapEditor/MapsConfig/client/other/other.bytes", "x");
    ASSERT_TRUE(view.DelMapFiles("w"));
    EXPECT_FALSE(fs::exists(root / "MapEditor/MapsConfig/client/w"));
    EXPECT_FALSE(fs::exists(root / "Res/MapConfig/map/w"));
    EXPECT_FALSE(fs::exists(root / "Res/rawtexture/maps/w_land.png"));
    EXPECT_TRUE(fs::exists(root / "MapEditor/MapsConfig/client/other/other.bytes"));
}

// Deleting a map never reaches through a link planted below the data root: a folder link on the way is
// refused, one at the name or inside a deleted folder goes as a link.
TEST_F(MapFiles, DeletingAMapFollowsNoLink) {
    struct Case {
        const char* what;
        const char* link;  // below the root, to `to` below outside
        const char* to;
        const char* gone;  // below the root, removed (empty: refused)
    };
    const Case cases[] = {
        {"folder link at depth 1", "MapEditor", "", ""},
        {"folder link at depth 2", "Res/MapConfig", "", ""},
        {"folder link at the name", "MapEditor/MapsConfig/client/w", "w", "MapEditor/MapsConfig/client/w"},
        {"links inside the folder", "Res/MapConfig/map/w/in", "", "Res/MapConfig/map/w"},
    };
    const fs::path outside = root.parent_path() / (root.filename().string() + "_outside");
    auto snapshot = [&] {
        std::vector<std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(outside)) all.push_back(e.path().string());
        std::sort(all.begin(), all.end());
        return all;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root);
        fs::remove_all(outside);
        for (const char* f : {"MapsConfig/client/w/w.bytes", "MapsConfig/server/w/w.bytes", "map/w/w.bytes",
                              "w/w.bytes", "f.bytes"}) {
            fs::create_directories((outside / f).parent_path());
            std::ofstream(outside / f) << "x";
        }
        const auto before = snapshot();
        if (std::string(c.what) == "links inside the folder") {
            Write("Res/MapConfig/map/w/f.bytes", "inside");
            fs::create_symlink(outside / "f.bytes", root / "Res/MapConfig/map/w/file");
        }
        fs::create_directories((root / c.link).parent_path());
        fs::create_directory_symlink(outside / c.to, root / c.link);
        view.DelMapFiles("w");
        EXPECT_EQ(snapshot(), before);
        std::error_code ec;
        if (*c.gone) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(root / c.gone, ec)));
        } else {
            EXPECT_TRUE(fs::is_symlink(root / c.link));
        }
    }
    fs::remove_all(outside);
}

TEST_F(MapFiles, ShortOrCorruptFilesFailTheLoadNamingThem) {
    BuildFixture(false);
    ASSERT_TRUE(view.SaveClientFile("t"));
    fs::path set = root / "MapEditor/MapsConfig/client/t";
    std::string cells = Slurp(set / "t.bytes");
    auto png = [](int w, int h) {
        auto bytes = Engine::Texture::Create(w, h)->EncodeToPNG();
        return std::string(bytes.begin(), bytes.end());
    };
    struct Case {
        const char* file;
        std::string content;
        const char* named = "";
    } cases[] = {
        {"t.bytes", cells.substr(0, cells.size() - 3)},
        {"t.bytes", cells.substr(0, 7)},
        {"t.bytes", std::string("\xff\xff\xff\x7f\xff\xff\xff\x7f\x01", 9)},
        {"t_river.bytes", std::string("\x05\x00\x00\x00\x01", 5)},
        {"t_building.txt", "{\"buildingDict\":{1:"},
        {"t_decorate.bytes", std::string("\x02\x00\x00\x00", 4)},
        // A land picture of another size would rewrite every land type at the next save.
        {"t_land.png", png(50, 50), "50x50,应为58x58"},
        {"t_land.png", png(58, 57), "58x57,应为58x58"},
        // An entry whose index names no cell of the map.
        {"t_river.bytes", std::string("\x01\x00\x00\x00\x3f\x42\x0f\x00\x01\x02\x03\x04", 12), "999999"},
        {"t_road.bytes", std::string("\x01\x00\x00\x00\x3f\x42\x0f\x00\x07\x00\x00", 11), "999999"},
        {"t_landEdge.bytes", std::string("\x01\x00\x00\x00\x3f\x42\x0f\x00\x02\x01\x02\x03\x04", 13),
         "999999"}};
    for (const auto& c : cases) {
        BuildFixture(false);
        ASSERT_TRUE(view.SaveClientFile("t"));
        Write("MapEditor/MapsConfig/client/t/" + std::string(c.file), c.content);
        EXPECT_FALSE(view.LoadMap("t")) << c.file;
        EXPECT_NE(view.lastError.find(c.file), std::string::npos) << view.lastError;
        EXPECT_NE(view.lastError.find(c.named), std::string::npos) << view.lastError;
        EXPECT_FALSE(M().HasGridDict() && M().GridCount() > 0) << c.file;
        EXPECT_FALSE(M().buildingDict && !M().buildingDict->empty()) << c.file;
    }
}

// A placed building or dock whose template is missing is kept as read and written back by a save; an
// export that would ship the map without it fails naming it, and writes nothing.
TEST_F(MapFiles, MissingTemplateIsKeptWrittenBackAndRefusedByTheExports) {
    struct Case {
        const char* templ;
        const char* named;
    } cases[] = {{"Res/MapConfig/unit/building/b1.txt", "b1"}, {"Res/MapConfig/unit/dock/d1.txt", "d1"}};
    for (const auto& c : cases) {
        BuildFixture(false);
        ASSERT_TRUE(view.SaveClientFile("k"));
        const std::string templ = Slurp(root / c.templ);
        fs::remove(root / c.templ);
        ASSERT_TRUE(view.LoadMap("k")) << view.lastError;
        ASSERT_TRUE(M().buildingDict);
        EXPECT_EQ(M().buildingDict->size(), 2u);
        ASSERT_TRUE(view.SaveClientFile("k")) << view.lastError;
        EXPECT_NE(Slurp(root / "MapEditor/MapsConfig/client/k/k_building.txt")
                      .find("\"idName\":\"" + std::string(c.named) + "\""),
                  std::string::npos);
        EXPECT_FALSE(view.ExportClientFile("k")) << c.named;
        EXPECT_NE(view.lastError.find(c.named), std::string::npos) << view.lastError;
        EXPECT_NE(view.lastError.find("模板缺失"), std::string::npos) << view.lastError;
        EXPECT_FALSE(fs::exists(root / "Res/MapConfig/map/k")) << c.named;
        EXPECT_FALSE(view.ExportServiceData("k")) << c.named;
        EXPECT_NE(view.lastError.find(c.named), std::string::npos) << view.lastError;
        EXPECT_FALSE(fs::exists(root / "MapEditor/MapsConfig/server/k")) << c.named;
        fs::remove_all(root / "MapEditor/MapsConfig/client/k");
        Write(c.templ, templ);
    }
}

TEST_F(MapFiles, RestoreRebuildsTheModelFromTheClientExport) {
    BuildFixture(false);
    ASSERT_TRUE(view.ExportClientFile("r"));
    fs::remove_all(root / "MapEditor/MapsConfig/client/r");
    fs::remove(root / "Res/MapConfig/map/r/r_road.bytes");
    DropManifest("Res/MapConfig/map/r/r_road.bytes");  // an export made without its road file
    ASSERT_TRUE(view.RebuildData("r")) << view.lastError;
    EXPECT_EQ(view.lastRebuild.GetShowStr(), "恢复成功\n成功恢复:河流 笔刷边缘 建筑 \n没有找到:道路 ");
    EXPECT_EQ(M().GridCount(), 58 * 58);
    EXPECT_EQ(C(1, 0).resType, 5);
    EXPECT_FALSE(C(4, 0).isRoad);  // road kind 4 sets no flag; the road file was gone
    EXPECT_TRUE(C(3, 0).isDrawRiver);
    ASSERT_TRUE(M().buildingDict);
    EXPECT_EQ(M().buildingDict->size(), 1u);  // the "0" building was never exported
    EXPECT_TRUE(fs::exists(root / "MapEditor/MapsConfig/client/r/r.bytes"));
    // A template missing at restore time, with no live set to keep the dock from, is counted as not
    // restored.
    fs::remove_all(root / "MapEditor/MapsConfig/client/r");
    fs::remove(root / "Res/MapConfig/unit/dock/d1.txt");
    ASSERT_TRUE(view.RebuildData("r"));
    EXPECT_EQ(view.lastRebuild.notRestored, 1);
    EXPECT_NE(view.lastRebuild.GetShowStr().find("未恢复建筑:1"), std::string::npos);
    // Failures: no export, and a truncated chunk file.
    EXPECT_FALSE(view.RebuildData("none"));
    EXPECT_EQ(view.lastRebuild.GetShowStr(), "恢复失败:没有找到导出文件：none");
    std::string chunk = Slurp(root / "Res/MapConfig/map/r/r_0.bytes");
    Write("Res/MapConfig/map/r/r_0.bytes", chunk.substr(0, chunk.size() - 1));
    EXPECT_FALSE(view.RebuildData("r"));
    EXPECT_NE(view.lastError.find("r_0.bytes"), std::string::npos);
    EXPECT_EQ(M().GridCount(), 58 * 58);  // the open map stays
}

// Chunk files that share cells (hand-made, or left by an earlier export): the first file listed gives the
// shared cells, the other adds only its own.
TEST_F(MapFiles, OverlappingChunksTheFirstListedFileWins) {
    BuildFixture(false);
    ASSERT_TRUE(view.ExportClientFile("o"));
    fs::path dir = root / "Res/MapConfig/map/o";
    std::string chunk = Slurp(dir / "o_0.bytes");  // x 0..49, y 0..49; (0, 0) has county 2
    ASSERT_EQ(static_cast<int>(chunk[17]), 2);
    chunk[17] = 9;
    Write("Res/MapConfig/map/o/o_77777.bytes", chunk);
    auto files = *Tools::FileManager::GetAllFiles(dir.string(), "bytes");
    auto first = [&](const char* name) {
        return std::find_if(files.begin(), files.end(), [&](const std::string& f) {
            return f.size() >= std::strlen(name) &&
                   f.compare(f.size() - std::strlen(name), std::string::npos, name) == 0;
        });
    };
    int expected = first("/o_0.bytes") < first("/o_77777.bytes") ? 2 : 9;
    ASSERT_TRUE(view.RebuildData("o")) << view.lastError;
    EXPECT_EQ(M().GridCount(), 58 * 58);
    EXPECT_EQ(C(0, 0).smallAreaIndex, expected);
    EXPECT_EQ(C(1, 0).resType, 5);
}

// A chunk file is told by its stem, the name before the first dot: "o_0.old.bytes" is chunk 0, while
// "o_0x.bytes" and "o_.bytes" are no chunks (their bytes would break the restore if they were read).
TEST_F(MapFiles, RestoreTellsChunkFilesByTheirStem) {
    BuildFixture(false);
    ASSERT_TRUE(view.ExportClientFile("o"));
    fs::path dir = root / "Res/MapConfig/map/o";
    fs::rename(dir / "o_0.bytes", dir / "o_0.old.bytes");
    Write("Res/MapConfig/map/o/o_0x.bytes", "junk");
    Write("Res/MapConfig/map/o/o_.bytes", "junk");
    Write("Res/MapConfig/map/o/sub/q_1.bytes", "junk");
    ASSERT_TRUE(view.RebuildData("o")) << view.lastError;
    EXPECT_EQ(M().GridCount(), 58 * 58);
    EXPECT_EQ(C(1, 0).resType, 5);  // a cell of chunk 0
    // Without chunk 0 its cells are missing, and the restore fails naming the file that should hold them.
    fs::remove(dir / "o_0.old.bytes");
    EXPECT_FALSE(view.RebuildData("o"));
    EXPECT_NE(view.lastError.find("(0,0)"), std::string::npos) << view.lastError;
    EXPECT_NE(view.lastError.find("/o_0.bytes"), std::string::npos) << view.lastError;
}

// A restore over a live save set replaces what the export carries and keeps the rest of the set.
TEST_F(MapFiles, RestoreOverALiveSetKeepsWhatTheExportLeavesOut) {
    BuildFixture(false);
    ASSERT_TRUE(view.ExportClientFile("k")) << view.lastError;
    M().SetDecorateList({LandDecorateItemData{3, 1.25f, -0.5f, 0.5f, 1.0f, 1.0f}});
    ShowCreateBornPointView::Instance().canCreateBornPointAreaListStr = "7";
    ASSERT_TRUE(view.SaveClientFile("k")) << view.lastError;
    fs::path set = root / "MapEditor/MapsConfig/client/k";
    std::map<std::string, std::string> before;
    for (const auto& e : fs::directory_iterator(set)) before[e.path().filename().string()] = Slurp(e.path());
    for (const char* f : {"k_area.txt", "k_decorate.bytes", "k_yijun.txt", "k_save.txt", "k_building.txt"})
        ASSERT_TRUE(before.contains(f)) << f;
    ASSERT_NE(before["k_building.txt"].find("\"configId\":\"0\""), std::string::npos);
    ASSERT_TRUE(view.RebuildData("k")) << view.lastError;
    EXPECT_TRUE(view.removed.empty()) << view.removed.front();
    for (const auto& [name, bytes] : before) EXPECT_EQ(Slurp(set / name), bytes) << name;
    ASSERT_TRUE(M().buildingDict);
    EXPECT_EQ(M().buildingDict->size(), 2u);
    EXPECT_EQ(ShowCreateBornPointView::Instance().canCreateBornPointAreaListStr, "7");
    // Without a save set nothing is there to keep: the model holds only what the export carries.
    fs::remove_all(set);
    ASSERT_TRUE(view.RebuildData("k")) << view.lastError;
    EXPECT_EQ(M().buildingDict->size(), 1u);
    EXPECT_FALSE(fs::exists(set / "k_area.txt"));
}

// An export that lacks its river, road, land-edge or building file restores over a live set with the set's
// own part: nothing of the set is lost.
TEST_F(MapFiles, APartTheExportLacksIsKeptFromTheLiveSet) {
    struct Case {
        const char* file;
        const char* part;
        std::function<void()> check;
    } cases[] = {
        {"k_river.bytes", "河流", [&] { EXPECT_TRUE(C(3, 0).isDrawRiver); }},
        {"k_road.bytes", "道路",
         [&] {
             ASSERT_TRUE(C(4, 0).roadData());
             EXPECT_EQ(C(4, 0).roadData()->resID, 7);
         }},
        {"k_landEdge.bytes", "笔刷边缘", [&] { EXPECT_TRUE(C(5, 0).isDrawLandMask); }},
        {"k_building.bytes", "建筑",
         [&] {
             ASSERT_TRUE(M().buildingDict && M().dockDict);
             EXPECT_EQ(M().buildingDict->size(), 2u);
             EXPECT_EQ(M().dockDict->size(), 1u);
         }},
    };
    fs::path set = root / "MapEditor/MapsConfig/client/k";
    for (const auto& c : cases) {
        BuildFixture(false);
        ASSERT_TRUE(view.ExportClientFile("k")) << view.lastError;
        auto before = Files(set);
        fs::remove(root / "Res/MapConfig/map/k" / c.file);
        DropManifest("Res/MapConfig/map/k/" + std::string(c.file));  // an export made without the part
        ASSERT_TRUE(view.RebuildData("k")) << c.file << " " << view.lastError;
        EXPECT_NE(view.lastRebuild.GetShowStr().find(std::string("保留存档:") + c.part), std::string::npos)
            << view.lastRebuild.GetShowStr();
        c.check();
        EXPECT_TRUE(view.removed.empty()) << c.file;
        ExpectSameTree(Files(set), before);
    }
}

// Placed buildings keep their ids through a load and through a restore over the live set.
TEST_F(MapFiles, LoadAndRestoreKeepBuildingIds) {
    for (bool restore : {false, true}) {
        BuildFixture(false);
        auto bt = M().GetBuildingInfo("b1");
        M().AddBuilding(25, 25, {{25, 25}, {26, 25}}, bt, "13");
        auto first = M().buildingDict->at(CommonUtil::GetIndex(10, 10));
        M().RemoveOneMapBuilding(first);
        auto ids = [&] {
            std::map<std::int32_t, std::int32_t> out;  // anchor index -> id
            for (const auto& [k, b] : *M().buildingDict) out[k] = b->id;
            return out;
        };
        auto before = ids();
        ASSERT_EQ(before.size(), 2u);
        ASSERT_TRUE(view.ExportClientFile("i")) << view.lastError;
        ASSERT_TRUE(restore ? view.RebuildData("i") : view.LoadMap("i")) << view.lastError;
        ASSERT_TRUE(M().buildingDict);
        EXPECT_EQ(ids(), before) << (restore ? "restore" : "load");
        // A building placed next gets an id of its own.
        auto b = M().AddBuilding(30, 40, {{30, 40}}, bt, "14");
        for (const auto& [k, id] : before) EXPECT_NE(b->id, id);
    }
}

// A flipped byte in a chunk gives a value no table holds: the restore names the chunk file and the cell.
TEST_F(MapFiles, RestoreRefusesCellValuesNoTableHolds) {
    const std::string csv = "header\ncomment\ncolumns\n";
    Write("MapEditor/MapsConfig/common/resConfig.csv", csv + "4,4,a,1,0,a\n5,5,b,1,0,b\n9,9,c,1,0,c\n");
    Write("MapEditor/MapsConfig/common/resLib.csv", csv + "1,1,5,1\n");
    Write("MapEditor/MapsConfig/common/bornPointRes.csv", csv + "5,1,1\n");
    Write("Res/MapConfig/unit/hill/h1.txt",
          R"({"size":1,"landType":1,"width":1,"height":1,"center":{"x":0,"y":0},"name":"h1","unitType":3,)"
          R"("idName":"h1","selectPoints":[{"x":0,"y":0}],"selectPointsOnMap":[{"x":0,"y":0}]})");
    MapEditorResModel::Instance().ReadResConfigs("common");
    ASSERT_TRUE(MapEditorResModel::Instance().readConfigSuccess);
    MapEditorResModel::Instance().LoadAllHillInfo();
    ASSERT_TRUE(MapEditorResModel::Instance().GetHillInfo("h1"));
    BuildFixture(false);
    ASSERT_TRUE(view.ExportClientFile("v")) << view.lastError;
    ASSERT_TRUE(view.RebuildData("v")) << view.lastError;  // the export as written restores
    const fs::path chunk = root / "Res/MapConfig/map/v/v_0.bytes";
    const std::string good = Slurp(chunk);
    // Chunk 0 holds cells (0..49, 0..49) row by row after its 16-byte bounds: (0, 0) at 16 (state, county,
    // land, kind), (1, 0) a resource at 20 (its type at 24), (2, 0) the hill "h1" at 25 (name at 31).
    struct Case {
        std::size_t at;
        char value;
        std::vector<std::string> named;
    } cases[] = {
        {18, 9, {"(0,0)", "地表类型9"}}, {24, 77, {"(1,0)", "资源类型77"}},
        {31, 'x', {"(2,0)", "山脉x1"}},  {16, 7, {"(0,0)", "区域7"}},  // the save set has state 1 only
        {19, 9, {"(0,0)", "类型"}},                                    // no kind of cell
    };
    for (const auto& c : cases) {
        std::string bad = good;
        ASSERT_NE(bad[c.at], c.value);
        bad[c.at] = c.value;
        Write("Res/MapConfig/map/v/v_0.bytes", bad);
        EXPECT_FALSE(view.RebuildData("v")) << c.at;
        EXPECT_NE(view.lastError.find("v_0.bytes"), std::string::npos) << view.lastError;
        for (const auto& n : c.named) EXPECT_NE(view.lastError.find(n), std::string::npos) << view.lastError;
    }
    Write("Res/MapConfig/map/v/v_0.bytes", good);
    EXPECT_TRUE(view.RebuildData("v")) << view.lastError;
}

// A damaged export fails the restore naming the file, and the live save set stays as it was.
TEST_F(MapFiles, DamagedExportFailsAndLeavesTheSetUntouched) {
    BuildFixture(false);
    ASSERT_TRUE(view.ExportClientFile("d")) << view.lastError;
    fs::path set = root / "MapEditor/MapsConfig/client/d", out = root / "Res/MapConfig/map/d";
    fs::path land = root / "Res/rawtexture/maps/d_land.png";
    std::map<std::string, std::string> before;
    for (const auto& e : fs::directory_iterator(set)) before[e.path().filename().string()] = Slurp(e.path());
    std::string header = Slurp(out / "d.bytes"), pic = Slurp(land);
    std::string wider = header;
    wider[0] = 100;  // W 100 where the chunks cover 50
    // A few bytes claiming a map of 20,000 x 20,000 cells (some 19 GB of grid): refused before it is sized.
    std::string huge = header;
    for (std::size_t at : {0u, 4u}) {
        huge[at] = static_cast<char>(20000 & 0xff);
        huge[at + 1] = static_cast<char>(20000 >> 8);
    }
    struct Case {
        const char* what;
        std::function<void()> damage;
        std::vector<std::string> named;
        std::string name = "d";
    } cases[] = {
        {"mistyped name", [] {}, {"dd"}, "dd"},
        {"chunk 0 gone", [&] { fs::remove(out / "d_0.bytes"); }, {"/d_0.bytes", "(0,0)"}},
        {"header wider", [&] { Write("Res/MapConfig/map/d/d.bytes", wider); }, {"(54,-4)", "/d_"}},
        {"header of a huge map",
         [&] { Write("Res/MapConfig/map/d/d.bytes", huge); },
         {"20000x20000", "d.bytes"}},
        {"land 20x20",
         [&] {
             auto t = Engine::Texture::Create(20, 20);
             auto png = t->EncodeToPNG();
             Write("Res/rawtexture/maps/d_land.png", std::string(png.begin(), png.end()));
         },
         {"d_land.png", "20x20", "58x58"}},
    };
    for (const auto& c : cases) {
        std::string chunk0 = Slurp(out / "d_0.bytes");
        // The open map, edited since its export: a failed restore gives it back as it was.
        BuildFixture(false);
        C(12, 12).landType = 3;
        auto* land = MapEditorArtObjModel::Instance().landMapTex.get();
        c.damage();
        EXPECT_FALSE(view.RebuildData(c.name)) << c.what;
        for (const auto& n : c.named) EXPECT_NE(view.lastError.find(n), std::string::npos) << view.lastError;
        EXPECT_EQ(M().GridCount(), 58 * 58) << c.what;
        EXPECT_EQ(C(12, 12).landType, 3) << c.what;
        EXPECT_EQ(C(1, 0).resType, 5) << c.what;
        EXPECT_EQ(M().buildingDict ? M().buildingDict->size() : 0u, 2u) << c.what;
        EXPECT_TRUE(MapEditYiJunModel::Instance().GetOneYiJunData(CommonUtil::GetIndex(40, 40))) << c.what;
        EXPECT_EQ(MapEditorArtObjModel::Instance().landMapTex.get(), land) << c.what;
        EXPECT_TRUE(view.hasMapData) << c.what;
        ASSERT_TRUE(view.SaveClientFile("open")) << c.what << " " << view.lastError;
        for (const auto& [name, bytes] : before) EXPECT_EQ(Slurp(set / name), bytes) << c.what << " " << name;
        Write("Res/MapConfig/map/d/d_0.bytes", chunk0);
        Write("Res/MapConfig/map/d/d.bytes", header);
        Write("Res/rawtexture/maps/d_land.png", pic);
    }
    EXPECT_TRUE(view.RebuildData("d")) << view.lastError;
}

TEST_F(MapFiles, CellsTheModelLacksAreWrittenAsFreshOrEmptyRecords) {
    MapEditorModel::CleanModel();  // no buildings or docks of an earlier test
    MapEditorModel& m = M();
    m.SetMaxWidth(50);
    m.SetMaxHeight(50);
    m.InitGridDict();
    for (int y = m.mapMinY; y < m.mapMaxY; ++y)
        for (int x = m.mapMinX; x < m.mapMaxX; ++x) {
            if (x == 0 && y == 0) continue;
            GridEditorInfo g(x, y);
            g.landType = 2;
            m.AddGridInfo(g);
        }
    ASSERT_TRUE(view.ExportClientFile("g")) << view.lastError;
    std::string cells = Slurp(root / "MapEditor/MapsConfig/client/g/g.bytes");
    std::size_t at = 9 + (4 * 58 + 4) * 4;  // (0, 0) in the walk from (-4, -4)
    EXPECT_EQ(cells.substr(at - 4, 8), std::string("\0\0\2\0\0\0\1\0", 8));  // a fresh record: land 1
    std::string chunk = Slurp(root / "Res/MapConfig/map/g/g_0.bytes");
    EXPECT_EQ(chunk.substr(16, 8), std::string("\0\0\0\0\0\0\2\0", 8));  // four 0 bytes in the export
    EXPECT_FALSE(view.ExportServiceData("g"));
    EXPECT_NE(view.lastError.find("(0,0)"), std::string::npos);
}

TEST_F(MapFiles, RestoredFootprintsFollowTheColumnParityRule) {
    view.widthStr = view.heightStr = "50";
    ASSERT_TRUE(view.CreateMapFun());  // reads the templates: b1 has offsets (0,0), (1,0) and an even centre
    struct Case {
        int x, y;
        std::vector<GridPoint> cells;
    } cases[] = {{3, 5, {{3, 5}, {4, 6}}},  // odd anchor, even centre: the odd-column offset moves one row on
                 {4, 5, {{4, 5}, {5, 5}}}};
    for (const auto& c : cases) {
        MapObjClientExportData e{7, "b1", CommonUtil::GetIndex(c.x, c.y), 1};
        ASSERT_TRUE(ExportDataToOrigDataCtrl::Instance().AddOneBuilding(e));
        const auto& b = M().buildingDict->at(CommonUtil::GetIndex(c.x, c.y));
        EXPECT_EQ(*b->area, c.cells) << c.x;
        EXPECT_EQ(b->configId, "7");
    }
    EXPECT_FALSE(ExportDataToOrigDataCtrl::Instance().AddOneBuilding({1, "none", 0, 1}));
}

TEST_F(MapFiles, ViewFieldTablesTextAndFraming) {
    auto& vf = ShowCreateViewFieldView::Instance();
    vf.minViewFieldStr = "1";
    vf.maxViewFieldStr = "1";
    ASSERT_TRUE(vf.CreateViewFieldFun());
    std::string lua = Slurp(root / "lua/Scene/SceneUtils/SceneViewFieldCfg.lua");
    EXPECT_NE(lua.find("\t\t[1] = {{x = -1,y = -1},{x = -1,y = 0},{x = 0,y = -1},{x = 0,y = 0},{x = 0,y = 1},"
                       "{x = 1,y = -1},{x = 1,y = 0}},\n"),
              std::string::npos);
    EXPECT_EQ(lua.rfind("SceneViewFieldCfg = \n{\n\t[0] = {\n", 0), 0u);
    EXPECT_EQ(lua.substr(lua.size() - 5), "\t},\n}");
    vf.minViewFieldStr = "1";
    vf.maxViewFieldStr = "10";
    ASSERT_TRUE(vf.CreateViewFieldFun());
    std::string bin = Slurp(root / "MapEditor/MapsConfig/Server/ViewField_Server.bytes");
    std::size_t pairs = 0;
    for (int r = 1; r <= 10; ++r) pairs += 3 * r * r + 3 * r + 1;
    EXPECT_EQ(bin.size(), 1 + (1 + 4 + 10 * 8) * 2 + 2 * pairs * 8);
    MapFileReader rd(std::span(reinterpret_cast<const std::uint8_t*>(bin.data()), bin.size()));
    EXPECT_EQ(rd.ReadByte(), 2);
    for (int parity = 0; parity < 2; ++parity) {
        EXPECT_EQ(rd.ReadByte(), parity);
        EXPECT_EQ(rd.ReadInt(), 10);
        for (int r = 1; r <= 10; ++r) {
            EXPECT_EQ(rd.ReadInt(), r);
            int n = rd.ReadInt();
            EXPECT_EQ(n, 3 * r * r + 3 * r + 1);
            for (int i = 0; i < 2 * n; ++i) rd.ReadInt();
        }
    }
    EXPECT_TRUE(rd.ok() && rd.AtEnd());
    // A range that does not parse is shown, and nothing is written.
    fs::remove_all(root / "lua");
    struct Refused {
        const char *lo, *hi, *named;
    } refused[] = {{"1", "ten", "ten"},
                   {"1", "3000", "3000"},
                   {"1", "101", "101"},
                   {"-2000000000", "3", "-2000000000"},
                   {"50", "3", "50>3"}};
    for (const auto& c : refused) {
        vf.minViewFieldStr = c.lo;
        vf.maxViewFieldStr = c.hi;
        EXPECT_FALSE(vf.CreateViewFieldFun()) << c.hi;
        EXPECT_NE(view.lastError.find(c.named), std::string::npos) << view.lastError;
        EXPECT_FALSE(fs::exists(root / "lua")) << c.hi;
    }
    vf.minViewFieldStr = "100";  // the limit itself is written
    vf.maxViewFieldStr = "100";
    EXPECT_TRUE(vf.CreateViewFieldFun());
}

// Hostile or corrupt members of the save set's JSON files fail the load naming the file and the member;
// nothing of the map stays open. Each row damages one member of a good set.
TEST_F(MapFiles, HostileJsonMembersFailTheLoadNamingFileAndMember) {
    auto points = [](int n, const char* name) {
        std::string s = std::string("\"") + name + "\":[";
        for (int i = 0; i < n; ++i) s += std::string(i ? "," : "") + "{\"x\":10,\"y\":10}";
        return s + "]";
    };
    auto counties = [](int n) {
        std::string s = "\"smallAreas\":{";
        for (int i = 1; i <= n; ++i)
            s += (i > 1 ? "," : "") + std::to_string(i) + ":{\"bigAreaId\":1,\"id\":" + std::to_string(i) +
                 "}";
        return s + "}";
    };
    struct Case {
        const char* file;
        std::string from, to;  // the saved text's member and what it becomes
        const char* named;
    } cases[] = {
        {"_area.txt", "\"r\":0", "\"r\":\"x\"", "smallAreas.2.r"},
        {"_area.txt", "\"g\":0", "\"g\":1e400", "smallAreas.2.g"},
        {"_area.txt", "\"b\":0", "\"b\":null", "smallAreas.2.b"},
        {"_area.txt", "\"name\":\"s1\"", "\"name\":\"s1\",\"name\":\"s2\"", "duplicate member name"},
        {"_area.txt", "\"smallAreas\":{", counties(256) + ",\"old\":{", "smallAreas 超过255"},
        {"_area.txt", "{\"bigareas\":", "{\"states\":", "bigareas"},
        {"_building.txt", "\"x\":10,", "\"x\":1000000000,", "buildingDict.0.x/y"},
        {"_building.txt", "\"area\":[{\"x\":10,\"y\":10},{\"x\":11,\"y\":10}]", points(256, "area"),
         "area 超过255"},
        {"_building.txt", "\"river\":[{\"x\":31,\"y\":30}]", points(256, "river"), "river 超过255"},
        {"_building.txt", "\"river\":[{\"x\":31,\"y\":30}]", "\"river\":[{\"x\":31,\"y\":1073741824}]",
         "river 离锚点太远"},
        {"_building.txt", "\"y\":10,", "\"y\":\"10\",", "buildingDict.0.y"},
        {"_yijun.txt", "\"x\":40,\"y\":40", "\"x\":-3000,\"y\":40", "data.0.pos"},
        {"_yijun.txt", "\"x\":40,\"y\":40", "\"x\":40,\"y\":90000", "data.0.pos"},
        {"_yijun.txt", "\"radius\":2", "\"radius\":1000000000", "data.0.radius"},
        {"_yijun.txt", "\"buildingType\":9", "\"buildingType\":10000000000", "data.0.buildingType"},
        {"_save.txt", "\"bornPointSpaceX\":", "\"bornPointSpaceX\":null,\"x\":", "bornPointSpaceX"},
        // An area file past the largest is refused before it is parsed.
        {"_area.txt", "{\"bigareas\":", std::string(kMaxAreaFileBytes, ' ') + "{\"bigareas\":", "字节"},
    };
    const fs::path set = root / "MapEditor/MapsConfig/client/j";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.named);
        BuildFixture(false);
        auto county = std::make_shared<SmallAreaData>();
        county->bigAreaId = 1;
        county->id = 2;
        M().areaDict->at(1)->AddSmallArea(county);
        ASSERT_TRUE(view.SaveClientFile("j")) << view.lastError;
        ASSERT_TRUE(view.LoadMap("j")) << view.lastError;
        std::string text = Slurp(set / ("j" + std::string(c.file)));
        const auto at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, c.from.size(), c.to);
        Write("MapEditor/MapsConfig/client/j/j" + std::string(c.file), text);
        EXPECT_FALSE(view.LoadMap("j"));
        EXPECT_NE(view.lastError.find("j" + std::string(c.file)), std::string::npos) << view.lastError;
        EXPECT_NE(view.lastError.find(c.named), std::string::npos) << view.lastError;
        EXPECT_FALSE(M().HasGridDict() && M().GridCount() > 0);
        fs::remove_all(set);
    }
}

// An empty state list over cells that name state 1: the load and a restore over that set both refuse it,
// and the set's area file stays.
TEST_F(MapFiles, AnEmptyStateListUnderNamedStatesIsRefused) {
    BuildFixture(false);
    auto county = std::make_shared<SmallAreaData>();
    county->bigAreaId = 1;
    county->id = 2;
    M().areaDict->at(1)->AddSmallArea(county);
    ASSERT_TRUE(view.ExportClientFile("e")) << view.lastError;
    Write("MapEditor/MapsConfig/client/e/e_area.txt", "{\"bigareas\":{}}");
    EXPECT_FALSE(view.LoadMap("e"));
    EXPECT_NE(view.lastError.find("区域1"), std::string::npos) << view.lastError;
    EXPECT_FALSE(view.RebuildData("e"));
    EXPECT_NE(view.lastError.find("区域1"), std::string::npos) << view.lastError;
    EXPECT_TRUE(fs::exists(root / "MapEditor/MapsConfig/client/e/e_area.txt"));
}

// The client export's building file: an index that names no cell (below 0, past int32) fails the restore
// naming the file and the member.
TEST_F(MapFiles, RestoreRefusesABuildingIndexOffTheMap) {
    for (const char* index : {"-1", "1099511627776"}) {
        SCOPED_TRACE(index);
        BuildFixture(false);
        ASSERT_TRUE(view.ExportClientFile("x")) << view.lastError;
        const std::string rel = "Res/MapConfig/map/x/x_building.bytes";
        std::string text = Slurp(root / rel);
        const auto at = text.find("\"index\":");
        ASSERT_NE(at, std::string::npos) << text;
        const auto end = text.find(',', at);
        text.replace(at, end - at, std::string("\"index\":") + index);
        Write(rel, text);
        EXPECT_FALSE(view.RebuildData("x"));
        EXPECT_NE(view.lastError.find("x_building.bytes"), std::string::npos) << view.lastError;
        EXPECT_NE(view.lastError.find("buildings.0.index"), std::string::npos) << view.lastError;
        EXPECT_EQ(M().GridCount(), 58 * 58);  // the open map stays
    }
}

// An export entry naming a template that is gone cannot be restored: over a live save set the set's own
// building at that anchor stays, as it does for an export without its building file.
TEST_F(MapFiles, RestoreKeepsTheLiveBuildingAnExportEntryCannotRestore) {
    BuildFixture(false);
    ASSERT_TRUE(view.ExportClientFile("u")) << view.lastError;
    const std::string rel = "Res/MapConfig/map/u/u_building.bytes";
    std::string text = Slurp(root / rel);
    const auto at = text.find("\"resName\":\"b1\"");
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, 14, "\"resName\":\"zz\"");
    Write(rel, text);
    ASSERT_TRUE(view.RebuildData("u")) << view.lastError;
    ASSERT_TRUE(M().buildingDict);
    EXPECT_EQ(M().buildingDict->size(), 2u);
    EXPECT_TRUE(M().buildingDict->contains(CommonUtil::GetIndex(10, 10)));
    EXPECT_EQ(view.lastRebuild.notRestored, 0);
    EXPECT_NE(view.lastRebuild.GetShowStr().find("保留存档:建筑"), std::string::npos)
        << view.lastRebuild.GetShowStr();
    EXPECT_NE(Slurp(root / "MapEditor/MapsConfig/client/u/u_building.txt").find("\"configId\":\"12\""),
              std::string::npos);
    // Without a save set nothing is there to keep, and the entry is counted.
    fs::remove_all(root / "MapEditor/MapsConfig/client/u");
    ASSERT_TRUE(view.RebuildData("u")) << view.lastError;
    EXPECT_EQ(view.lastRebuild.notRestored, 1);
}

}  // namespace
}  // namespace VorlinMapEditor
