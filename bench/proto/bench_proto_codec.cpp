// Our codec beside libprotobuf's generated code for the same schema: a chat message, an item list of 200
// objects and a header-only message one by one; a small message into a buffer that once held a large one;
// a shuffled mix of large and small records, decoded against three ways of using libprotobuf; registry
// lookups.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/common/PeerReport.h"
#include "core/cmd_004.pb.h"
#include "core/cmd_014.pb.h"
#include "proto/codec/Codec.h"
#include "proto/core/CommandFactory.h"

namespace {

using namespace Zentho::proto;

const MessageDesc& Desc(const char* name) {
    const MessageDesc* d = FindMessage(name);
    if (!d) std::abort();
    return *d;
}

std::string ChatBody() {
    Record r(Desc("c_sSendChatMsg"));
    r.setUInt32("channelType", 2);
    r.setUInt64("thisId", 0x0123456789ABCDEFull);
    r.setUInt64("tarThisId", 987654321);
    r.setString("name", "Commander of the North");
    r.setUInt32("zone", 17);
    r.setUInt32("faceId", 1005);
    r.setUInt32("frameId", 3);
    r.setUInt32("state", 1);
    r.setUInt64("guildId", 44001);
    r.setString("guildName", "Iron Wolves");
    r.setUInt32("officialPos", 2);
    r.setUInt64("opMsec", 1766800000123ull);
    r.setUInt32("msgType", 1);
    r.setString("msgText", "Meet at the river crossing after the reset, bring siege troops.");
    r.setUInt32("sex", 1);
    return Encode(r);
}

std::string ObjectsBody() {
    Record r(Desc("s_cSendUserObjectData"));
    r.setUInt32("reason", 1);
    r.setUInt32("size", 200);
    for (uint32_t i = 0; i < 200; ++i) {
        Record& o = r.addRecord("data");
        o.setUInt64("thisId", 100000000000ull + i);
        o.setUInt32("id", 20000 + i);
        o.setUInt32("num", i * 3 + 1);
        o.setUInt32("effectId", i % 5);
        o.setUInt32("deadline", 1766800000 + i);
        o.setUInt32("strengLv", i % 10);
        o.mutableNumbers("skills") = {i, i + 1, 300 + i};
        Record& kv = o.addRecord("prop");
        kv.setUInt32("key", 1);
        kv.setUInt32("val", i * 100);
    }
    return Encode(r);
}

std::string HeaderBody() {
    Record r(Desc("c_sGetUserFrameData"));
    r.setUInt32("dwTimestamp", 1766800000);
    return Encode(r);
}

std::string ItemsBody(uint32_t count, uint32_t seed) {
    Record r(Desc("s_cSendUserObjectData"));
    r.setUInt32("reason", 1 + seed % 3);
    r.setUInt32("size", count);
    for (uint32_t i = 0; i < count; ++i) {
        Record& o = r.addRecord("data");
        o.setUInt64("thisId", 100000000000ull + seed * 1000 + i);
        o.setUInt32("id", 20000 + i);
        o.setUInt32("num", i * 3 + 1);
        o.setUInt32("deadline", 1766800000 + i);
        o.mutableNumbers("skills") = {i + 1, seed + 2};
    }
    return Encode(r);
}

std::string ChatBodyOf(uint32_t seed) {
    Record r(Desc("c_sSendChatMsg"));
    r.setUInt32("channelType", 1 + seed % 4);
    r.setUInt64("thisId", 0x0123456789ABCDEFull + seed);
    r.setString("name", "Commander " + std::to_string(seed));
    r.setUInt32("zone", 17);
    r.setUInt32("msgType", 1);
    r.setString("msgText", std::string(20 + seed % 40, 'a' + static_cast<char>(seed % 26)));
    return Encode(r);
}

template <const char* Name, std::string (*Body)()>
void OursEncode(benchmark::State& state) {
    const auto r = Decode(Desc(Name), Body());
    for (auto _ : state) {
        std::string out = Encode(*r);
        benchmark::DoNotOptimize(out);
    }
}

template <typename Peer, std::string (*Body)()>
void PeerEncode(benchmark::State& state) {
    Peer m;
    m.ParseFromString(Body());
    for (auto _ : state) {
        std::string out = m.SerializeAsString();
        benchmark::DoNotOptimize(out);
    }
}

template <const char* Name, std::string (*Body)()>
void OursDecode(benchmark::State& state) {
    const std::string body = Body();
    const MessageDesc& d = Desc(Name);
    for (auto _ : state) {
        auto r = Decode(d, body);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

template <typename Peer, std::string (*Body)()>
void PeerDecode(benchmark::State& state) {
    const std::string body = Body();
    for (auto _ : state) {
        Peer m;
        bool ok = m.ParseFromString(body);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(m);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

constexpr char kChat[] = "c_sSendChatMsg";
constexpr char kObjects[] = "s_cSendUserObjectData";
constexpr char kHeader[] = "c_sGetUserFrameData";

BENCHMARK(OursEncode<kChat, ChatBody>)->Name("BM_ChatEncode_Ours");
BENCHMARK(PeerEncode<ProtoCmd::c_sSendChatMsg, ChatBody>)->Name("BM_ChatEncode_Peer");
BENCHMARK(OursDecode<kChat, ChatBody>)->Name("BM_ChatDecode_Ours");
BENCHMARK(PeerDecode<ProtoCmd::c_sSendChatMsg, ChatBody>)->Name("BM_ChatDecode_Peer");
BENCHMARK(OursEncode<kObjects, ObjectsBody>)->Name("BM_Objects200Encode_Ours");
BENCHMARK(PeerEncode<ProtoCmd::s_cSendUserObjectData, ObjectsBody>)->Name("BM_Objects200Encode_Peer");
BENCHMARK(OursDecode<kObjects, ObjectsBody>)->Name("BM_Objects200Decode_Ours");
BENCHMARK(PeerDecode<ProtoCmd::s_cSendUserObjectData, ObjectsBody>)->Name("BM_Objects200Decode_Peer");
BENCHMARK(OursEncode<kHeader, HeaderBody>)->Name("BM_HeaderOnlyEncode_Ours");
BENCHMARK(PeerEncode<ProtoCmd::c_sGetUserFrameData, HeaderBody>)->Name("BM_HeaderOnlyEncode_Peer");
BENCHMARK(OursDecode<kHeader, HeaderBody>)->Name("BM_HeaderOnlyDecode_Ours");
BENCHMARK(PeerDecode<ProtoCmd::c_sGetUserFrameData, HeaderBody>)->Name("BM_HeaderOnlyDecode_Peer");

// A small record into a buffer that once held a 1 MiB body, as a sender that reuses one buffer sees it,
// and into a fresh one. The peer gets the same buffer.
std::string LargeBuffer() {
    std::string big(1 << 20, 'x');
    big.clear();  // keeps its capacity
    return big;
}

void BM_SmallEncodeReusedBuffer_Ours(benchmark::State& state) {
    const auto r = Decode(Desc(kChat), ChatBody());
    std::string out = LargeBuffer();
    for (auto _ : state) {
        out.clear();
        EncodeTo(*r, out);
        benchmark::DoNotOptimize(out.data());
    }
}
void BM_SmallEncodeReusedBuffer_Peer(benchmark::State& state) {
    ProtoCmd::c_sSendChatMsg m;
    m.ParseFromString(ChatBody());
    std::string out = LargeBuffer();
    for (auto _ : state) {
        out.clear();
        m.SerializeToString(&out);
        benchmark::DoNotOptimize(out.data());
    }
}
void BM_SmallEncodeFreshBuffer_Ours(benchmark::State& state) {
    const auto r = Decode(Desc(kChat), ChatBody());
    for (auto _ : state) {
        std::string out;
        EncodeTo(*r, out);
        benchmark::DoNotOptimize(out.data());
    }
}
void BM_SmallEncodeFreshBuffer_Peer(benchmark::State& state) {
    ProtoCmd::c_sSendChatMsg m;
    m.ParseFromString(ChatBody());
    for (auto _ : state) {
        std::string out;
        m.SerializeToString(&out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_SmallEncodeReusedBuffer_Ours);
BENCHMARK(BM_SmallEncodeReusedBuffer_Peer);
BENCHMARK(BM_SmallEncodeFreshBuffer_Ours);
BENCHMARK(BM_SmallEncodeFreshBuffer_Peer);

// A shuffled mix of 30 item lists (20 to 80 items) and 30 chat messages, not one hot message: the caches
// and branch predictors see what a client's receive loop sees.
struct Mix {
    std::vector<std::string> bodies;
    std::vector<bool> large;
    size_t bytes = 0;
    Mix() {
        std::mt19937 rng(11);
        for (uint32_t i = 0; i < 30; ++i) {
            bodies.push_back(ItemsBody(20 + rng() % 61, i));
            large.push_back(true);
            bodies.push_back(ChatBodyOf(i));
            large.push_back(false);
        }
        std::vector<size_t> order(bodies.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), rng);
        std::vector<std::string> b;
        std::vector<bool> l;
        for (size_t i : order) {
            b.push_back(bodies[i]);
            l.push_back(large[i]);
            bytes += bodies[i].size();
        }
        bodies = std::move(b);
        large = std::move(l);
    }
};
const Mix& TheMix() {
    static const Mix mix;
    return mix;
}

void BM_MixDecode_Ours(benchmark::State& state) {
    const Mix& mix = TheMix();
    const MessageDesc& items = Desc(kObjects);
    const MessageDesc& chat = Desc(kChat);
    for (auto _ : state)
        for (size_t i = 0; i < mix.bodies.size(); ++i) {
            auto r = Decode(mix.large[i] ? items : chat, mix.bodies[i]);
            benchmark::DoNotOptimize(r);
        }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * mix.bytes));
}
// Three peers: a fresh message per body, a fresh message on a reused arena, and one message per type reused.
void BM_MixDecodeFresh_Peer(benchmark::State& state) {
    const Mix& mix = TheMix();
    for (auto _ : state)
        for (size_t i = 0; i < mix.bodies.size(); ++i) {
            if (mix.large[i]) {
                ProtoCmd::s_cSendUserObjectData m;
                benchmark::DoNotOptimize(m.ParseFromString(mix.bodies[i]));
            } else {
                ProtoCmd::c_sSendChatMsg m;
                benchmark::DoNotOptimize(m.ParseFromString(mix.bodies[i]));
            }
        }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * mix.bytes));
}
void BM_MixDecodeArena_Peer(benchmark::State& state) {
    const Mix& mix = TheMix();
    google::protobuf::ArenaOptions opts;
    opts.start_block_size = 64 << 10;
    for (auto _ : state) {
        google::protobuf::Arena arena(opts);
        for (size_t i = 0; i < mix.bodies.size(); ++i) {
            if (mix.large[i]) {
                auto* m = google::protobuf::Arena::CreateMessage<ProtoCmd::s_cSendUserObjectData>(&arena);
                benchmark::DoNotOptimize(m->ParseFromString(mix.bodies[i]));
            } else {
                auto* m = google::protobuf::Arena::CreateMessage<ProtoCmd::c_sSendChatMsg>(&arena);
                benchmark::DoNotOptimize(m->ParseFromString(mix.bodies[i]));
            }
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * mix.bytes));
}
void BM_MixDecodeReused_Peer(benchmark::State& state) {
    const Mix& mix = TheMix();
    ProtoCmd::s_cSendUserObjectData items;
    ProtoCmd::c_sSendChatMsg chat;
    for (auto _ : state)
        for (size_t i = 0; i < mix.bodies.size(); ++i) {
            if (mix.large[i])
                benchmark::DoNotOptimize(items.ParseFromString(mix.bodies[i]));
            else
                benchmark::DoNotOptimize(chat.ParseFromString(mix.bodies[i]));
        }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * mix.bytes));
}
// Ours has one decode form, so it stands beside each of the three peers.
BENCHMARK(BM_MixDecode_Ours)->Name("BM_MixDecodeFresh_Ours");
BENCHMARK(BM_MixDecodeFresh_Peer);
BENCHMARK(BM_MixDecode_Ours)->Name("BM_MixDecodeArena_Ours");
BENCHMARK(BM_MixDecodeArena_Peer);
BENCHMARK(BM_MixDecode_Ours)->Name("BM_MixDecodeReused_Ours");
BENCHMARK(BM_MixDecodeReused_Peer);

// The same mix encoded, our records and the peer's messages built from the same bodies, into one reused
// buffer.
void BM_MixEncode_Ours(benchmark::State& state) {
    const Mix& mix = TheMix();
    std::vector<Record> recs;
    for (size_t i = 0; i < mix.bodies.size(); ++i)
        recs.push_back(*Decode(Desc(mix.large[i] ? kObjects : kChat), mix.bodies[i]));
    std::string out = LargeBuffer();
    for (auto _ : state)
        for (const Record& r : recs) {
            out.clear();
            EncodeTo(r, out);
            benchmark::DoNotOptimize(out.data());
        }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * mix.bytes));
}
void BM_MixEncode_Peer(benchmark::State& state) {
    const Mix& mix = TheMix();
    std::vector<std::unique_ptr<google::protobuf::MessageLite>> msgs;
    for (size_t i = 0; i < mix.bodies.size(); ++i) {
        std::unique_ptr<google::protobuf::MessageLite> m;
        if (mix.large[i])
            m = std::make_unique<ProtoCmd::s_cSendUserObjectData>();
        else
            m = std::make_unique<ProtoCmd::c_sSendChatMsg>();
        m->ParseFromString(mix.bodies[i]);
        msgs.push_back(std::move(m));
    }
    std::string out = LargeBuffer();
    for (auto _ : state)
        for (const auto& m : msgs) {
            out.clear();
            m->SerializeToString(&out);
            benchmark::DoNotOptimize(out.data());
        }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * mix.bytes));
}
BENCHMARK(BM_MixEncode_Ours);
BENCHMARK(BM_MixEncode_Peer);

void GetType(benchmark::State& state) {
    // Walks keys of several groups, holes included, so the branch predictor does not learn one answer.
    static const uint32_t keys[][2] = {{1, 1},  {14, 93}, {101, 254}, {14, 6},
                                       {4, 27}, {9, 150}, {65, 1},    {52, 40}};
    size_t i = 0;
    for (auto _ : state) {
        const auto& k = keys[i++ & 7];
        benchmark::DoNotOptimize(Cmd::CommandFactory::getType(k[0], k[1]));
    }
}
BENCHMARK(GetType)->Name("BM_CommandFactoryGetType");

}  // namespace

int main(int argc, char** argv) {
    return Zentho::bench::RunAll(argc, argv, [](Zentho::bench::PeerReporter& r) {
        r.Aim("BM_SmallEncodeReusedBuffer", 2.0);
        r.Aim("BM_MixDecodeReused", 1.0);
    });
}
