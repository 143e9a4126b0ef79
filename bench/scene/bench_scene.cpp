// Scene helpers against their floors: the keyword tree's exact lookup against one hash lookup of the whole
// key; tile <-> world round trips against a bare matrix multiply and floor; strips of a tile set against
// sorting the same ids.

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/common/PeerReport.h"
#include "mapgrid/CommonUtil.h"
#include "scene/EntryWordTool.h"
#include "scene/MapUtils.h"

namespace {

constexpr int kEntries = 100000;
constexpr int kQueries = 1000000;

// `keys` may hold duplicates: about a fifth of the 100,000 have two units, and only 60 * 60 =
// 3,600 such keys exist. An entry's id is its index here.
struct Corpus {
    std::vector<std::u16string> keys;
    std::vector<std::u16string> queries;
};

// Keys of 2 to 6 units drawn from 60 common CJK characters; queries are mostly keys, some misses.
const Corpus& Words() {
    // Built once, on the first call, and shared by the three word benchmarks. The fixed seed gives
    // them the same keys and queries in the same order.
    static const Corpus c = [] {
        Corpus out;
        std::mt19937 rng(7);
        // Both bounds are inclusive, hence `kEntries - 1` for the last valid index.
        std::uniform_int_distribution<int> len(2, 6), unit(0, 59), pick(0, kEntries - 1), miss(0, 9);
        for (int i = 0; i < kEntries; ++i) {
            std::u16string k;
            for (int n = len(rng); n > 0; --n) k.push_back(static_cast<char16_t>(0x4E00 + unit(rng)));
            out.keys.push_back(std::move(k));
        }
        for (int i = 0; i < kQueries; ++i) {
            std::u16string q = out.keys[pick(rng)];
            // One query in ten gets a unit that no key contains, so it must miss, yet everything
            // before that unit is a whole key.
            if (miss(rng) == 0) q.push_back(u'x');
            out.queries.push_back(std::move(q));
        }
        return out;
    }();
    return c;
}

void EntryWordSearch_Ours(benchmark::State& state) {
    const Corpus& c = Words();
    Zentho::game::EntryWordTool tree;
    // The tree is filled before the timed loop, so only searches are measured.
    for (int i = 0; i < kEntries; ++i) tree.AddOneEntry(std::u16string_view(c.keys[i]), i, float(i % 7));
    std::size_t q = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tree.Search(std::u16string_view(c.queries[q])));
        if (++q == c.queries.size()) q = 0;
    }
}
BENCHMARK(EntryWordSearch_Ours);

void EntryWordSearch_Peer(benchmark::State& state) {
    const Corpus& c = Words();
    std::unordered_map<std::u16string, std::vector<int>> map;
    // A vector per key keeps the ids of duplicate keys together, where a plain int would hold just
    // one.
    for (int i = 0; i < kEntries; ++i) map[c.keys[i]].push_back(i);
    std::size_t q = 0;
    for (auto _ : state) {
        auto it = map.find(c.queries[q]);
        // Yields a pointer to the ids, or null on a miss, so no vector is copied.
        benchmark::DoNotOptimize(it == map.end() ? nullptr : &it->second);
        if (++q == c.queries.size()) q = 0;
    }
}
BENCHMARK(EntryWordSearch_Peer);

// Beside the exact lookup: the walk along the path that gathers every shorter key's ids.
void EntryWordSearchStack(benchmark::State& state) {
    const Corpus& c = Words();
    Zentho::game::EntryWordTool tree;
    for (int i = 0; i < kEntries; ++i) tree.AddOneEntry(std::u16string_view(c.keys[i]), i, float(i % 7));
    std::size_t q = 0;
    for (auto _ : state) {
        // Queries ending in `x` still have a whole key as their prefix.
        benchmark::DoNotOptimize(tree.SearchStack(std::u16string_view(c.queries[q])));
        if (++q == c.queries.size()) q = 0;
    }
}
BENCHMARK(EntryWordSearchStack);

struct GridSetup {
    Engine::Mat4 m, inv;
    Engine::Vec2 cell;
    GridSetup() {
        // Must come before the reads below, which copy the shared matrices and cell size it
        // prepares.
        VorlinMapEditor::CommonUtil::BuildProjection();
        m = VorlinMapEditor::CommonUtil::matrixNor;
        inv = VorlinMapEditor::CommonUtil::matrixInv;
        cell = {VorlinMapEditor::CommonUtil::w, VorlinMapEditor::CommonUtil::h};
    }
};

void TileRoundTrip_Ours(benchmark::State& state) {
    const GridSetup g;
    // `x` sweeps -500 to 499, then wraps and moves `y` up one, so a row takes 1,000 iterations.
    // `y` has no wrap of its own.
    std::int32_t x = -500, y = -500;
    for (auto _ : state) {
        const Engine::Vec3 p = Tavok::MapUtils::TileToWorld(g.m, g.cell, x, y);
        const auto t = Tavok::MapUtils::WorldToTile(g.inv, g.cell, {p.x, p.y});
        benchmark::DoNotOptimize(t);
        if (++x == 500) x = -500, ++y;
    }
}
BENCHMARK(TileRoundTrip_Ours);

// The floor: the same two matrix multiplies and floors with no odd-column rule.
void TileRoundTrip_Peer(benchmark::State& state) {
    const GridSetup g;
    std::int32_t x = -500, y = -500;
    for (auto _ : state) {
        // The minus on `y` is undone by the one in the way back: row 3 goes to -3 cell heights and
        // returns as 3.
        const Engine::Vec3 p = g.m.MultiplyPoint({g.cell.x * x, -g.cell.y * y, 0});
        const Engine::Vec3 q = g.inv.MultiplyPoint({p.x, p.y, 0});
        // Floor comes before the cast because a cast cuts towards zero: -2.5 must give -3, not -2.
        const std::pair<int, int> t{static_cast<int>(std::floor(q.x / g.cell.x)),
                                    static_cast<int>(std::floor(-q.y / g.cell.y))};
        benchmark::DoNotOptimize(t);
        if (++x == 500) x = -500, ++y;
    }
}
BENCHMARK(TileRoundTrip_Peer);

// Draws 100,000 positions from a 601 by 601 square, so ids can repeat. The fixed seed gives both
// sides the same list.
std::vector<std::int64_t> RandomTiles() {
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> c(-300, 300);
    std::vector<std::int64_t> t;
    for (int i = 0; i < 100000; ++i) t.push_back(Tavok::MapUtils::GetCompressedTilePos(c(rng), c(rng)));
    return t;
}

void GetRegions_Ours(benchmark::State& state) {
    const GridSetup g;
    const auto tiles = RandomTiles();
    for (auto _ : state) {
        // Each pass starts from the same unsorted ids, and the copy is timed on both sides.
        auto copy = tiles;
        benchmark::DoNotOptimize(Tavok::MapUtils::GetRegions(copy, g.m, g.cell).data());
    }
}
BENCHMARK(GetRegions_Ours)->Unit(benchmark::kMillisecond);

void GetRegions_Peer(benchmark::State& state) {
    const auto tiles = RandomTiles();
    for (auto _ : state) {
        // Needed because the sort works in place; without it, later passes would sort a sorted
        // list.
        auto copy = tiles;
        std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(GetRegions_Peer)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return Zentho::bench::RunAll(argc, argv, [](Zentho::bench::PeerReporter& r) {
        // The names are those of the benchmarks without `_Ours` and `_Peer`, so renaming a
        // benchmark means renaming its aim.
        r.Aim("EntryWordSearch", 2.0);
        r.Aim("TileRoundTrip", 1.2);
        r.Aim("GetRegions", 3.0);
    });
}
