// Side by side in one run, each case beside its peer on the same loopback devserver or the same files:
//  - first-install unpack: 10 archives of about 20 MB each (18 entries of 2 MiB, deflated to about half) on
//  the unpack workers (6 at once, the next one
//    started as one finishes), beside `unzip -q` of the same archives 6 at once (xargs -P 6);
//  - PC-pack resume: the second half of a 64 MiB pack through the pack screen's road (MD5 text, HEAD, ranged
//    GET appended to the part), beside `curl -C -` on the same part;
//  - background download, unthrottled: 32 files of 1 MiB through the downloader's bulk queue, beside one
//    `curl` fetching the same URLs one after the other;
//  - the throttle: one 64 MiB file through the downloader at its 4 MiB window (the window counts within one
//    transfer); the slope of its written bytes over 10 s is the rate, printed beside the aim.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/devserver/DevServer.h"
#include "assets/VerMgr.h"
#include "bench/common/PeerReport.h"
#include "bench/common/TempDir.h"
#include "engine/core/SceneObject.h"
#include "engine/loop/Player.h"
#include "engine/platform/Application.h"
#include "foundation/CommonUtil.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"
#include "foundation/ZipArchive.h"
#include "runtime/CSEventTool.h"
#include "runtime/TimerManager2.h"
#include "startup/IOSUnZipUI.h"
#include "startup/QQPCResDownloadUI.h"
#include "startup/SilentDownloadMgr.h"

namespace {

namespace fs = std::filesystem;
using Zentho::Sys::LocalConfig;
using Zentho::Sys::SilentDownloadMgr;
using Zentho::Sys::VerData;
using Zentho::Sys::VerMgr;
using Zentho::util::CommonUtil;

fs::path Base() {
    return Zentho::bench::RunTempDir("zentho-bench-startup-branches");
}

bool Run(const std::string& cmd) {
    return std::system(cmd.c_str()) == 0;
}

// Bytes of 16 symbols: deflate halves them, as it does typical game data.
std::string Data(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>('a' + (rng() & 15));
    return s;
}

Zentho::devserver::HttpPeer& Peer() {
    static Zentho::devserver::HttpPeer peer("");
    static bool started = [] {
        peer.ServeCdn((Base() / "cdn").string(), 1);
        return peer.Listen(0) != 0;
    }();
    (void)started;
    return peer;
}

std::string Http() {
    return "http://127.0.0.1:" + std::to_string(Peer().port());
}

// ---- first-install unpack

constexpr int kArchives = 10;

const std::vector<fs::path>& Archives() {
    static const std::vector<fs::path> list = [] {
        std::vector<fs::path> out;
        fs::create_directories(Base() / "zips");
        for (int a = 0; a < kArchives; ++a) {
            const fs::path p = Base() / "zips" / ("res" + std::to_string(a) + ".zip");
            Zentho::util::ZipWriter w(p, 6);
            std::vector<std::string> bytes;  // read by Close
            for (int e = 0; e < 18; ++e) {
                bytes.push_back(Data(2 << 20, static_cast<std::uint32_t>(a * 100 + e)));
                w.AddBytes(std::to_string(a) + "/" + std::to_string(e) + ".bin", bytes.back());
            }
            w.Close();
            out.push_back(p);
        }
        return out;
    }();
    return list;
}

std::int64_t ArchiveBytes() {
    std::int64_t n = 0;
    for (const auto& p : Archives()) n += static_cast<std::int64_t>(fs::file_size(p));
    return n;
}

// A fresh target with the archives copied in (the workers delete each archive they unpacked).
void FreshUnpack(const fs::path& target) {
    fs::remove_all(target);
    fs::create_directories(target);
    for (const auto& p : Archives()) fs::copy_file(p, target / p.filename());
}

void BM_Unpack_Ours(benchmark::State& state) {
    const fs::path target = Base() / "unpack-ours";
    for (auto _ : state) {
        state.PauseTiming();
        FreshUnpack(target);
        std::vector<std::unique_ptr<Zentho::Sys::UnZipThread>> workers;
        for (const auto& p : Archives())
            workers.push_back(std::make_unique<Zentho::Sys::UnZipThread>((target / p.filename()).string(),
                                                                         target.string()));
        state.ResumeTiming();
        // The screen's schedule: 6 at the start, the next one as each finishes.
        std::size_t next = 0, running = 0;
        for (; next < workers.size() && running < 6; ++next, ++running) workers[next]->Run();
        std::size_t done = 0;
        std::vector<bool> counted(workers.size());
        while (done < workers.size()) {
            for (std::size_t i = 0; i < next; ++i) {
                if (counted[i]) continue;
                if (workers[i]->ErrorDesc()) {
                    state.SkipWithError("an archive failed to unpack");
                    return;
                }
                if (!workers[i]->success()) continue;
                counted[i] = true;
                ++done;
                if (next < workers.size()) workers[next++]->Run();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        state.PauseTiming();
        workers.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * ArchiveBytes());
}
BENCHMARK(BM_Unpack_Ours)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Unpack_Peer(benchmark::State& state) {
    if (!Run("unzip -v > /dev/null 2>&1")) {
        state.SkipWithError("unzip is not installed");
        return;
    }
    const fs::path target = Base() / "unpack-peer";
    const std::string cmd = "cd '" + target.string() + "' && ls res*.zip | xargs -P 6 -n 1 unzip -q -o -d .";
    for (auto _ : state) {
        state.PauseTiming();
        FreshUnpack(target);
        state.ResumeTiming();
        if (!Run(cmd)) state.SkipWithError("unzip failed");
    }
    state.SetBytesProcessed(state.iterations() * ArchiveBytes());
}
BENCHMARK(BM_Unpack_Peer)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- PC-pack resume

constexpr std::size_t kPackBytes = 64u << 20;

const fs::path& Pack() {
    static const fs::path p = [] {
        const fs::path zip = Base() / "pack.zip";
        Zentho::util::ZipWriter w(zip, 0);
        std::mt19937 rng(7);
        std::string bytes(kPackBytes, '\0');
        for (auto& c : bytes) c = static_cast<char>(rng());
        w.AddBytes("big.bin", bytes);
        w.Close();
        Peer().ServePack(zip.string());
        return zip;
    }();
    return p;
}

std::int64_t SecondHalf() {
    return static_cast<std::int64_t>(fs::file_size(Pack()) - fs::file_size(Pack()) / 2);
}

void WriteFirstHalf(const fs::path& to) {
    std::ifstream in(Pack(), std::ios::binary);
    std::string bytes(fs::file_size(Pack()) / 2, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    fs::create_directories(to.parent_path());
    std::ofstream(to, std::ios::binary | std::ios::trunc) << bytes;
}

void BM_PackResume_Ours(benchmark::State& state) {
    const fs::path streaming = Base() / "streaming";
    Engine::Application::SetStreamingAssetsPath(streaming.string());
    Zentho::util::FileUtilNew::ResetForTests();
    Zentho::util::FileUtilNew::SetDataRootOverride((Base() / "root").string());
    LocalConfig::downloadResUrl = Http() + "/pack";
    const std::string md5 = CommonUtil::Md5File(Pack().string());
    Engine::Player player;
    for (auto _ : state) {
        state.PauseTiming();
        WriteFirstHalf(streaming / "pack.zip");
        fs::create_directories(Base() / "root" / "config");
        std::ofstream(Base() / "root" / "config" / "qqpcMd5.txt", std::ios::trunc) << md5;
        Engine::SceneObject* go = Engine::SceneObject::Create("pack");
        auto* ui = go->AddComponent<Zentho::Sys::QQPCResDownloadUI>();
        ui->playVideo = [](const std::string&, const std::string&, int, int, bool) {};
        ui->stopVideo = [] {};
        // The URL list the screen asks for comes back at once, as the server's answer would.
        ui->requestUrlList = [] { CSEventTool::Send("GET_ALL_URL_COMPLETE", ObjectArray{true}); };
        player.Step(0.001);
        state.ResumeTiming();
        ui->StartDownload();  // as the boot does in the frame that made the screen
        using Step = Zentho::Sys::QQPCResDownloadUI::Step;
        while (ui->step() != Step::Unzip && ui->step() != Step::Stopped) {
            player.Step(0.001);
            CSEventTool::OnUpdate();
        }
        state.PauseTiming();
        if (ui->step() != Step::Unzip) state.SkipWithError("the pack download failed");
        Engine::Object::DestroyImmediate(go);  // joins the unpack worker
        CSEventTool::OnUpdate();               // its answers reach no one
        fs::remove_all(streaming);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * SecondHalf());
}
BENCHMARK(BM_PackResume_Ours)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PackResume_Peer(benchmark::State& state) {
    const fs::path part = Base() / "curl-pack" / "pack.zip";
    const std::string cmd = "curl -s -f -C - -o '" + part.string() + "' " + Http() + "/pack.zip 2>/dev/null";
    for (auto _ : state) {
        state.PauseTiming();
        WriteFirstHalf(part);
        state.ResumeTiming();
        if (!Run(cmd)) state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(state.iterations() * SecondHalf());
}
BENCHMARK(BM_PackResume_Peer)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- background download

struct CdnSet {
    std::vector<std::shared_ptr<VerData>> entries;
    std::int64_t bytes = 0;
};

const CdnSet& Files(int count, std::size_t size) {
    static std::map<std::pair<int, std::size_t>, CdnSet> sets;
    auto& set = sets[{count, size}];
    if (!set.entries.empty()) return set;
    for (int i = 0; i < count; ++i) {
        const std::string bytes = Data(size, static_cast<std::uint32_t>(count * 1000 + i));
        auto e = std::make_shared<VerData>();
        e->id = CommonUtil::Md5Sum(std::string_view("ui/bg" + std::to_string(count) + "x" +
                                                    std::to_string(size) + "/" + std::to_string(i)));
        e->ck = CommonUtil::Md5Sum(std::string_view(bytes));
        e->len = static_cast<int>(bytes.size());
        e->tp = VerData::ResType::UI_DOWM;
        e->pos = VerData::ResPos::REMOTE_DATA;
        const fs::path p = Base() / "cdn" / e->id.substr(0, 1) / e->id;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        set.entries.push_back(e);
        set.bytes += static_cast<std::int64_t>(bytes.size());
    }
    return set;
}

std::string DataUrl() {
    return Http() + "/cdn1/appres/android/release/data";
}

// The table and the manager for one bulk run of the downloader over `set` (outside the timed part).
void BackgroundSetUp(const CdnSet& set, bool throttled) {
    VerMgr::Dispose();
    fs::remove_all(Base() / "root");
    fs::create_directories(Base() / "root");
    auto vm = VerMgr::Instance();
    vm->PrepareDb2();
    for (const auto& e : set.entries) vm->UpdateVerDb(std::make_shared<VerData>(e->clone()));
    auto& mgr = SilentDownloadMgr::Instance();
    mgr.Init();
    mgr.ResponseforceDown = !throttled;
    CSEventTool::Send("SET_CAN_DOWNLOAD_ALL", ObjectArray{});
}

// The run itself: every file fetched, checked and installed; false when a file did not arrive.
bool BackgroundRun(const CdnSet& set) {
    SilentDownloadMgr::Instance().Start();
    // The worker retires and the instance goes once the bulk queue is done.
    while (SilentDownloadMgr::HasInstance()) {
        Zentho::util::TimerManager2::Tick();
        CSEventTool::OnUpdate();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (const auto& e : set.entries)
        if (!fs::exists(Base() / "root" / e->StoredName())) return false;
    return true;
}

void BM_Background_Ours(benchmark::State& state) {
    const auto& set = Files(32, 1 << 20);
    for (auto _ : state) {
        state.PauseTiming();
        BackgroundSetUp(set, false);
        state.ResumeTiming();
        if (!BackgroundRun(set)) state.SkipWithError("a background file did not arrive");
    }
    state.SetBytesProcessed(state.iterations() * set.bytes);
}
BENCHMARK(BM_Background_Ours)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Background_Peer(benchmark::State& state) {
    const auto& set = Files(32, 1 << 20);
    const fs::path config = Base() / "curl-bg.txt";
    const fs::path sums = Base() / "curl-bg.md5";
    {
        std::ofstream out(config);
        std::ofstream md5(sums);
        for (const auto& e : set.entries) {
            out << "url = \"" << DataUrl() << "/" << e->id.substr(0, 1) << "/" << e->id << "\"\noutput = \""
                << (Base() / "curl-bg" / e->id).string() << "\"\n";
            md5 << e->ck << "  " << (Base() / "curl-bg" / e->id).string() << "\n";
        }
    }
    // One stream, then an MD5 check of what it fetched, as ours checks each file.
    const std::string cmd = "curl -s -f --create-dirs -K '" + config.string() +
                            "' 2>/dev/null && md5sum -c --quiet '" + sums.string() + "' >/dev/null";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(Base() / "curl-bg");
        state.ResumeTiming();
        if (!Run(cmd)) state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(state.iterations() * set.bytes);
}
BENCHMARK(BM_Background_Peer)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

double g_throttleRate = 0;

// One file far longer than 10 s at the limit, read through the manager's own count of written bytes.
void BM_Throttle(benchmark::State& state) {
    const auto& set = Files(1, 64u << 20);
    for (auto _ : state) {
        VerMgr::Dispose();
        fs::remove_all(Base() / "root");
        fs::create_directories(Base() / "root");
        VerMgr::Instance()->PrepareDb2();
        VerMgr::Instance()->UpdateVerDb(std::make_shared<VerData>(set.entries[0]->clone()));
        auto& mgr = SilentDownloadMgr::Instance();
        mgr.Init();
        mgr.ResponseforceDown = false;
        CSEventTool::Send("SET_CAN_DOWNLOAD_ALL", ObjectArray{});
        mgr.Start();
        // The first bytes start the clock; none within a minute is a failure, not a wait for ever.
        const auto firstBy = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (mgr.curDownload.load() == 0) {
            if (std::chrono::steady_clock::now() > firstBy) {
                SilentDownloadMgr::DisposeClass();
                state.SkipWithError("the background download wrote no byte in 60 s");
                return;
            }
            Zentho::util::TimerManager2::Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The throttle sends each window's bytes in one burst: the least-squares slope of the written size
        // over 10 s of samples is the rate, whatever the bursts' phase.
        const auto start = std::chrono::steady_clock::now();
        double n = 0, st = 0, sb = 0, stt = 0, stb = 0;
        for (double t = 0; t < 10.0;) {
            const double b = static_cast<double>(mgr.curDownload.load());
            n += 1, st += t, sb += b, stt += t * t, stb += t * b;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        g_throttleRate = (n * stb - st * sb) / (n * stt - st * st);
        SilentDownloadMgr::DisposeClass();
    }
    state.counters["MiB_per_s"] = g_throttleRate / (1 << 20);
}
BENCHMARK(BM_Throttle)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    fs::remove_all(Base());
    fs::create_directories(Base() / "root");
    Zentho::util::FileUtilNew::SetDataRootOverride((Base() / "root").string());
    LocalConfig::cdnUrl = Http() + "/cdn";
    LocalConfig::cdnNum = 1;
    const int rc = Zentho::bench::RunAll(
        argc, argv,
        [](Zentho::bench::PeerReporter& r) {
            r.Aim("BM_Unpack", 0.8);
            r.Aim("BM_PackResume", 0.8);
            r.Aim("BM_Background", 0.9);
        },
        [](Zentho::bench::PeerReporter& r) {
            if (g_throttleRate <= 0) return;
            const double aim = 4.0 * (1 << 20);
            char t[32];
            std::snprintf(t, sizeof t, "%.2f MiB/s", g_throttleRate / (1 << 20));
            r.Value("BM_Throttle (10 s at the 4 MiB window)", t, "4 MiB/s +-10%",
                    std::abs(g_throttleRate - aim) <= 0.1 * aim);
        });
    SilentDownloadMgr::DisposeClass();
    Peer().Stop();
    VerMgr::Dispose();
    fs::remove_all(Base());
    return rc;
}
