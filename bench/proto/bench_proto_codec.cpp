// Encode and decode of a chat message, an item list of 200 objects and a header-only message with our
// codec beside libprotobuf's generated code for the same schema; registry lookups.
#include <benchmark/benchmark.h>

#include <string>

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

BENCHMARK(OursEncode<kChat, ChatBody>)->Name("Chat/Encode/ours");
BENCHMARK(PeerEncode<ProtoCmd::c_sSendChatMsg, ChatBody>)->Name("Chat/Encode/libprotobuf");
BENCHMARK(OursDecode<kChat, ChatBody>)->Name("Chat/Decode/ours");
BENCHMARK(PeerDecode<ProtoCmd::c_sSendChatMsg, ChatBody>)->Name("Chat/Decode/libprotobuf");
BENCHMARK(OursEncode<kObjects, ObjectsBody>)->Name("Objects200/Encode/ours");
BENCHMARK(PeerEncode<ProtoCmd::s_cSendUserObjectData, ObjectsBody>)->Name("Objects200/Encode/libprotobuf");
BENCHMARK(OursDecode<kObjects, ObjectsBody>)->Name("Objects200/Decode/ours");
BENCHMARK(PeerDecode<ProtoCmd::s_cSendUserObjectData, ObjectsBody>)->Name("Objects200/Decode/libprotobuf");
BENCHMARK(OursEncode<kHeader, HeaderBody>)->Name("HeaderOnly/Encode/ours");
BENCHMARK(PeerEncode<ProtoCmd::c_sGetUserFrameData, HeaderBody>)->Name("HeaderOnly/Encode/libprotobuf");
BENCHMARK(OursDecode<kHeader, HeaderBody>)->Name("HeaderOnly/Decode/ours");
BENCHMARK(PeerDecode<ProtoCmd::c_sGetUserFrameData, HeaderBody>)->Name("HeaderOnly/Decode/libprotobuf");

void GetType(benchmark::State& state) {
    // Walks keys of several groups, holes included, so the branch predictor does not learn one answer.
    static const uint32_t keys[][2] = {{1, 1}, {14, 93}, {101, 254}, {14, 6}, {4, 27}, {9, 150}, {65, 1}, {52, 40}};
    size_t i = 0;
    for (auto _ : state) {
        const auto& k = keys[i++ & 7];
        benchmark::DoNotOptimize(Cmd::CommandFactory::getType(k[0], k[1]));
    }
}
BENCHMARK(GetType)->Name("CommandFactory/getType");

}  // namespace

BENCHMARK_MAIN();
