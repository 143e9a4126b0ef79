// In one run on a 1000 x 1000 map: the save set with the client and server exports against fwrite of the
// same bytes into as many files, each made whole as ours is (a temporary file synced and renamed); the
// restore against fread of those files plus the fill of a million plain cell records; UpdateAllTexColor
// against a loop writing the same pixels; one 15 x 15 chunk with every slot filled against as many bare
// scene objects. Ratios (ours / peer CPU time, steadier than wall time on a shared disk) follow the run,
// one line per case.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/common/PeerReport.h"
#include "engine/core/SceneObject.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/platform/Application.h"
#include "engine/render/Texture.h"
#include "foundation/FileManager.h"
#include "mapeditor/core/files/ExportDataToOrigDataCtrl.h"
#include "mapeditor/core/model/MapEditorModel.h"
#include "mapeditor/files/ShowMapMgrView.h"
#include "mapeditor/scene/EditorPlaceholderAssets.h"
#include "mapeditor/scene/MapEditorAreaShowCtrl.h"
#include "mapeditor/scene/MapEditorArtObjModel.h"
#include "mapeditor/scene/MapEditorObjPool.h"
#include "mapgrid/CommonUtil.h"

namespace {

using namespace VorlinMapEditor;
namespace fs = std::filesystem;

fs::path Root() {
    static fs::path root = [] {
        fs::path r = fs::temp_directory_path() / ("bench_mapeditor_files_" + std::to_string(::getpid()));
        fs::create_directories(r);
        Engine::Application::SetDataPath(r.string());
        return r;
    }();
    return root;
}

// A `side` x `side` map with a resource on every 7th cell, a river column and a road row.
void MakeMap(int side = 1000) {
    Root();
    auto& v = ShowMapMgrView::Instance();
    v.widthStr = v.heightStr = std::to_string(side);
    v.CreateMapFun();
    auto& m = MapEditorModel::Instance();
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            GridEditorInfo* g = m.GetGridInfoByXY(x, y);
            if ((x + y) % 7 == 0) {
                g->isRes = true;
                g->resType = 1 + (x % 5);
            }
            if (x == side / 2) {
                g->isRiver = g->isDrawRiver = true;
                g->StoreRiverTypes({1, 2, 3, 4});
            }
            if (y == side / 2) {
                g->isRoad = true;
                g->StoreRoadData(RoadResData{});
            }
        }
}

std::vector<ShowMapMgrView::WrittenFile> g_files;

void SaveAll() {
    auto& v = ShowMapMgrView::Instance();
    v.ExportClientFile("b");
    g_files = v.written;
    v.ExportServiceData("b");
    g_files.insert(g_files.end(), v.written.begin(), v.written.end());
}

// The files the save set writes, saved once when no case has saved them yet: each case stands on its own,
// so the repetitions may run in any order.
const std::vector<ShowMapMgrView::WrittenFile>& SavedFiles() {
    if (g_files.empty()) {
        MakeMap();
        SaveAll();
    }
    return g_files;
}

void BM_SaveAndExports1000(benchmark::State& state) {
    MakeMap();
    ::sync();  // neither case pays for the writeback of files an earlier one left in the page cache
    for (auto _ : state) SaveAll();
    state.counters["files"] = static_cast<double>(g_files.size());
}
BENCHMARK(BM_SaveAndExports1000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same bytes into as many files, each as a careful writer makes it whole: a temporary file, its data
// synced, renamed over the name, the folder synced.
void BM_FwriteSameFiles(benchmark::State& state) {
    std::vector<std::vector<std::uint8_t>> bytes;
    for (const auto& f : SavedFiles()) bytes.push_back(*Tools::FileManager::ReadFileBytes(f.path));
    fs::path out = Root() / "peer";
    fs::create_directories(out);
    const int dir = ::open(out.c_str(), O_RDONLY | O_DIRECTORY);
    ::sync();
    for (auto _ : state)
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const std::string name = std::to_string(i), tmp = name + ".tmp";
            const int fd = ::openat(dir, tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            std::FILE* f = ::fdopen(fd, "wb");
            std::fwrite(bytes[i].data(), 1, bytes[i].size(), f);
            std::fflush(f);
            ::fsync(fd);
            std::fclose(f);
            ::renameat(dir, tmp.c_str(), dir, name.c_str());
            ::fsync(dir);
        }
    ::close(dir);
}
BENCHMARK(BM_FwriteSameFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

// What the restore reads: every file of the client export but the decoration total, which the export
// does not restore.
const std::vector<std::string>& RestoreFiles() {
    static std::vector<std::string> files;
    if (files.empty()) {
        SavedFiles();
        for (const auto& e : fs::recursive_directory_iterator(Root() / "Res"))
            if (e.is_regular_file() && e.path().filename() != "b_decoratetotal.bytes")
                files.push_back(e.path().string());
    }
    return files;
}

void BM_Restore1000(benchmark::State& state) {
    RestoreFiles();
    for (auto _ : state)
        benchmark::DoNotOptimize(ExportDataToOrigDataCtrl::Instance().CheckFile("b").isSuccess);
}
BENCHMARK(BM_Restore1000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A plain 48-byte cell record, as many as the restore fills.
struct PeerCell {
    std::int32_t x, y;
    std::uint8_t flags[8];
    std::int32_t fields[8];
};
static_assert(sizeof(PeerCell) == 48);

// The same files read whole, then a million plain cell records filled from the first (the base cells).
void BM_FreadSameFiles(benchmark::State& state) {
    const auto& files = RestoreFiles();
    std::vector<std::vector<std::uint8_t>> bufs(files.size());
    std::size_t base = 0;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (fs::file_size(files[i]) > fs::file_size(files[base])) base = i;
    constexpr int kSide = 1000;
    for (auto _ : state) {
        for (std::size_t i = 0; i < files.size(); ++i) {
            std::FILE* f = std::fopen(files[i].c_str(), "rb");
            std::fseek(f, 0, SEEK_END);
            bufs[i].resize(static_cast<std::size_t>(std::ftell(f)));
            std::fseek(f, 0, SEEK_SET);
            benchmark::DoNotOptimize(std::fread(bufs[i].data(), 1, bufs[i].size(), f));
            std::fclose(f);
        }
        const std::vector<std::uint8_t>& b = bufs[base];
        std::vector<PeerCell> cells(static_cast<std::size_t>(kSide) * kSide);
        std::size_t at = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                PeerCell& c = cells[static_cast<std::size_t>(y) * kSide + x];
                c.x = x;
                c.y = y;
                const std::uint8_t v = b.empty() ? 0 : b[at];
                if (!b.empty() && ++at == b.size()) at = 0;
                c.flags[0] = v & 1;
                c.flags[1] = (v >> 1) & 1;
                c.fields[0] = v;
            }
        benchmark::DoNotOptimize(cells.data());
    }
}
BENCHMARK(BM_FreadSameFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

// The save set and the restore by the map's size, ours alone, so a change in how they grow with the
// cells shows. Their own map names: the cases above keep theirs.
constexpr int kSides[] = {250, 500, 750, 1000};

void BM_SaveByCells(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const std::string name = "s" + std::to_string(side);
    MakeMap(side);
    ::sync();
    auto& v = ShowMapMgrView::Instance();
    for (auto _ : state) {
        v.ExportClientFile(name);
        v.ExportServiceData(name);
    }
}
BENCHMARK(BM_SaveByCells)->DenseRange(250, 1000, 250)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RestoreByCells(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const std::string name = "r" + std::to_string(side);
    MakeMap(side);
    ShowMapMgrView::Instance().ExportClientFile(name);
    for (auto _ : state)
        benchmark::DoNotOptimize(ExportDataToOrigDataCtrl::Instance().CheckFile(name).isSuccess);
}
BENCHMARK(BM_RestoreByCells)->DenseRange(250, 1000, 250)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UpdateAllTexColor1000(benchmark::State& state) {
    MakeMap();
    for (auto _ : state) MapEditorArtObjModel::Instance().UpdateAllTexColor();
}
BENCHMARK(BM_UpdateAllTexColor1000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same repaint written by hand: each held cell read once through the model, its nine pixels stored
// straight into plain arrays of the textures' sizes (no texture object, no upload).
void BM_PixelLoopSamePixels(benchmark::State& state) {
    MakeMap();
    auto& art = MapEditorArtObjModel::Instance();
    auto& m = MapEditorModel::Instance();
    using Engine::Color32;
    auto px = [](Engine::Color c) { return CommonUtil::ToPixel(c); };
    const Color32 clear = px(art.colorClear), river = px(art.colorRiver), road = px(art.colorRoad),
                  hill = px(art.colorHill), res = px(art.colorRes), fort = px(art.colorYaoSai),
                  build = px(art.colorBuilding), born = px(art.colorBornPoint), camp = px(art.colorYiJun),
                  white = px({1, 1, 1, 1});
    const int W = m.maxWidth(), H = m.maxHeight(), RW = m.realWidth, RH = m.realHeight,
              o = CommonUtil::offsetWidth;
    std::vector<std::vector<Color32>> plain(6, std::vector<Color32>(static_cast<std::size_t>(W) * H));
    std::vector<std::vector<Color32>> margin(3, std::vector<Color32>(static_cast<std::size_t>(RW) * RH));
    for (auto _ : state) {
        int lastBig = -1, lastSmall = -1;
        Color32 county = white;
        for (int y = m.mapMinY; y < m.mapMaxY; ++y) {
            bool inPlain = y >= 0 && y < H;
            std::size_t prow = inPlain ? static_cast<std::size_t>(H - 1 - y) * W : 0;
            std::size_t mrow = static_cast<std::size_t>(RH - 1 - (y + o)) * RW;
            for (int x = m.mapMinX; x < m.mapMaxX; ++x) {
                const GridEditorInfo* g = m.GetGridInfoByXY(x, y);
                std::size_t mi = mrow + static_cast<std::size_t>(x + o);
                margin[0][mi] = g && g->isRiver ? river : clear;
                margin[1][mi] = g && g->isRoad ? road : clear;
                margin[2][mi] = g && g->isHill ? hill : clear;
                if (!inPlain || x < 0 || x >= W) continue;
                std::size_t pi = prow + static_cast<std::size_t>(x);
                if (g && (g->bigAreaIndex != lastBig || g->smallAreaIndex != lastSmall)) {
                    auto c = m.GetSmallArea(g->bigAreaIndex, g->smallAreaIndex);
                    county = c ? px(c->GetColor()) : white;
                    lastBig = g->bigAreaIndex;
                    lastSmall = g->smallAreaIndex;
                }
                if (g) plain[0][pi] = county;
                plain[1][pi] = !g || !g->isRes ? clear : g->resType == 201 ? fort : res;
                plain[2][pi] = g && (g->isBuilding || g->isDock) ? build : clear;
                plain[3][pi] = g && g->isBornPoint ? born : clear;
                plain[4][pi] = g && g->isSecBornPoint ? born : clear;
                plain[5][pi] = g && g->isYiJun ? camp : clear;
            }
        }
        for (auto& p : plain) benchmark::DoNotOptimize(p.data());
        for (auto& p : margin) benchmark::DoNotOptimize(p.data());
    }
}
BENCHMARK(BM_PixelLoopSamePixels)->Unit(benchmark::kMillisecond)->Iterations(3);

// A 15 x 15 chunk whose every cell holds a resource, a hill picture and marker, a river, a road and a land
// edge.
struct ChunkScene {
    Engine::FakeClock clock;
    Engine::Player player{clock};
    static auto Roots() {
        auto& art = MapEditorArtObjModel::Instance();
        return std::array{&art.resRoot,
                          &art.hillRoot,
                          &art.hillOrigRoot,
                          &art.riverRoot,
                          &art.roadRoot,
                          &art.buildingGridRoot,
                          &art.buildingRoot,
                          &art.bornPointRoot,
                          &art.secBornPointRoot,
                          &art.bornPointGridRoot,
                          &art.secBornPointGridRoot,
                          &art.dockGridRoot,
                          &art.dockRoot,
                          &art.landMaskRoot,
                          &art.uiPool};
    }
    // The roots die with this scene's player: no later case may find them.
    ~ChunkScene() {
        for (auto* f : Roots()) *f = nullptr;
    }
    ChunkScene() {
        RegisterEditorPlaceholderAssets();
        for (auto* f : Roots()) *f = Engine::SceneObject::Create("root");
        auto& v = ShowMapMgrView::Instance();
        v.widthStr = v.heightStr = "50";
        v.CreateMapFun();
        auto& m = MapEditorModel::Instance();
        m.areaSize = 15;
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 15; ++x) {
                GridEditorInfo* g = m.GetGridInfoByXY(x, y);
                g->isRes = g->isHill = g->isDrawRiver = g->isRoad = g->isDrawLandMask = true;
                g->resType = 1;
                g->StoreHillResName("h");
                g->StoreRiverTypes({1, 2, 3, 4});
                g->StoreLandMaskTypes({1, 2, 3, 4});
                g->StoreRoadData(RoadResData{});
            }
    }
};

std::size_t g_chunkObjects = 0;

// Every object the chunk holds: its containers and everything under them.
std::size_t Held(const MapAreaObj& a) {
    std::size_t n = 0;
    std::vector<Engine::Transform*> stack;
    for (auto* c : a.Containers()) stack.push_back(c->transform());
    while (!stack.empty()) {
        Engine::Transform* t = stack.back();
        stack.pop_back();
        ++n;
        for (auto* c : t->children()) stack.push_back(c);
    }
    return n;
}

// The objects of one full chunk, counted once when the chunk case has not run yet.
std::size_t ChunkObjects() {
    if (g_chunkObjects == 0) {
        ChunkScene scene;
        auto& area = MapEditorAreaShowCtrl::Instanc();
        area.CreateOneArea(0, 0);
        g_chunkObjects = Held(*MapEditorModel::Instance().mapAreas->at(0));
        area.RemoveAllAreas();
        MapEditorObjPool::DisposeClass();
    }
    return g_chunkObjects;
}

void BM_OneFullChunk15(benchmark::State& state) {
    ChunkScene scene;
    auto& area = MapEditorAreaShowCtrl::Instanc();
    area.CreateOneArea(0, 0);  // warm the pools
    area.RemoveOneArea(0);
    for (auto _ : state) {
        area.CreateOneArea(0, 0);
        state.PauseTiming();
        g_chunkObjects = Held(*MapEditorModel::Instance().mapAreas->at(0));
        area.RemoveOneArea(0);
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(g_chunkObjects);
    area.RemoveAllAreas();
    MapEditorObjPool::DisposeClass();
}
BENCHMARK(BM_OneFullChunk15)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_BareSceneObjects(benchmark::State& state) {
    const std::size_t count = ChunkObjects();
    Engine::FakeClock clock;
    Engine::Player player{clock};
    std::vector<Engine::SceneObject*> made;
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i) made.push_back(Engine::SceneObject::Create("o"));
        state.PauseTiming();
        for (auto* o : made) Engine::Object::DestroyImmediate(o);
        made.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareSceneObjects)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    const int rc = Zentho::bench::RunAll(
        argc, argv,
        [](Zentho::bench::PeerReporter& r) {
            r.Pair("BM_SaveAndExports1000 beside synced writes", "BM_SaveAndExports1000/iterations:3",
                   "BM_FwriteSameFiles/iterations:3", 1.1);
            r.Pair("BM_Restore1000 beside fread and a fill", "BM_Restore1000/iterations:3",
                   "BM_FreadSameFiles/iterations:3", 1.2);
            r.Pair("BM_UpdateAllTexColor1000 beside a pixel loop", "BM_UpdateAllTexColor1000/iterations:3",
                   "BM_PixelLoopSamePixels/iterations:3", 1.5);
            r.Pair("BM_OneFullChunk15 beside bare objects", "BM_OneFullChunk15/iterations:20",
                   "BM_BareSceneObjects/iterations:20", 2.0);
        },
        [](Zentho::bench::PeerReporter& r) {
            for (const char* c : {"BM_SaveByCells", "BM_RestoreByCells"})
                for (int side : kSides) {
                    const std::string run = std::string(c) + "/" + std::to_string(side) + "/iterations:3";
                    if (const auto* f = r.Find(run)) {
                        char t[64];
                        std::snprintf(t, sizeof t, "%.2f ms, %.1f ns a cell", f->ns / 1e6,
                                      f->ns / (static_cast<double>(side) * side));
                        r.Note(std::string(c) + ", " + std::to_string(side) + " x " + std::to_string(side),
                               t);
                    }
                }
            if (const auto* f = r.Find("BM_OneFullChunk15/iterations:20")) {
                char t[32];
                std::snprintf(t, sizeof t, "%.3f ms", f->ns / 1e6);
                r.Value("one 15 x 15 chunk", t, "< 2 ms", f->ns / 1e6 < 2);
            }
        });
    std::error_code ec;
    fs::remove_all(Root(), ec);
    return rc;
}
