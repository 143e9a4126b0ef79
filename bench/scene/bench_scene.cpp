// Scene helpers against their floors: the keyword tree's exact lookup against one hash lookup of the whole
// key.

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/common/PeerReport.h"
#include "scene/EntryWordTool.h"

namespace {

constexpr int kEntries = 100000;
constexpr int kQueries = 1000000;

struct Corpus {
    std::vector<std::u16string> keys;
    std::vector<std::u16string> queries;
};

// Keys of 2 to 6 units drawn from 60 common CJK characters; queries are mostly keys, some misses.
const Corpus& Words() {
    static const Corpus c = [] {
        Corpus out;
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> len(2, 6), unit(0, 59), pick(0, kEntries - 1), miss(0, 9);
        for (int i = 0; i < kEntries; ++i) {
            std::u16string k;
            for (int n = len(rng); n > 0; --n) k.push_back(static_cast<char16_t>(0x4E00 + unit(rng)));
            out.keys.push_back(std::move(k));
        }
        for (int i = 0; i < kQueries; ++i) {
            std::u16string q = out.keys[pick(rng)];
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
    for (int i = 0; i < kEntries; ++i) map[c.keys[i]].push_back(i);
    std::size_t q = 0;
    for (auto _ : state) {
        auto it = map.find(c.queries[q]);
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
        benchmark::DoNotOptimize(tree.SearchStack(std::u16string_view(c.queries[q])));
        if (++q == c.queries.size()) q = 0;
    }
}
BENCHMARK(EntryWordSearchStack);

}  // namespace

int main(int argc, char** argv) {
    return Zentho::bench::RunAll(argc, argv,
                                 [](Zentho::bench::PeerReporter& r) { r.Aim("EntryWordSearch", 2.0); });
}
