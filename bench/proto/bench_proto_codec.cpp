// Our codec beside libprotobuf's generated code for the same schema: a chat message, an item list of 200
// objects and a header-only message one by one; a small message into a buffer that once held a large one;
// a shuffled mix of 24 record types from the three catalogues, decoded against three ways of using
// libprotobuf; registry lookups.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/common/PeerReport.h"
#include "core/cmd_004.pb.h"
#include "core/cmd_014.pb.h"
#include "events/cmd_009.pb.h"
#include "events/cmd_012.pb.h"
#include "proto/codec/Codec.h"
#include "proto/core/CommandFactory.h"
#include "world/cmd_005.pb.h"
#include "world/cmd_037.pb.h"

namespace {

using namespace Zentho::proto;

// Looks up a descriptor by its catalogue name. An unknown name aborts the program, so a benchmark
// with a misspelt record name stops before it measures anything.
const MessageDesc& Desc(const char* name) {
    const MessageDesc* d = FindMessage(name);
    if (!d) std::abort();
    return *d;
}

// Our encoder produces this body and the peer benchmarks parse the same bytes, so both sides work
// on identical values.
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

// Each object's values derive from its index. Object 7 gets thisId 100000000007, num 22, effectId
// 2, strengLv 7, skills 7, 8 and 307, and one prop with val 700. effectId is zero in every fifth
// object and strengLv in every tenth.
std::string ObjectsBody() {
    Record r(Desc("s_cSendUserObjectData"));
    r.setUInt32("reason", 1);
    // A separate field that nothing ties to the list: keep it equal to the loop bound below, and
    // keep both in step with the 200 in the benchmark names.
    r.setUInt32("size", 200);
    for (uint32_t i = 0; i < 200; ++i) {
        // The reference points at the entry just added, so the setters fill it in place and
        // nothing has to be stored back.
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

// With a single number to carry, the fixed cost per message outweighs the cost per field.
std::string HeaderBody() {
    Record r(Desc("c_sGetUserFrameData"));
    r.setUInt32("dwTimestamp", 1766800000);
    return Encode(r);
}

// The record comes from decoding the body rather than from the setters, and it is built before the
// loop, so only encoding is timed.
template <const char* Name, std::string (*Body)()>
void OursEncode(benchmark::State& state) {
    const auto r = Decode(Desc(Name), Body());
    for (auto _ : state) {
        // A new string on each pass puts its allocation and release into the measured time;
        // SerializeAsString on the peer side returns a new string too.
        std::string out = Encode(*r);
        benchmark::DoNotOptimize(out);
    }
}

// Parses the body once before the loop, so the message being encoded holds the same values as our
// record.
template <typename Peer, std::string (*Body)()>
void PeerEncode(benchmark::State& state) {
    Peer m;
    m.ParseFromString(Body());
    for (auto _ : state) {
        std::string out = m.SerializeAsString();
        benchmark::DoNotOptimize(out);
    }
}

// Body and descriptor are fetched before the loop. The timed part is the decode plus the
// destruction of its result at the end of each pass.
template <const char* Name, std::string (*Body)()>
void OursDecode(benchmark::State& state) {
    const std::string body = Body();
    const MessageDesc& d = Desc(Name);
    for (auto _ : state) {
        auto r = Decode(d, body);
        benchmark::DoNotOptimize(r);
    }
    // Total input consumed, from which the library derives bytes per second; a 100-byte body over
    // 1,000 iterations counts as 100,000 bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

template <typename Peer, std::string (*Body)()>
void PeerDecode(benchmark::State& state) {
    const std::string body = Body();
    for (auto _ : state) {
        // Declared inside the loop so that construction and destruction count, as they do for the
        // record that Decode hands back on each pass.
        Peer m;
        bool ok = m.ParseFromString(body);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(m);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

// Named arrays are needed because a string literal cannot be a template argument, while an array
// with static storage can.
constexpr char kChat[] = "c_sSendChatMsg";
constexpr char kObjects[] = "s_cSendUserObjectData";
constexpr char kHeader[] = "c_sGetUserFrameData";

// The two names of a pair differ only in the _Ours or _Peer ending. The aims set in main use the
// part before that ending, so rename both sides and the aim together.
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
    // Allocates 1,048,576 characters. Callers should take the returned string directly: a copy of
    // an empty string need not carry the large capacity along.
    std::string big(1 << 20, 'x');
    big.clear();  // keeps its capacity
    return big;
}

// Each pass starts at length zero with the large block still attached, so a cost that grows with
// the buffer's capacity instead of the message's size would show up here.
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
        // SerializeToString empties its target itself; clearing here keeps the loop in the same
        // shape as ours.
        out.clear();
        m.SerializeToString(&out);
        benchmark::DoNotOptimize(out.data());
    }
}
// The string is born empty on each pass, so growing it to the size of the message is part of the
// result.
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

// Fills a peer message through reflection: every required field, most optional ones, one to three entries
// per repeated field, nested messages to depth 3; numbers of varied widths, strings of 0 to 31 letters.
void Fill(google::protobuf::Message& m, std::mt19937& rng, int depth) {
    using google::protobuf::FieldDescriptor;
    // Descriptor and reflection let one function fill any generated type without naming its
    // fields. Values depend on the sequence of draws from rng, so adding, removing or reordering a
    // draw changes everything generated after it.
    const auto* d = m.GetDescriptor();
    const auto* r = m.GetReflection();
    // Shifts a 32-bit draw right by 0 to 31 places to vary its width: a shift of 24 leaves at most
    // 8 bits, a shift of 31 leaves 0 or 1.
    auto number = [&rng] { return rng() >> (rng() % 32); };
    auto text = [&rng] {
        std::string t(rng() % 32, 'a');
        for (char& c : t) c = static_cast<char>('a' + rng() % 26);
        return t;
    };
    for (int i = 0; i < d->field_count(); ++i) {
        const FieldDescriptor* f = d->field(i);
        // Required and repeated fields pass without using up a draw; a singular optional field is
        // left out about one time in four.
        if (f->is_required() ? false : f->is_repeated() ? false : rng() % 4 == 0) continue;
        // Ends the recursion for types that contain themselves. At depth 3 optional and repeated
        // submessages are dropped, but a required one is still filled because the message would be
        // incomplete without it.
        if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE && depth >= 3 && !f->is_required()) continue;
        // A repeated field takes zero to three entries, and zero leaves it absent; any other field
        // is written once.
        const int n = f->is_repeated() ? static_cast<int>(rng() % 4) : 1;
        for (int k = 0; k < n; ++k) {
            const bool rep = f->is_repeated();
            // Switches on the C++ type, which groups several schema types: int32, sint32 and
            // sfixed32 share one case, and bytes fields arrive under the string case.
            switch (f->cpp_type()) {
                case FieldDescriptor::CPPTYPE_INT32:
                    // Reflection treats Add on a singular field, or Set on a repeated one, as a
                    // fatal usage error, hence the choice in each case. A draw with its top bit
                    // set becomes a negative number here.
                    rep ? r->AddInt32(&m, f, static_cast<int32_t>(number()))
                        : r->SetInt32(&m, f, static_cast<int32_t>(number()));
                    break;
                case FieldDescriptor::CPPTYPE_INT64:
                    // Widens a 32-bit draw by up to 23 places, so values reach at most 55 bits and
                    // stay positive.
                    rep ? r->AddInt64(&m, f, static_cast<int64_t>(number()) << (rng() % 24))
                        : r->SetInt64(&m, f, static_cast<int64_t>(number()) << (rng() % 24));
                    break;
                case FieldDescriptor::CPPTYPE_UINT32:
                    rep ? r->AddUInt32(&m, f, number()) : r->SetUInt32(&m, f, number());
                    break;
                case FieldDescriptor::CPPTYPE_UINT64:
                    // Up to 31 extra places give values of at most 63 bits.
                    rep ? r->AddUInt64(&m, f, static_cast<uint64_t>(number()) << (rng() % 32))
                        : r->SetUInt64(&m, f, static_cast<uint64_t>(number()) << (rng() % 32));
                    break;
                case FieldDescriptor::CPPTYPE_DOUBLE:
                    rep ? r->AddDouble(&m, f, number() / 7.0) : r->SetDouble(&m, f, number() / 7.0);
                    break;
                case FieldDescriptor::CPPTYPE_FLOAT:
                    rep ? r->AddFloat(&m, f, static_cast<float>(number() % 100000) / 3.0f)
                        : r->SetFloat(&m, f, static_cast<float>(number() % 100000) / 3.0f);
                    break;
                case FieldDescriptor::CPPTYPE_BOOL:
                    rep ? r->AddBool(&m, f, rng() & 1) : r->SetBool(&m, f, rng() & 1);
                    break;
                case FieldDescriptor::CPPTYPE_ENUM: {
                    const auto* e = f->enum_type();
                    // Picks by position among the declared values, not by number, so an enum with
                    // gaps in its numbering still gets a value it knows.
                    const auto* v =
                        e->value(static_cast<int>(rng() % static_cast<unsigned>(e->value_count())));
                    rep ? r->AddEnum(&m, f, v) : r->SetEnum(&m, f, v);
                    break;
                }
                case FieldDescriptor::CPPTYPE_STRING:
                    rep ? r->AddString(&m, f, text()) : r->SetString(&m, f, text());
                    break;
                case FieldDescriptor::CPPTYPE_MESSAGE:
                    // Both calls return a submessage owned by m, so the recursive call fills it in
                    // place and nothing needs freeing here.
                    Fill(rep ? *r->AddMessage(&m, f) : *r->MutableMessage(&m, f), rng, depth + 1);
                    break;
            }
        }
    }
}

// A shuffled mix of the command records of six files from the three catalogues (8 types from each, 24 in
// all), three filled bodies of each type: the caches and branch predictors see what a client's receive
// loop sees, not one hot message.
struct Mix {
    // Pairs our descriptor with the peer's prototype for the same message name. Both are borrowed
    // pointers; the prototype belongs to the generated factory and serves only to create new
    // messages.
    struct Type {
        const MessageDesc* ours;
        const google::protobuf::Message* peer;  // the generated type's prototype
    };
    std::vector<Type> types;
    // Runs parallel to typeOf: body i is read with types[typeOf[i]], so the two vectors must be
    // reordered together.
    std::vector<std::string> bodies;
    std::vector<size_t> typeOf;  // index into types per body
    // Sum of all body sizes, which is the input of one full pass over the mix.
    size_t bytes = 0;
    Mix() {
        // One type of each file named, so the linker keeps every file's generated code.
        for (const auto* d :
             {ProtoCmd::c_sSendChatMsg::descriptor(), ProtoCmd::s_cSendUserObjectData::descriptor(),
              ProtoCmd::c_sGetNeutBuildingFirstOccupyData::descriptor(),
              ProtoCmd::c_sSkillDataUserCmd::descriptor(),
              ProtoCmd::s_cBizActSoldierTokenAnnounceSendInfo::descriptor(),
              ProtoCmd::c_sCreateGuild::descriptor()})
            benchmark::DoNotOptimize(d);
        // Files are found by the path they were compiled under, so the strings below must match
        // those paths exactly.
        const auto* pool = google::protobuf::DescriptorPool::generated_pool();
        auto* factory = google::protobuf::MessageFactory::generated_factory();
        const std::vector<std::vector<const char*>> catalogues = {
            {"core/cmd_004.proto", "core/cmd_014.proto"},
            {"world/cmd_005.proto", "world/cmd_037.proto"},
            {"events/cmd_009.proto", "events/cmd_012.proto"}};
        for (const auto& files : catalogues) {
            // Counts per catalogue, not per file, which lets the second file make up for a short
            // first one.
            size_t taken = 0;
            for (const char* file : files) {
                const auto* fd = pool->FindFileByName(file);
                if (!fd) {
                    std::fprintf(stderr, "mix: no generated code for %s\n", file);
                    std::abort();
                }
                // The first file stops at four types and the second continues until the catalogue
                // has eight. If the first yields only three, the second may supply five.
                for (int i = 0; i < fd->message_type_count() && taken < (file == files[0] ? 4u : 8u); ++i) {
                    const auto* md = fd->message_type(i);
                    const std::string& name = md->name();
                    // rfind with position 0 tests only the start of the name, so this keeps names
                    // that begin with s_c or c_s.
                    if (name.rfind("s_c", 0) != 0 && name.rfind("c_s", 0) != 0) continue;
                    const MessageDesc* ours = FindMessage(name);
                    // Types absent from our catalogue or with fewer than two fields are passed
                    // over without counting, so the search goes on to the next type.
                    if (!ours || md->field_count() < 2) continue;
                    types.push_back({ours, factory->GetPrototype(md)});
                    ++taken;
                }
            }
        }
        // The fixed seed makes the generated values repeat from run to run, so results can be
        // compared.
        std::mt19937 rng(11);
        for (size_t t = 0; t < types.size(); ++t)
            for (int k = 0; k < 3; ++k) {
                std::unique_ptr<google::protobuf::Message> m(types[t].peer->New());
                Fill(*m, rng, 0);
                // The partial form does not check that required fields are set.
                bodies.push_back(m->SerializePartialAsString());
                typeOf.push_back(t);
            }
        // Shuffles indices rather than the bodies, so each body keeps its type. Before the
        // shuffle, body j belongs to type j / 3: body 5 is the last of the three made for type 1.
        std::vector<size_t> order(bodies.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), rng);
        std::vector<std::string> b;
        std::vector<size_t> t;
        for (size_t i : order) {
            b.push_back(bodies[i]);
            t.push_back(typeOf[i]);
            bytes += bodies[i].size();
        }
        bodies = std::move(b);
        typeOf = std::move(t);
        // Both sides must read every body.
        for (size_t i = 0; i < bodies.size(); ++i)
            if (!Decode(*types[typeOf[i]].ours, bodies[i])) {
                std::fprintf(stderr, "mix: ours cannot decode %s\n", types[typeOf[i]].ours->name);
                std::abort();
            }
    }
};
// Built on the first call and shared from then on. Benchmarks call it before their timing loop,
// which keeps the generating and checking of bodies out of the results.
const Mix& TheMix() {
    static const Mix mix;
    return mix;
}

// One iteration is a pass over the whole mix, so the reported time is for all bodies together, not
// for one message.
void BM_MixDecode_Ours(benchmark::State& state) {
    const Mix& mix = TheMix();
    for (auto _ : state)
        for (size_t i = 0; i < mix.bodies.size(); ++i) {
            auto r = Decode(*mix.types[mix.typeOf[i]].ours, mix.bodies[i]);
            benchmark::DoNotOptimize(r);
        }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * mix.bytes));
}
// Three peers: a fresh message per body, a fresh message on a reused arena, and one message per type reused.
void BM_MixDecodeFresh_Peer(benchmark::State& state) {
    const Mix& mix = TheMix();
    for (auto _ : state)
        for (size_t i = 0; i < mix.bodies.size(); ++i) {
            // Created through the prototype because the type is known only at run time; allocation
            // and release are both timed.
            std::unique_ptr<google::protobuf::Message> m(mix.types[mix.typeOf[i]].peer->New());
            benchmark::DoNotOptimize(m->ParseFromString(mix.bodies[i]));
        }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * mix.bytes));
}
void BM_MixDecodeArena_Peer(benchmark::State& state) {
    const Mix& mix = TheMix();
    google::protobuf::ArenaOptions opts;
    // A first block of 65,536 bytes reduces the number of further blocks the arena has to request
    // while it fills.
    opts.start_block_size = 64 << 10;
    for (auto _ : state) {
        // One arena serves all bodies of a pass. It is created and destroyed inside the timed
        // loop, so its blocks count towards the result.
        google::protobuf::Arena arena(opts);
        for (size_t i = 0; i < mix.bodies.size(); ++i) {
            // The arena owns this message and releases it with its blocks; it must not be deleted
            // or put in a unique_ptr.
            auto* m = mix.types[mix.typeOf[i]].peer->New(&arena);
            benchmark::DoNotOptimize(m->ParseFromString(mix.bodies[i]));
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * mix.bytes));
}
void BM_MixDecodeReused_Peer(benchmark::State& state) {
    const Mix& mix = TheMix();
    std::vector<std::unique_ptr<google::protobuf::Message>> reused;
    // One message per type, in the order of types, so typeOf indexes this vector as well. Parsing
    // clears the old content but can reuse memory the message already holds.
    for (const auto& t : mix.types) reused.emplace_back(t.peer->New());
    for (auto _ : state)
        for (size_t i = 0; i < mix.bodies.size(); ++i)
            benchmark::DoNotOptimize(reused[mix.typeOf[i]]->ParseFromString(mix.bodies[i]));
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
    // Holds one decoded record per body, in the order of the mix, prepared before the loop so that
    // decoding is not timed.
    std::vector<Record> recs;
    for (size_t i = 0; i < mix.bodies.size(); ++i)
        recs.push_back(*Decode(*mix.types[mix.typeOf[i]].ours, mix.bodies[i]));
    std::string out = LargeBuffer();
    for (auto _ : state)
        for (const Record& r : recs) {
            out.clear();
            EncodeTo(r, out);
            benchmark::DoNotOptimize(out.data());
        }
    // Counts the sizes of the source bodies rather than of the output, so both sides' rates rest
    // on the same number of bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * mix.bytes));
}
void BM_MixEncode_Peer(benchmark::State& state) {
    const Mix& mix = TheMix();
    // One message per body rather than per type, since the values of all bodies must exist at once
    // while the loop encodes them.
    std::vector<std::unique_ptr<google::protobuf::Message>> msgs;
    for (size_t i = 0; i < mix.bodies.size(); ++i) {
        msgs.emplace_back(mix.types[mix.typeOf[i]].peer->New());
        msgs.back()->ParseFromString(mix.bodies[i]);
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
        // The mask wraps the index over the eight keys, so the ninth lookup uses the first key
        // again. If the table changes size, keep it a power of two and adjust the mask.
        const auto& k = keys[i++ & 7];
        benchmark::DoNotOptimize(Cmd::CommandFactory::getType(k[0], k[1]));
    }
}
BENCHMARK(GetType)->Name("BM_CommandFactoryGetType");

}  // namespace

int main(int argc, char** argv) {
    return Zentho::bench::RunAll(
        argc, argv,
        [](Zentho::bench::PeerReporter& r) {
            r.Aim("BM_SmallEncodeReusedBuffer", 2.0);
            // Of the three ways of using the peer, the aim is set against the one that reuses its
            // messages.
            r.Aim("BM_MixDecodeReused", 1.2);
        },
        [](Zentho::bench::PeerReporter& r) {
            // Builds the mix here if no benchmark that uses it has run, for example when a filter
            // left those out.
            const Mix& mix = TheMix();
            // Selection stops at 24 types, but it can find fewer if files hold too few suitable
            // ones; the row still passes with 20.
            r.Value(
                "BM_Mix record types",
                std::to_string(mix.types.size()) + " types, " + std::to_string(mix.bodies.size()) + " bodies",
                ">= 20 types", mix.types.size() >= 20);
        });
}
