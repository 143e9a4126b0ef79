// Side by side in one run: the hot-update download run (five workers, collection into the journal, the
// commit) of 2,000 files of 64 KiB and of 1,250 to 10,000 files of 4 KiB (the file-count scaling row) from
// the devserver's loopback CDN, beside `curl --parallel --parallel-max 5` fetching the same URLs (alone, the
// bare floor; and with an MD5 check and a sync of every file, the careful peer); and the
// walk and mark of a 50,000-record version list (1% of it changed) beside bare uncompress() plus a split at
// "|" (and the walk alone, for scale). Each pair runs three times; the last lines give ours, the peer's and
// ours ÷ peer (medians).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/devserver/DevServer.h"
#include "assets/VerMgr.h"
#include "bench/common/PeerReport.h"
#include "bench/common/TempDir.h"
#include "engine/loop/Player.h"
#include "foundation/CommonUtil.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"
#include "runtime/CSEventTool.h"
#include "startup/ResUpdateMgr.h"

namespace {

namespace fs = std::filesystem;
using Zentho::Sys::ResUpdateMgr;
using Zentho::Sys::VerData;
using Zentho::Sys::VerMgr;
using Zentho::util::CommonUtil;

fs::path Base() {
    return Zentho::bench::RunTempDir("zentho-bench-startup");
}

struct FileSet {
    std::vector<std::shared_ptr<VerData>> entries;
    std::int64_t bytes = 0;
};

// The loopback CDN, keeping connections as a real one does; `newConnectionMs` > 0 holds back the first
// request of every new connection that long, as a handshake over a real network costs.
Zentho::devserver::HttpPeer& Peer(int newConnectionMs = 0) {
    static std::map<int, std::unique_ptr<Zentho::devserver::HttpPeer>> peers;
    auto& peer = peers[newConnectionMs];
    if (!peer) {
        peer = std::make_unique<Zentho::devserver::HttpPeer>("");
        peer->ServeCdn((Base() / "cdn").string(), 1);
        peer->KeepConnections(newConnectionMs);
        peer->Listen(0);
    }
    return *peer;
}

void StopPeers() {
    for (int ms : {0, 10}) Peer(ms).Stop();
}

// `count` files of `size` bytes on the CDN, under ids of their own.
const FileSet& Files(int count, int size) {
    static std::map<std::pair<int, int>, FileSet> sets;
    auto& set = sets[{count, size}];
    if (!set.entries.empty()) return set;
    for (int i = 0; i < count; ++i) {
        std::string bytes(static_cast<std::size_t>(size), '\0');
        for (int k = 0; k < size; ++k)
            bytes[static_cast<std::size_t>(k)] = static_cast<char>((i * 31 + k * 7) & 0xff);
        auto e = std::make_shared<VerData>();
        e->id = CommonUtil::Md5Sum(std::string_view("set" + std::to_string(size) + "/" + std::to_string(i)));
        e->ck = CommonUtil::Md5Sum(std::string_view(bytes));
        e->len = size;
        e->tp = VerData::ResType::DATA;
        e->pos = VerData::ResPos::REMOTE_DATA;
        const fs::path p = Base() / "cdn" / e->id.substr(0, 1) / e->id;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        set.entries.push_back(e);
        set.bytes += size;
    }
    return set;
}

std::string DataUrl(int newConnectionMs = 0) {
    return "http://127.0.0.1:" + std::to_string(Peer(newConnectionMs).port()) +
           "/cdn1/appres/android/release/data";
}

void FreshRoot() {
    VerMgr::Dispose();
    fs::remove_all(Base() / "root");
    fs::create_directories(Base() / "root");
}

// The file sets every hot-update row runs: 2,000 of 64 KiB and 1,250 to 10,000 of 4 KiB (files, bytes, the
// delay of a new connection in ms).
void HotUpdateSizes(benchmark::internal::Benchmark* b) {
    for (const auto& a : {std::vector<int64_t>{2000, 65536, 0},
                          {1250, 4096, 0},
                          {2500, 4096, 0},
                          {5000, 4096, 0},
                          {10000, 4096, 0}})
        b->Args(a);
    b->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_HotUpdate_Ours(benchmark::State& state) {
    const auto& set = Files(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int newConnectionMs = state.range(2);
    Zentho::Sys::LocalConfig::cdnUrl =
        "http://127.0.0.1:" + std::to_string(Peer(newConnectionMs).port()) + "/cdn";
    Zentho::Sys::LocalConfig::cdnNum = 1;
    Engine::Player player;
    for (auto _ : state) {
        state.PauseTiming();
        FreshRoot();
        auto vm = VerMgr::Instance();
        vm->PrepareDb2();
        for (const auto& e : set.entries) vm->UpdateVerDb(std::make_shared<VerData>(e->clone()));
        vm->Save();
        bool done = false, ok = false;
        double id = CSEventTool::Add("RESUPDATE_RESULT", [&](const ObjectArray& a) {
            if (std::any_cast<std::int32_t>(a[0]) == 7) done = true, ok = std::any_cast<bool>(a[1]);
        });
        auto* mgr = ResUpdateMgr::Instance();
        mgr->OnInit();
        state.ResumeTiming();
        CSEventTool::Send("REQUIRE_RESUPDATE", ObjectArray{std::int32_t{7}});
        while (!done) {
            player.Step(0.001);
            CSEventTool::OnUpdate();
        }
        state.PauseTiming();
        CSEventTool::Remove("RESUPDATE_RESULT", id);
        if (!ok) state.SkipWithError("the download run failed");
        ResUpdateMgr::DisposeClass();
        player.Step(0.001);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * set.bytes);
}
BENCHMARK(BM_HotUpdate_Ours)->Args({2000, 4096, 10})->Apply(HotUpdateSizes);

// The peers fetch the same URLs with `curl --parallel --parallel-max 5`. The bare floor stops there; the
// careful peer then does the work ours does before a file counts: an MD5 check of every file, each file's
// data synced (`sync -d`, one fdatasync a file) and its folder synced.
void HotUpdatePeer(benchmark::State& state, bool careful) {
    const auto& set = Files(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const std::string tag = std::string(careful ? "careful-" : "bare-") + std::to_string(state.range(0)) +
                            "-" + std::to_string(state.range(1));
    const fs::path out = Base() / ("curl-" + tag);
    const fs::path config = Base() / ("curl-" + tag + ".txt");
    const fs::path sums = Base() / ("curl-" + tag + ".md5");
    const fs::path names = Base() / ("curl-" + tag + ".list");
    {
        std::ofstream cfg(config), md5(sums), list(names);
        for (const auto& e : set.entries) {
            const std::string file = (out / e->id).string();
            cfg << "url = \"" << DataUrl(static_cast<int>(state.range(2))) << "/" << e->id.substr(0, 1) << "/"
                << e->id << "\"\noutput = \"" << file << "\"\n";
            md5 << e->ck << "  " << file << "\n";
            list << file << "\n";
        }
    }
    if (std::system("curl --version > /dev/null 2>&1") != 0) {
        state.SkipWithError("curl is not installed");
        return;
    }
    std::string cmd = "curl --parallel --parallel-max 5 -s --no-progress-meter -f --create-dirs -K '" +
                      config.string() + "' 2>/dev/null";
    if (careful)
        cmd += " && md5sum -c --quiet '" + sums.string() + "' >/dev/null && xargs -a '" + names.string() +
               "' -d '\\n' sync -d && sync -d '" + out.string() + "'";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(state.iterations() * set.bytes);
}

void BM_HotUpdate_Peer(benchmark::State& state) {
    HotUpdatePeer(state, false);
}
void BM_HotUpdateCareful(benchmark::State& state) {
    HotUpdatePeer(state, true);
}
BENCHMARK(BM_HotUpdate_Peer)->Args({2000, 4096, 10})->Apply(HotUpdateSizes);
BENCHMARK(BM_HotUpdateCareful)->Apply(HotUpdateSizes);

constexpr int kListRecords = 50000;

const std::string& ListBytes() {
    static const std::string bytes = [] {
        std::string list;
        for (int i = 0; i < kListRecords; ++i) {
            if (i) list += "|";
            const std::string r = std::to_string(i), c = std::to_string(i % 2 ? i : -i);
            list += CommonUtil::Md5Sum(std::string_view(std::string(1, 'r') + r));
            list += ',';
            list += CommonUtil::Md5Sum(std::string_view(std::string(1, 'c') + c));
            list += ',';
            list += std::to_string(1000 + i);
            list += ",2";
        }
        uLongf n = compressBound(static_cast<uLong>(list.size()));
        std::string out(n, '\0');
        compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(list.data()),
                 static_cast<uLong>(list.size()));
        out.resize(n);
        return out;
    }();
    return bytes;
}

void BM_WalkAndMark_Ours(benchmark::State& state) {
    Engine::Player player;
    const auto& bytes = ListBytes();
    const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             bytes.size());
    for (auto _ : state) {
        state.PauseTiming();
        FreshRoot();
        auto vm = VerMgr::Instance();
        vm->PrepareDb2();
        // A hot update of 1%: every hundredth local entry differs from the list and is marked.
        int n = 0;
        VerData::WalkList(span, [&](VerData& r) {
            auto c = std::make_shared<VerData>(r.clone());
            c->pos = VerData::ResPos::ORIG;
            if (n++ % 100 == 0) c->ck = CommonUtil::Md5Sum(std::string_view(c->id));
            vm->UpdateVerDb(c);
        });
        vm->Save();
        auto* mgr = ResUpdateMgr::Instance();
        state.ResumeTiming();
        benchmark::DoNotOptimize(mgr->UpdateChangeFile(span, VerData::ResPos::REMOTE_DATA));
        state.PauseTiming();
        ResUpdateMgr::DisposeClass();
        player.Step(0.001);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WalkAndMark_Ours)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_WalkOnly(benchmark::State& state) {
    const auto& bytes = ListBytes();
    const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             bytes.size());
    for (auto _ : state) benchmark::DoNotOptimize(VerData::WalkList(span, [](VerData&) {}).records);
}
BENCHMARK(BM_WalkOnly)->Iterations(5)->Unit(benchmark::kMillisecond);

// The peer: bare uncompress() and a split at "|".
void BM_WalkAndMark_Peer(benchmark::State& state) {
    const auto& bytes = ListBytes();
    for (auto _ : state) {
        std::string out(static_cast<std::size_t>(kListRecords) * 80, '\0');
        uLongf n = static_cast<uLongf>(out.size());
        uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(bytes.data()),
                   static_cast<uLong>(bytes.size()));
        out.resize(n);
        std::vector<std::string_view> parts;
        std::string_view s(out);
        for (std::size_t start = 0;;) {
            std::size_t p = s.find('|', start);
            parts.push_back(
                s.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
            if (p == std::string_view::npos) break;
            start = p + 1;
        }
        benchmark::DoNotOptimize(parts.data());
    }
}
BENCHMARK(BM_WalkAndMark_Peer)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    fs::remove_all(Base());
    fs::create_directories(Base() / "root");
    Zentho::util::FileUtilNew::SetDataRootOverride((Base() / "root").string());
    Zentho::bench::RunAll(argc, argv, [](Zentho::bench::PeerReporter& r) {
        // Against the bare floor (curl alone): the sync floor of a 4 KiB file bounds the small files.
        r.Aim("BM_HotUpdate/", 0.75);
        r.Aim("BM_HotUpdate/2000/65536", 0.9);
        // 10 ms more for every new connection: ours within 1.1 times curl's time.
        r.Aim("BM_HotUpdate/2000/4096/10", 1 / 1.1);
        r.Aim("BM_WalkAndMark", 2.0);
        for (const char* args :
             {"2000/65536/0", "1250/4096/0", "2500/4096/0", "5000/4096/0", "10000/4096/0"}) {
            const std::string a = args, run = "/" + a + "/iterations:2/real_time";
            r.Pair("BM_HotUpdate/" + a + " (careful peer: curl, MD5, each file synced)",
                   "BM_HotUpdate_Ours" + run, "BM_HotUpdateCareful" + run, 2.5);
        }
    });
    StopPeers();
    VerMgr::Dispose();
    fs::remove_all(Base());
    return 0;
}
