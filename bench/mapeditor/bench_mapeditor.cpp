// In one run: the editor's JSON writer and reader on 1,000 building templates against nlohmann-json on the
// same records as standard JSON; GetPointByPos over 10^7 points against the same float expression inlined;
// making a 1000 x 1000 map's cells against sizing a plain vector of the records (with bytes per cell); and
// the born-point scan on a 1000 x 1000 map with 100 rebel camps. Ratios (ours / peer time) follow the run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/common/PeerReport.h"
#include "engine/core/Random.h"
#include "mapeditor/core/files/EditorJson.h"
#include "mapeditor/core/model/MapEditYiJunModel.h"
#include "mapeditor/core/model/MapEditorBornpointModel.h"
#include "mapeditor/core/model/MapEditorModel.h"
#include "mapeditor/core/unit/UnitTemplateFile.h"
#include "mapgrid/CommonUtil.h"

namespace {

using namespace VorlinMapEditor;

// Builds the same 1,000 records on each call, with no random input. Width cycles through 3 to 6
// and height through 2 to 4, so a record carries between 6 and 24 select points: i = 5 gives 4 x 4
// and 16 points.
std::vector<BuildingInfoData> Templates() {
    std::vector<BuildingInfoData> out;
    for (int i = 0; i < 1000; ++i) {
        BuildingInfoData b;
        b.width = 3 + i % 4;
        b.height = 2 + i % 3;
        b.center = {1, 1};
        b.name = "Building " + std::to_string(i);
        b.idName = "building_" + std::to_string(i);
        b.imgName = "img_" + std::to_string(i);
        b.offsetX = static_cast<float>(i % 50) - 25;
        b.scaleX = 1.25f;
        b.scaleY = 0.75f;
        b.configId = std::to_string(1000 + i);
        // Gives the optional an empty vector to hold; the loop below dereferences it and may not
        // do so while it is empty.
        b.selectPoints.emplace();
        for (int x = 0; x < b.width; ++x)
            for (int y = 0; y < b.height; ++y) b.selectPoints->emplace_back(x, y);
        b.UpdateSelectPoints();
        out.push_back(std::move(b));
    }
    return out;
}

// Built once, on the first call, then handed out by reference, so the four JSON cases work on
// identical records.
const std::vector<BuildingInfoData>& Records() {
    static const auto r = Templates();
    return r;
}

// An absent list becomes JSON null and an empty one becomes []. The explicit array() matters for
// the second: a default json value is null and would stay null if the loop added nothing.
nlohmann::json Points(const std::optional<std::vector<GridPoint>>& l) {
    if (!l) return nullptr;
    nlohmann::json a = nlohmann::json::array();
    for (GridPoint p : *l) a.push_back({{"x", p.x}, {"y", p.y}});
    return a;
}

// Uses ordered_json because the plain json type sorts its keys, while this one keeps them in the
// order assigned here. The optional strings are dereferenced unchecked, so configId, name, idName
// and imgName must be set, as Templates does.
std::string NlohmannWrite(const BuildingInfoData& d) {
    nlohmann::ordered_json j;
    j["offsetX"] = d.offsetX;
    j["offsetY"] = d.offsetY;
    j["scaleX"] = d.scaleX;
    j["scaleY"] = d.scaleY;
    j["configId"] = *d.configId;
    j["width"] = d.width;
    j["height"] = d.height;
    j["center"] = {{"x", d.center.x}, {"y", d.center.y}};
    j["name"] = *d.name;
    j["unitType"] = d.unitType;
    j["idName"] = *d.idName;
    j["imgName"] = *d.imgName;
    j["selectPoints"] = Points(d.selectPoints);
    j["selectPointsOnMap"] = Points(d.selectPointsOnMap);
    j["minX"] = d.minX;
    j["minY"] = d.minY;
    return j.dump();
}

// Missing scalar keys fall back to the defaults given, but malformed text or a value of the wrong
// type throws. "center" has to be an object, since value() throws on null.
BuildingInfoData NlohmannRead(const std::string& text) {
    auto j = nlohmann::json::parse(text);
    BuildingInfoData d;
    d.offsetX = j.value("offsetX", 0.0f);
    d.offsetY = j.value("offsetY", 0.0f);
    d.scaleX = j.value("scaleX", 1.0f);
    d.scaleY = j.value("scaleY", 1.0f);
    d.configId = j.value("configId", std::string("1"));
    d.width = j.value("width", 0);
    d.height = j.value("height", 0);
    d.center = {j["center"].value("x", 0), j["center"].value("y", 0)};
    d.name = j.value("name", std::string());
    d.unitType = j.value("unitType", 1);
    d.idName = j.value("idName", std::string());
    d.imgName = j.value("imgName", std::string());
    for (const char* k : {"selectPoints", "selectPointsOnMap"}) {
        std::vector<GridPoint> pts;
        // Iterating a JSON null visits nothing, so a null or missing list comes back as an empty
        // vector rather than an absent optional.
        for (const auto& p : j[k]) pts.emplace_back(p.value("x", 0), p.value("y", 0));
        (std::string(k) == "selectPoints" ? d.selectPoints : d.selectPointsOnMap) = std::move(pts);
    }
    d.minX = j.value("minX", 0);
    d.minY = j.value("minY", 0);
    return d;
}

void BM_EditorJsonWrite1000(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& r : Records()) benchmark::DoNotOptimize(WriteBuildingJson(r));
}
BENCHMARK(BM_EditorJsonWrite1000)->Unit(benchmark::kMillisecond);

void BM_NlohmannWrite1000(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& r : Records()) benchmark::DoNotOptimize(NlohmannWrite(r));
}
BENCHMARK(BM_NlohmannWrite1000)->Unit(benchmark::kMillisecond);

void BM_EditorJsonRead1000(benchmark::State& state) {
    std::vector<std::string> texts;
    // The texts are made before the timed loop, so only reading is measured. Each reader gets the
    // output of its own side's writer.
    for (const auto& r : Records()) texts.push_back(WriteBuildingJson(r));
    for (auto _ : state)
        for (const auto& t : texts) benchmark::DoNotOptimize(ReadBuildingJson(t));
}
BENCHMARK(BM_EditorJsonRead1000)->Unit(benchmark::kMillisecond);

void BM_NlohmannRead1000(benchmark::State& state) {
    std::vector<std::string> texts;
    for (const auto& r : Records()) texts.push_back(NlohmannWrite(r));
    for (auto _ : state)
        for (const auto& t : texts) benchmark::DoNotOptimize(NlohmannRead(t));
}
BENCHMARK(BM_NlohmannRead1000)->Unit(benchmark::kMillisecond);

constexpr int kPoints = 10'000'000;

std::vector<Engine::Vec2> WorldPoints() {
    // The size is a power of two so that the callers can wrap with i & 4095 instead of a division:
    // i = 5000 reads point 904.
    std::vector<Engine::Vec2> pts(4096);
    // The fixed seed gives both point cases the same positions.
    Engine::Random::InitState(11);
    for (auto& p : pts)
        p = {Engine::Random::Range(-50000.0f, 50000.0f), Engine::Random::Range(-50000.0f, 0.0f)};
    return pts;
}

void BM_GetPointByPos1e7(benchmark::State& state) {
    CommonUtil::BuildProjection();
    auto pts = WorldPoints();
    for (auto _ : state) {
        // Sums in 64 bits: over 10^7 points, an average x + y beyond about 214 would overflow a
        // 32-bit int. Handing the sum to DoNotOptimize keeps the loop from being removed.
        std::int64_t sum = 0;
        for (int i = 0; i < kPoints; ++i) {
            GridPoint g = CommonUtil::GetPointByPos(pts[static_cast<std::size_t>(i & 4095)], false);
            sum += g.x + g.y;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_GetPointByPos1e7)->Unit(benchmark::kMillisecond);

void BM_InlinedPointExpression1e7(benchmark::State& state) {
    CommonUtil::BuildProjection();
    auto pts = WorldPoints();
    const auto& m = CommonUtil::matrixInv.m;
    const float w = CommonUtil::w, h = CommonUtil::h;
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (int i = 0; i < kPoints; ++i) {
            Engine::Vec2 p = pts[static_cast<std::size_t>(i & 4095)];
            // Applies the matrix to a point with z = 0, so column 2 drops out and column 3 is the
            // translation.
            float px = m[0][0] * p.x + m[0][1] * p.y + m[0][3];
            float py = m[1][0] * p.x + m[1][1] * p.y + m[1][3];
            // Rounds to the nearest column. The floor is needed left of zero: px = -0.6w gives
            // floor(-0.1) = -1, where the cast alone would give 0.
            int x = static_cast<int>(std::floor((px + w / 2) / w));
            float t = -py;
            // Odd columns sit half a cell off. With t = 0.6h an even column gives row 1 and an odd
            // one row 0. The bit test also holds for negative odd x.
            if (x & 1) t -= h / 2;
            int y = static_cast<int>(std::floor((t + h / 2) / h));
            sum += x + y;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_InlinedPointExpression1e7)->Unit(benchmark::kMillisecond);

// Sets both sizes before InitGridDict, then adds a cell for every position within the model's own
// half-open bounds, row by row.
void MakeCells(MapEditorModel& m, int size) {
    m.SetMaxWidth(size);
    m.SetMaxHeight(size);
    m.InitGridDict();
    for (int y = m.mapMinY; y < m.mapMaxY; ++y)
        for (int x = m.mapMinX; x < m.mapMaxX; ++x) m.AddGridInfo(GridEditorInfo(x, y));
}

// Stays 0 until the model case has run, which tells main to leave out the storage row.
double g_bytesPerCell = 0;

void BM_Model1000x1000(benchmark::State& state) {
    for (auto _ : state) {
        // Each pass starts from an empty model, and the cleaning is part of the measured time. The
        // instance is fetched again afterwards rather than held across the call.
        MapEditorModel::CleanModel();
        MakeCells(MapEditorModel::Instance(), 1000);
        benchmark::DoNotOptimize(MapEditorModel::Instance().GridCount());
    }
    MapEditorModel& m = MapEditorModel::Instance();
    // Reads the cells left by the last pass, so it has to come before the final CleanModel.
    g_bytesPerCell = static_cast<double>(m.CellStorageBytes()) / m.GridCount();
    MapEditorModel::CleanModel();
}
BENCHMARK(BM_Model1000x1000)->Unit(benchmark::kMillisecond);

void BM_PlainVectorOfRecords(benchmark::State& state) {
    CommonUtil::SetMapSize(1000, 1000, 1008, 1008);
    for (auto _ : state) {
        std::vector<GridEditorInfo> cells;
        // Reserves the exact count, 1,016,064, so no regrowth is timed. The range -4 to 1003 is
        // 1008 values a side: the 1000 cells plus a margin of 4 at both ends.
        cells.reserve(1008 * 1008);
        for (int y = -4; y < 1004; ++y)
            for (int x = -4; x < 1004; ++x) cells.emplace_back(x, y);
        benchmark::DoNotOptimize(cells.data());
    }
}
BENCHMARK(BM_PlainVectorOfRecords)->Unit(benchmark::kMillisecond);

void BM_BornPoints1000x1000With100Camps(benchmark::State& state) {
    MapEditorModel::CleanModel();
    MapEditorModel& m = MapEditorModel::Instance();
    MakeCells(m, 1000);
    for (int y = m.mapMinY; y < m.mapMaxY; ++y)
        for (int x = m.mapMinX; x < m.mapMaxX; ++x) {
            GridEditorInfo* g = m.GetGridInfoByXY(x, y);
            // The comparison adds 0 or 1, so x = 499 falls in big area 1 and x = 500 in 2. With
            // the same split on y, the map becomes four quadrants.
            g->bigAreaIndex = 1 + (x >= 500);
            g->smallAreaIndex = 1 + (y >= 500);
        }
    auto& camps = MapEditYiJunModel::Instance();
    camps.Reset();
    Engine::Random::InitState(5);
    // Loops on the number of ids held, not on the number of tries, so a random cell that adds no
    // new id is simply followed by another. The absent list is tested first, before size() is
    // asked for.
    while (camps.GetIdList() == std::nullopt || camps.GetIdList()->size() < 100)
        camps.AddOneNewYiJunData(
            CommonUtil::GetIndex(Engine::Random::Range(0, 1000), Engine::Random::Range(0, 1000)));
    auto& born = MapEditorBornpointModel::Instance();
    // Names big areas 1 and 2, each with small areas 1 and 2, matching the quadrants assigned
    // above.
    born.InitCanSetBornPointAreas("1:1,2;2:1,2");
    std::size_t points = 0;
    for (auto _ : state) {
        born.SetBornPointInfo();
        points = born.bornPointDict->PointCount();
    }
    state.counters["points"] = static_cast<double>(points);
    MapEditorModel::CleanModel();
}
BENCHMARK(BM_BornPoints1000x1000With100Camps)->Unit(benchmark::kMillisecond);

}  // namespace

// The first callback pairs each case with its peer, the second reports absolute figures. Cases are
// looked up by their registered names, so renaming a benchmark means changing its string here too.
int main(int argc, char** argv) {
    return Zentho::bench::RunAll(
        argc, argv,
        [](Zentho::bench::PeerReporter& r) {
            r.Pair("BM_EditorJsonWrite1000 beside nlohmann", "BM_EditorJsonWrite1000", "BM_NlohmannWrite1000",
                   1.0);
            r.Pair("BM_EditorJsonRead1000 beside nlohmann", "BM_EditorJsonRead1000", "BM_NlohmannRead1000",
                   1.5);
            r.Pair("BM_GetPointByPos1e7 beside the expression", "BM_GetPointByPos1e7",
                   "BM_InlinedPointExpression1e7", 1.2);
            r.Pair("BM_Model1000x1000 beside a vector", "BM_Model1000x1000", "BM_PlainVectorOfRecords", 1.5);
        },
        [](Zentho::bench::PeerReporter& r) {
            char t[64];
            if (g_bytesPerCell > 0) {
                std::snprintf(t, sizeof t, "%.1f MB", g_bytesPerCell * 1008 * 1008 / 1e6);
                // With 1,016,064 cells, the 200 MB limit allows about 196 bytes a cell.
                r.Value("cell store, 1008 x 1008 cells", t, "< 200 MB",
                        g_bytesPerCell * 1008 * 1008 / 1e6 < 200);
            }
            // The result is null when the case did not run, for example when a command-line filter
            // left it out.
            if (const auto* f = r.Find("BM_BornPoints1000x1000With100Camps")) {
                std::snprintf(t, sizeof t, "%.2f ms", f->ns / 1e6);
                r.Value("born points, 1000 x 1000, 100 camps", t, "< 100 ms", f->ns / 1e6 < 100);
            }
        });
}
