// Our table-driven codec beside libprotobuf's generated code on one record: both sides start from the same
// body, and the program stops before measuring if the two encoders disagree on a byte. Keep every value
// off its default in the peer message: libprotobuf writes a field set to its default, the catalogue's rule
// leaves it out.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "bench/common/Watchdog.h"
#include "proto/codec/Codec.h"
#include "proto/core/CommandFactory.h"

namespace Zentho::proto::bench {

// One record pair: the peer message, its body and our decoded record of the same body.
template <class Peer>
struct CodecPair {
    Peer peer;
    std::string body;
    const MessageDesc* desc = nullptr;
    Record ours;

    CodecPair(const char* program, const char* name, Peer p)
        : peer(std::move(p)), desc(FindMessage(name)), ours(Need(program, desc, name)) {
        peer.SerializeToString(&body);
        auto decoded = Decode(*desc, body);
        if (!decoded) Die(program, name, "our decoder refused the peer's body");
        ours = std::move(*decoded);
        if (Encode(ours) != body) Die(program, name, "the two encoders disagree");
    }
    static const MessageDesc& Need(const char* program, const MessageDesc* d, const char* name) {
        if (!d) Die(program, name, "not in the catalogue");
        return *d;
    }
    [[noreturn]] static void Die(const char* program, const char* name, const char* why) {
        std::fprintf(stderr, "%s: %s: %s\n", program, name, why);
        std::exit(1);
    }
};

template <class P>
void EncodeOurs(benchmark::State& state, P& f) {
    std::string out;
    for (auto _ : state) {
        out.clear();
        EncodeTo(f.ours, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.body.size()));
}

template <class P>
void EncodePeer(benchmark::State& state, P& f) {
    std::string out;
    for (auto _ : state) {
        out.clear();
        f.peer.SerializeToString(&out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.body.size()));
}

template <class P>
void DecodeOurs(benchmark::State& state, P& f) {
    for (auto _ : state) {
        auto r = Decode(*f.desc, f.body);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.body.size()));
}

template <class P>
void DecodePeer(benchmark::State& state, P& f) {
    for (auto _ : state) {
        decltype(f.peer) m;
        const bool ok = m.ParseFromString(f.body);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(m);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.body.size()));
}

// The peer as a receive loop that keeps one message and parses each body into it.
template <class P>
void DecodeReusedPeer(benchmark::State& state, P& f) {
    decltype(f.peer) m;
    for (auto _ : state) {
        const bool ok = m.ParseFromString(f.body);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(m);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.body.size()));
}

// Registers BM_<label>_Encode_Ours, _Encode_Peer, _Decode_Ours and _Decode_Peer (the peer being
// libprotobuf with a fresh message per body), then _DecodeReused_Ours and _DecodeReused_Peer (one message
// reused), in that order. `make` builds the peer message on the first run, so a filter that skips the
// four builds nothing.
template <class Make>
void RegisterCodecPair(const char* program, const std::string& label, const char* record, Make make) {
    using Peer = decltype(make());
    struct Lazy {
        const char* program;
        const char* record;
        Make make;
        std::optional<CodecPair<Peer>> pair;
        CodecPair<Peer>& get() {
            if (!pair) pair.emplace(program, record, make());
            return *pair;
        }
    };
    auto lazy = std::make_shared<Lazy>(Lazy{program, record, std::move(make), std::nullopt});
    const std::string stem = "BM_" + label;
    benchmark::RegisterBenchmark((stem + "_Encode_Ours").c_str(),
                                 Zentho::bench::Watched(stem + "_Encode_Ours", [lazy](benchmark::State& s) {
                                     EncodeOurs(s, lazy->get());
                                 }));
    benchmark::RegisterBenchmark((stem + "_Encode_Peer").c_str(),
                                 Zentho::bench::Watched(stem + "_Encode_Peer", [lazy](benchmark::State& s) {
                                     EncodePeer(s, lazy->get());
                                 }));
    benchmark::RegisterBenchmark((stem + "_Decode_Ours").c_str(),
                                 Zentho::bench::Watched(stem + "_Decode_Ours", [lazy](benchmark::State& s) {
                                     DecodeOurs(s, lazy->get());
                                 }));
    benchmark::RegisterBenchmark((stem + "_Decode_Peer").c_str(),
                                 Zentho::bench::Watched(stem + "_Decode_Peer", [lazy](benchmark::State& s) {
                                     DecodePeer(s, lazy->get());
                                 }));
    benchmark::RegisterBenchmark(
        (stem + "_DecodeReused_Ours").c_str(),
        Zentho::bench::Watched(stem + "_DecodeReused_Ours",
                               [lazy](benchmark::State& s) { DecodeOurs(s, lazy->get()); }));
    benchmark::RegisterBenchmark(
        (stem + "_DecodeReused_Peer").c_str(),
        Zentho::bench::Watched(stem + "_DecodeReused_Peer",
                               [lazy](benchmark::State& s) { DecodeReusedPeer(s, lazy->get()); }));
}

}  // namespace Zentho::proto::bench
