// One frame's size-500 area stroke and river stroke on a 1000 x 1000 map (about 196k cells each) against a
// loop touching the same cells of the dense store. The ratio (ours / peer, medians of three runs) follows
// the table.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/common/PeerReport.h"
#include "engine/platform/Application.h"
#include "mapeditor/core/model/MapEditorModel.h"
#include "mapeditor/files/ShowMapMgrView.h"
#include "mapeditor/scene/MapEditorInputCtrl.h"
#include "mapeditor/scene/ShowBrushView.h"
#include "mapeditor/views/ShowDrawAreaView.h"

namespace {

using namespace VorlinMapEditor;
namespace fs = std::filesystem;

fs::path Root() {
    static fs::path root = [] {
        fs::path r = fs::temp_directory_path() / ("bench_mapeditor_brush_" + std::to_string(::getpid()));
        fs::create_directories(r);
        Engine::Application::SetDataPath(r.string());
        return r;
    }();
    return root;
}

void MakeMap() {
    static bool made = false;
    if (made) return;
    made = true;
    Root();
    auto& v = ShowMapMgrView::Instance();
    v.widthStr = v.heightStr = "1000";
    v.CreateMapFun();
    auto county = std::make_shared<SmallAreaData>();
    county->bigAreaId = 1;
    county->id = 2;
    county->SetColor({1, 0, 0, 1});
    ShowDrawAreaView::Instance().curSmallAreaData = county;
    ShowBrushView::Instance().brushSize = 500;
}

void BM_AreaAndRiverStroke500_Ours(benchmark::State& state) {
    MakeMap();
    auto& in = MapEditorInputCtrl::Instance();
    for (auto _ : state) {
        in.DrawArea(500, 500);
        in.DrawRiver(500, 500);
    }
}
BENCHMARK(BM_AreaAndRiverStroke500_Ours)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same circles: county ids, then the river flag, then the re-derive ring, on the dense store.
void BM_AreaAndRiverStroke500_Peer(benchmark::State& state) {
    MakeMap();
    auto& m = MapEditorModel::Instance();
    const int x = 500, y = 500;
    const float r = 250;
    for (auto _ : state) {
        for (int pass = 0; pass < 3; ++pass) {
            float rr = pass == 2 ? r + 1 : r;
            for (int i = static_cast<int>(x - rr); i <= static_cast<int>(x + rr); ++i)
                for (int j = static_cast<int>(y - rr); j <= static_cast<int>(y + rr); ++j) {
                    float dx = static_cast<float>(i - x), dy = static_cast<float>(j - y);
                    if (dx * dx + dy * dy > rr * rr) continue;
                    GridEditorInfo* g = m.GetGridInfoByXY(i, j);
                    if (!g) continue;
                    if (pass == 0) {
                        g->bigAreaIndex = 1;
                        g->smallAreaIndex = 2;
                    } else {
                        g->isRiver = !g->isRiver;
                    }
                }
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AreaAndRiverStroke500_Peer)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    // The aim beside the ratio; the stroke should also stay under 16 ms, one frame.
    Zentho::bench::RunAll(argc, argv,
                          [](Zentho::bench::PeerReporter& r) { r.Aim("BM_AreaAndRiverStroke500", 2.0); });
    std::error_code ec;
    fs::remove_all(Root(), ec);
    return 0;
}
