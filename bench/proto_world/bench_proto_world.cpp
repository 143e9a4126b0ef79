// Encode and decode of two heavy world records, our table-driven codec beside libprotobuf's generated
// code: a map-screen batch of 500 crews and a skill-remould reply with 50 full hero records. Every value
// is non-zero, so both encoders must write the same bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/common/PeerReport.h"
#include "bench/proto_common/CodecPeerBench.h"
#include "world/cmd_005.pb.h"
#include "world/cmd_037.pb.h"

namespace {

using Zentho::proto::bench::RegisterCodecPair;

// Fills the batch from the crew index alone, with no random values, so repeated calls with the
// same count build equal messages. `count` also goes into `size`, which therefore matches the
// number of `data` entries.
ProtoCmd::stMapCrewDataMapScreenUserCmd MakeCrews(int count) {
    ProtoCmd::stMapCrewDataMapScreenUserCmd m;
    m.set_size(static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i) {
        const uint32_t n = static_cast<uint32_t>(i);
        auto* pos = m.add_data();
        auto* map = pos->mutable_parentfield();
        auto* crew = map->mutable_parentfield();
        // The 64-bit base keeps the id above 32 bits; `n` alone would be a small number.
        crew->set_tempid(0x100000000ull + n);
        crew->set_userid(0x7000000000000000ull + n * 17);
        crew->set_username("crew-" + std::to_string(i));
        crew->set_crewtype(1);
        // Runs from 80 to 99, below the maximum of 100 set next: crew 25 gets 80 + 5 = 85.
        crew->set_morale(80 + n % 20);
        crew->set_moralemax(100);
        for (uint32_t g = 0; g < 3; ++g) {
            auto* general = crew->add_general();
            general->set_gid(1000 + g);
            general->set_soldiercnt(5000 + n);
            general->set_soldiermaxcnt(10000);
        }
        crew->set_soldiertype(2);
        crew->set_detailsoldiertype(21);
        crew->set_state(2);
        // The + 1 here and in `param1` keeps crew 0 off zero; it gets 1 and 1.
        crew->set_citytempid(n + 1);
        crew->set_param1(n * 3 + 1);
        crew->set_autogoback(1);
        // Four tiles a crew without overlap: crew 0 takes 200000 to 200003, crew 1 starts at
        // 200004.
        for (uint32_t t = 0; t < 4; ++t) crew->add_affecttileidxs(200000 + n * 4 + t);
        // Integer division puts ten crews in a league: 0 to 9 share the base id, 10 to 19 the
        // next.
        crew->set_leagueid(0x200000000ull + n / 10);
        crew->set_official(3);
        crew->set_nationnameid(12);
        crew->set_nationcolorid(4);
        crew->set_wklevel(9);
        crew->set_beautyid(77);
        crew->add_animalids(5);
        crew->add_animalids(300);
        // The explicit length of 4 is needed because the second byte is zero; built from the bare
        // literal, the string would stop after one byte.
        map->set_bystate(std::string("\x01\x00\x02\x08", 4));
        pos->set_movetgttype(3);
        pos->set_fromtileidx(120000 + n);
        pos->set_curtileidx(120001 + n);
        // The times keep their order within a crew: current tile reached, then now (500 later),
        // next tile (1000), target (60000).
        pos->set_curtilereachtime(1767000000000ull + n);
        pos->set_curtime(1767000000500ull + n);
        pos->set_nexttileidx(120002 + n);
        pos->set_nexttilereachtime(1767000001000ull + n);
        pos->set_targettileidx(130000 + n);
        pos->set_targettilereachtime(1767000060000ull + n);
        // Goes from 1 to 7 while `resttilecnt` falls from 40 to 34, so the two add up to 41 for
        // each crew.
        pos->set_fintilecnt(n % 7 + 1);
        pos->set_resttilecnt(40 - n % 7);
        pos->set_routelen(47);
    }
    return m;
}

// Appends to the repeated fields without clearing them, so `h` must be a fresh record; a second
// call on it would double the lists.
void FillHero(ProtoCmd::stHeroData* h, uint32_t n) {
    h->set_thisid(0x300000000ull + n);
    h->set_id(10000 + n);
    h->set_level(60);
    h->set_stamina(120);
    h->set_star(5);
    h->set_schedulenum(3);
    h->set_awake(1);
    h->set_status(2);
    h->set_lock(1);
    h->set_point(40);
    h->set_exp(123456789);
    h->set_location(1);
    h->set_maxstamina(150);
    h->set_heroscore(98765);
    h->set_honour(4);
    h->set_animalthisid(0x400000000ull + n);
    for (uint32_t i = 0; i < 2; ++i) {
        auto* a = h->add_addition();
        a->set_type(i + 1);
        a->set_idx(i + 1);
        a->set_skillid(5000 + i);
        a->set_skilllv(3);
    }
    for (uint32_t i = 0; i < 6; ++i) {
        auto* p = h->add_props();
        p->set_propid(i + 1);
        p->set_propval(1000 + i * 10);
        p->set_proptoal(2000 + i * 10);
        p->set_percent(150);
    }
    for (uint32_t i = 0; i < 2; ++i) {
        auto* s = h->add_suits();
        s->set_suitid(300 + i);
        s->set_suitval(4);
    }
    for (uint32_t i = 0; i < 4; ++i) {
        auto* s = h->add_skills();
        s->set_pos(i + 1);
        s->set_skillid(7000 + i);
        s->set_skilllv(10);
        s->set_skillstar(2);
    }
    for (uint32_t i = 0; i < 6; ++i) {
        auto* e = h->add_equips();
        e->set_pos(i + 1);
        // A stride of 8 leaves room for the six ids: hero 0 uses offsets 0 to 5, hero 1 uses 8 to
        // 13.
        e->set_thisid(0x500000000ull + n * 8 + i);
    }
    for (uint32_t i = 0; i < 2; ++i) {
        auto* s = h->add_stlist();
        s->set_status(i + 1);
        s->set_endtime(1767003600 + i);
    }
    for (uint32_t i = 0; i < 4; ++i) {
        auto* k = h->add_kits();
        k->set_pos(i + 1);
        // Here the stride equals the four kits, so ids run on without gaps: hero 0 has offsets 0
        // to 3, hero 1 has 4 to 7.
        k->set_thisid(0x600000000ull + n * 4 + i);
        k->set_unlock(1);
        k->set_kitid(800 + i);
    }
    for (uint32_t i = 0; i < 3; ++i) {
        auto* j = h->add_equipjinjie();
        j->set_idx(i + 1);
        j->set_num(12);
    }
}

ProtoCmd::s_cSkillRemouldUserCmd MakeHeroes(int count) {
    ProtoCmd::s_cSkillRemouldUserCmd m;
    m.set_size(static_cast<uint32_t>(count));
    m.set_type(2);
    m.set_endtime(1767086400);
    // Each hero is filled in place inside the message, before the next one is added.
    for (int i = 0; i < count; ++i) FillHero(m.add_data(), static_cast<uint32_t>(i));
    return m;
}

// The initialiser runs for its side effect, so that both pairs are registered before `main` calls
// `RunAll`. Nothing reads the value.
[[maybe_unused]] const int kRegistered = [] {
    // The count in the row's name and the one in its factory are separate; change them together.
    RegisterCodecPair("bench_proto_world", "MapCrews500", "stMapCrewDataMapScreenUserCmd",
                      [] { return MakeCrews(500); });
    RegisterCodecPair("bench_proto_world", "SkillRemould50Heroes", "s_cSkillRemouldUserCmd",
                      [] { return MakeHeroes(50); });
    return 0;
}();

}  // namespace

int main(int argc, char** argv) {
    return Zentho::bench::RunAll(argc, argv);
}
