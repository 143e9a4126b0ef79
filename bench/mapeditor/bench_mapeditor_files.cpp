// In one run on a 1000 x 1000 map: the save set with the client and server exports against fwrite of the
// same bytes into as many files; the restore against fread of those files; UpdateAllTexColor against a loop
// writing the same pixels; one 15 x 15 chunk with every slot filled against as many bare scene objects.
// Ratios (ours / peer CPU time, steadier than wall time on a shared disk) follow the run, one line per case.
#include <benchmark/benchmark.h>

#include <unistd.h>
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

// A 1000 x 1000 map with a resource on every 7th cell, a river column and a road row.
void MakeMap() {
    Root();
    auto& v = ShowMapMgrView::Instance();
    v.widthStr = v.heightStr = "1000";
    v.CreateMapFun();
    auto& m = MapEditorModel::Instance();
    for (int y = 0; y < 1000; ++y)
        for (int x = 0; x < 1000; ++x) {
            GridEditorInfo* g = m.GetGridInfoByXY(x, y);
            if ((x + y) % 7 == 0) {
                g->isRes = true;
                g->resType = 1 + (x % 5);
            }
            if (x == 500) {
                g->isRiver = g->isDrawRiver = true;
                g->StoreRiverTypes({1, 2, 3, 4});
            }
            if (y == 500) {
                g->isRoad = true;
                g->StoreRoadData(RoadResData{});
            }
        }
}

std::vector<ShowMapMgrView::WrittenFile> g_files;

void BM_SaveAndExports1000(benchmark::State& state) {
    MakeMap();
    auto& v = ShowMapMgrView::Instance();
    ::sync();  // neither case pays for the writeback of files an earlier one left in the page cache
    for (auto _ : state) {
        v.ExportClientFile("b");
        g_files = v.written;
        v.ExportServiceData("b");
        g_files.insert(g_files.end(), v.written.begin(), v.written.end());
    }
    state.counters["files"] = static_cast<double>(g_files.size());
}
BENCHMARK(BM_SaveAndExports1000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FwriteSameFiles(benchmark::State& state) {
    std::vector<std::vector<std::uint8_t>> bytes;
    for (const auto& f : g_files) bytes.push_back(*Tools::FileManager::ReadFileBytes(f.path));
    fs::path out = Root() / "peer";
    fs::create_directories(out);
    ::sync();
    for (auto _ : state)
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            std::FILE* f = std::fopen((out / std::to_string(i)).c_str(), "wb");
            std::fwrite(bytes[i].data(), 1, bytes[i].size(), f);
            std::fclose(f);
        }
}
BENCHMARK(BM_FwriteSameFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

std::vector<std::string> g_restoreFiles;

void BM_Restore1000(benchmark::State& state) {
    // The peer reads what the restore reads: every file of the client export but the decoration total,
    // which the export does not restore.
    g_restoreFiles.clear();
    for (const auto& e : fs::recursive_directory_iterator(Root() / "Res"))
        if (e.is_regular_file() && e.path().filename() != "b_decoratetotal.bytes")
            g_restoreFiles.push_back(e.path().string());
    for (auto _ : state)
        benchmark::DoNotOptimize(ExportDataToOrigDataCtrl::Instance().CheckFile("b").isSuccess);
}
BENCHMARK(BM_Restore1000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FreadSameFiles(benchmark::State& state) {
    std::vector<std::uint8_t> buf;
    for (auto _ : state)
        for (const auto& p : g_restoreFiles) {
            std::FILE* f = std::fopen(p.c_str(), "rb");
            std::fseek(f, 0, SEEK_END);
            buf.resize(static_cast<std::size_t>(std::ftell(f)));
            std::fseek(f, 0, SEEK_SET);
            benchmark::DoNotOptimize(std::fread(buf.data(), 1, buf.size(), f));
            std::fclose(f);
        }
}
BENCHMARK(BM_FreadSameFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UpdateAllTexColor1000(benchmark::State& state) {
    MakeMap();
    for (auto _ : state) MapEditorArtObjModel::Instance().UpdateAllTexColor();
}
BENCHMARK(BM_UpdateAllTexColor1000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same repaint written by hand: each held cell read once through the model, its nine pixels stored
// straight into plain arrays of the textures' sizes (no texture object, no upload).
void BM_PixelLoopSamePixels(benchmark::State& state) {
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
    ChunkScene() {
        RegisterEditorPlaceholderAssets();
        auto& art = MapEditorArtObjModel::Instance();
        for (auto* f : {&art.resRoot, &art.hillRoot, &art.hillOrigRoot, &art.riverRoot, &art.roadRoot,
                        &art.buildingGridRoot, &art.buildingRoot, &art.bornPointRoot, &art.secBornPointRoot,
                        &art.bornPointGridRoot, &art.secBornPointGridRoot, &art.dockGridRoot, &art.dockRoot,
                        &art.landMaskRoot, &art.uiPool})
            *f = Engine::SceneObject::Create("root");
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

void BM_OneFullChunk15(benchmark::State& state) {
    ChunkScene scene;
    auto& area = MapEditorAreaShowCtrl::Instanc();
    area.CreateOneArea(0, 0);  // warm the pools
    area.RemoveOneArea(0);
    // Every object the chunk holds: its containers and everything under them.
    auto held = [](const MapAreaObj& a) {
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
    };
    for (auto _ : state) {
        area.CreateOneArea(0, 0);
        state.PauseTiming();
        g_chunkObjects = held(*MapEditorModel::Instance().mapAreas->at(0));
        area.RemoveOneArea(0);
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(g_chunkObjects);
    area.RemoveAllAreas();
    MapEditorObjPool::DisposeClass();
}
BENCHMARK(BM_OneFullChunk15)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_BareSceneObjects(benchmark::State& state) {
    Engine::FakeClock clock;
    Engine::Player player{clock};
    std::vector<Engine::SceneObject*> made;
    for (auto _ : state) {
        for (std::size_t i = 0; i < g_chunkObjects; ++i) made.push_back(Engine::SceneObject::Create("o"));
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
            r.Pair("BM_SaveAndExports1000 beside fwrite", "BM_SaveAndExports1000/iterations:3",
                   "BM_FwriteSameFiles/iterations:3", 1.2);
            r.Pair("BM_Restore1000 beside fread", "BM_Restore1000/iterations:3",
                   "BM_FreadSameFiles/iterations:3", 1.5);
            r.Pair("BM_UpdateAllTexColor1000 beside a pixel loop", "BM_UpdateAllTexColor1000/iterations:3",
                   "BM_PixelLoopSamePixels/iterations:3", 1.5);
            r.Pair("BM_OneFullChunk15 beside bare objects", "BM_OneFullChunk15/iterations:20",
                   "BM_BareSceneObjects/iterations:20", 2.0);
        },
        [](Zentho::bench::PeerReporter& r) {
            if (const auto* f = r.Find("BM_OneFullChunk15/iterations:20")) {
                char t[32];
                std::snprintf(t, sizeof t, "%.3f ms", f->ns / 1e6);
                r.Value("one 15 x 15 chunk", t, "< 2 ms", f->ns / 1e6 < 2);
            }
        },
        // Each peer reads what the case before it wrote: the benchmarks run in their order, each case's
        // three runs together, ours and its peer one after the other.
        false);
    std::error_code ec;
    fs::remove_all(Root(), ec);
    return rc;
}
