// Encode and decode of a guild member list of 100 members and of a first-occupation ranking with 100
// places, our table-driven codec beside libprotobuf's generated code, and what the registry costs at
// start-up. No value is at its default, so both encoders must write the same bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "bench/common/PeerReport.h"
#include "bench/proto_common/CodecPeerBench.h"
#include "events/cmd_009.pb.h"
#include "events/cmd_012.pb.h"

namespace {

using Zentho::proto::MessageDesc;
using Zentho::proto::bench::RegisterCodecPair;

ProtoCmd::s_cSendGuildMemberList MakeMembers(int count) {
    ProtoCmd::s_cSendGuildMemberList m;
    m.set_size(static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i) {
        const uint32_t n = static_cast<uint32_t>(i) + 1;
        auto* g = m.add_data();
        g->set_id(0x100000000ull + n);
        g->set_name("member-" + std::to_string(n));
        g->set_official(n % 6 + 1);
        g->set_groupid(0x200000000ull + n / 10);
        g->set_isgroupleader(n % 10 == 1 ? 1 : 2);
        g->set_powerval(150000 + n * 37);
        g->set_stateid(n % 9 + 1);
        g->mutable_pos()->set_x(300 + n);
        g->mutable_pos()->set_y(700 + n);
        g->set_totalgongxian(90000 + n);
        g->set_weekgongxian(3000 + n);
        g->set_totalzhangong(400000 + n);
        g->set_weekzhangong(12000 + n);
        g->set_totaljuanxian(50000 + n);
        g->set_weekjuanxian(800 + n);
        g->set_faceid(100 + n % 30);
        g->set_frameid(200 + n % 5);
        g->set_gender(n % 2 + 1);
        g->set_seasonzhangong(600000 + n);
        g->set_seasonrobtilecnt(40 + n);
        g->set_seasonaddupcityhp(25000 + n);
        g->set_seasonoccupynbcnt(n % 4 + 1);
        g->set_seasonkillliukoucnt(n % 50 + 1);
    }
    return m;
}

ProtoCmd::s_BizActRqFirstOccpyRank MakeRanking(int count) {
    ProtoCmd::s_BizActRqFirstOccpyRank m;
    m.set_level(6);
    m.set_settlement(1);
    m.set_endtime(1767086400);
    m.set_rank(12);
    m.set_descbg(3);
    m.set_nameid(40012);
    m.set_heroicon(1005);
    m.set_ranking(1);
    m.set_descimg("rank_bg_6");
    m.set_time(1767000000123ull);
    m.set_size(static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i) {
        const uint32_t n = static_cast<uint32_t>(i) + 1;
        auto* item = m.add_data();
        item->set_rank(n);
        item->set_userid(0x300000000ull + n * 13);
        item->set_faceid(100 + n % 30);
        item->set_frameid(200 + n % 5);
        item->set_time(1767000000000ull + n * 1000);
        for (uint32_t h = 0; h < 3; ++h) {
            auto* hero = item->add_crew();
            hero->set_heroid(10000 + n * 3 + h);
            hero->set_level(40 + h);
            hero->set_star(h + 3);
            hero->set_honour(h + 1);
        }
        item->set_name("player-" + std::to_string(n));
    }
    return m;
}

[[maybe_unused]] const int kRegistered = [] {
    RegisterCodecPair("bench_proto_events", "GuildMembers100", "s_cSendGuildMemberList",
                      [] { return MakeMembers(100); });
    RegisterCodecPair("bench_proto_events", "FirstOccpyRank100", "s_BizActRqFirstOccpyRank",
                      [] { return MakeRanking(100); });
    return 0;
}();

// The key table is constant-initialised, so start-up builds nothing; this is the cost of what a first
// user does instead: look every possible key up once (the 1,797 hits among 65,536 keys).
void BM_Registry_EveryKeyOnce(benchmark::State& state) {
    for (auto _ : state) {
        uint32_t hits = 0;
        for (uint32_t key = 0; key < 65536; ++key)
            hits += Cmd::CommandFactory::getType(key >> 8, key & 0xFF) != nullptr;
        if (hits != 1797) state.SkipWithError("registry does not hold 1,797 keys");
        benchmark::DoNotOptimize(hits);
    }
}

// A cold process's first lookup, timed once per run: that is the whole start-up cost (aim: under 1 ms).
void BM_Registry_FirstLookupInProcess(benchmark::State& state) {
    static const double firstMs = [] {
        const auto t0 = std::chrono::steady_clock::now();
        const MessageDesc* d = Cmd::CommandFactory::getType(9, 24);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(d);
        return std::chrono::duration<double, std::milli>(t1 - t0).count();
    }();
    for (auto _ : state) benchmark::DoNotOptimize(Cmd::CommandFactory::getType(12, 50));
    state.counters["first_lookup_ms"] = firstMs;
}

BENCHMARK(BM_Registry_EveryKeyOnce);
BENCHMARK(BM_Registry_FirstLookupInProcess);

}  // namespace

int main(int argc, char** argv) {
    return Zentho::bench::RunAll(argc, argv);
}
