// Side by side in one run: decodeLua and decodeRes of a 1 MB buffer against memcpy of it; LuaLoader.ReadFile
// of 1,000 local scripts through the version database against plain reads of the same files;
// LoadAssetSync of a bundle with 3 dependencies (all four reopened each time) against opening the four
// files directly and loading the asset; and the budget pass with 200 creations finishing in one frame,
// whose overshoot past 0.02 s is printed as p50/p99 beside one creation's cost.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "assets/AssetLoader2.h"
#include "assets/AssetsWeakMgr.h"
#include "assets/SubAssetLoader.h"
#include "assets/VerMgr.h"
#include "bench/common/PeerReport.h"
#include "bench/common/TempDir.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/platform/Application.h"
#include "engine/resources/BundleBuilder.h"
#include "foundation/CommonUtil.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LoggerHelper.h"
#include "runtime/lua/LuaLoader.h"

namespace {

using Zentho::Sys::AssetLoader2;
using Zentho::Sys::VerData;
using Zentho::Sys::VerMgr;

// 1 << 20 is 1,048,576 bytes. The three buffer benchmarks each work through this many bytes per
// iteration, which is what makes their throughput figures comparable.
constexpr std::size_t kBuffer = 1 << 20;
constexpr int kScripts = 1000;

// Called afresh wherever a path is needed, so the setup, the script files and the final clean-up
// depend on it giving the same directory throughout a run.
std::filesystem::path Root() {
    return Zentho::bench::RunTempDir("zentho-bench-assets-loading");
}

std::vector<std::uint8_t> Buffer() {
    std::vector<std::uint8_t> b(kBuffer);
    // The cast keeps the low eight bits: i = 8 gives 248, i = 9 gives 279 and is stored as 23. The
    // pattern repeats after 256 bytes.
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 31);
    return b;
}

void BM_DecodeLua(benchmark::State& state) {
    auto b = Buffer();
    for (auto _ : state) {
        // The same buffer goes in every time, so whatever one call leaves in b is the input of the
        // next.
        AssetLoader2::XorLua(b, "Qwertyui");
        benchmark::DoNotOptimize(b.data());
    }
    // This sets the bytes_per_second counter that PeerReporter reads. Both sides of a pair must
    // set it, or Compare falls back to time and turns the aim from a lower bound into an upper
    // one.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBuffer));
}
BENCHMARK(BM_DecodeLua);

void BM_DecodeRes(benchmark::State& state) {
    auto b = Buffer();
    for (auto _ : state) {
        AssetLoader2::XorRes(b, "resource-key");
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBuffer));
}
BENCHMARK(BM_DecodeRes);

void BM_Memcpy(benchmark::State& state) {
    auto src = Buffer();
    // Allocated before the loop so that only the copy is timed.
    std::vector<std::uint8_t> dst(kBuffer);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), kBuffer);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBuffer));
}
BENCHMARK(BM_Memcpy);

std::vector<std::string> g_scriptFiles;

// Registers each script in the version database and writes its body to disk under the same id.
// PrepareDb2 has to come before the UpdateVerDb calls. The paths are kept in g_scriptFiles so that
// BM_PlainReads opens exactly these files.
void PrepareScripts() {
    auto m = VerMgr::Instance();
    m->PrepareDb2();
    const std::string body(2000, 'x');
    for (int i = 0; i < kScripts; ++i) {
        std::string path = "lua/game/m" + std::to_string(i) + ".lua";
        auto e = std::make_shared<VerData>();
        e->id = Zentho::util::CommonUtil::Md5Sum(std::string_view(path));
        e->ck = Zentho::util::CommonUtil::Md5Sum(std::string_view(e->id));
        e->len = static_cast<int>(body.size());
        e->pos = VerData::ResPos::LOCAL;
        m->UpdateVerDb(e);
        // The directory is the first character of the id and the file name is the whole id, so the
        // scripts spread over at most 16 directories.
        auto file = Root() / e->id.substr(0, 1) / e->id;
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before anything reads it.
        std::ofstream(file, std::ios::binary) << body;
        g_scriptFiles.push_back(file.string());
    }
    AssetLoader2::InstallLuaServices();
}

void BM_LuaReadFile(benchmark::State& state) {
    ZenthoLua::LuaLoader loader;
    for (auto _ : state) {
        for (int i = 0; i < kScripts; ++i) {
            // Module "game.m7" stands for the entry registered as "lua/game/m7.lua". One iteration
            // covers all 1,000 scripts, as in BM_PlainReads, so the times per iteration compare
            // directly.
            int len = 0;
            benchmark::DoNotOptimize(loader.ReadFile("game.m" + std::to_string(i), len));
        }
    }
}
BENCHMARK(BM_LuaReadFile);

void BM_PlainReads(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& f : g_scriptFiles) {
            std::ifstream in(f, std::ios::binary);
            // The extra parentheses keep this from being parsed as a function declaration.
            std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
            benchmark::DoNotOptimize(b.data());
        }
    }
}
BENCHMARK(BM_PlainReads);

const char* kMain = "prefab/main.vexa3d";
std::vector<std::string> g_bundleFiles;

void PrepareBundles() {
    auto base = std::filesystem::path(Engine::Application::streamingAssetsPath()) / "AssetBundles" /
                Zentho::Sys::VerHelper::Instance().GetPlatformFolder() / "ui";
    std::map<std::string, std::vector<std::string>> deps{
        {kMain, {"common/a.vexa3d", "common/b.vexa3d", "common/c.vexa3d"}}};
    for (const char* n : {"prefab/main.vexa3d", "common/a.vexa3d", "common/b.vexa3d", "common/c.vexa3d"}) {
        Engine::BundleBuilder b;
        // Asset t0 is 4,000 times 'a' and t19 is 4,000 times 't'. The benchmarks load t3, which is
        // all 'd'.
        for (int i = 0; i < 20; ++i) b.AddText("t" + std::to_string(i), std::string(4000, 'a' + i));
        b.Write(base / n);
        g_bundleFiles.push_back((base / n).string());
        // try_emplace leaves the main bundle's list of three alone and adds empty lists for a, b
        // and c, so the manifest names all four bundles.
        deps.try_emplace(n);
    }
    auto manifest = Engine::BundleBuilder::BuildManifest(deps);
    // An ofstream creates no directories, so base must exist by now; the bundle writes above have
    // to come first.
    std::ofstream(base / "ui", std::ios::binary)
        .write(reinterpret_cast<const char*>(manifest.data()), static_cast<std::streamsize>(manifest.size()));
}

void BM_LoadAssetSync(benchmark::State& state) {
    Zentho::Sys::SubAssetLoader l("ui");
    l.encryptPath = false;
    l.Initialize();
    for (auto _ : state) {
        benchmark::DoNotOptimize(l.LoadAssetSync(kMain, "t3", "TextAsset"));
        // Unloading all four makes the next iteration open them again. It is part of the timed
        // work, as the Unload calls are in BM_OpenFourBundles.
        for (const char* n : {"prefab/main.vexa3d", "common/a.vexa3d", "common/b.vexa3d", "common/c.vexa3d"})
            l.UnloadAssetBundle(n, false, true);
    }
}
BENCHMARK(BM_LoadAssetSync);

void BM_OpenFourBundles(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::shared_ptr<Engine::Bundle>> open;
        for (const auto& f : g_bundleFiles) open.push_back(Engine::Bundle::Open(f));
        // PrepareBundles stores the main bundle's path first, so front() is the bundle that
        // matches kMain.
        benchmark::DoNotOptimize(open.front()->LoadAsset("t3", "TextAsset"));
        for (auto& b : open) b->Unload(false);
    }
}
BENCHMARK(BM_OpenFourBundles);

// The creation pass with 200 opens finished in one frame; overshoot = pass time beyond 0.02 s.
void BudgetOvershoot(Engine::Player& player) {
    Zentho::Sys::SubAssetLoader l("ui");
    l.encryptPath = false;
    l.Initialize();
    std::vector<double> overshoot;
    double perCreation = 0;
    for (int round = 0; round < 50; ++round) {
        // Fills the creation queue directly: 200 distinct names, b0 to b199, all opening the same
        // main bundle file.
        for (int i = 0; i < 200; ++i)
            l.m_abCreateDict.emplace_back("b" + std::to_string(i),
                                          Engine::Bundle::OpenAsync(g_bundleFiles[0]));
        // Stepping before the clock starts keeps the frame's own work out of the measured pass.
        player.Step(0.016);
        auto t0 = std::chrono::steady_clock::now();
        l.Update();
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::size_t recorded = l.m_LoadedAssetBundles.size();
        // A pass of 0.010 s that records 200 bundles gives 0.00005 s each. A round that records
        // none keeps the earlier value and avoids a division by zero; otherwise the last round
        // wins.
        if (recorded) perCreation = s / static_cast<double>(recorded);
        // A pass of 0.023 s counts as 0.003 s over, and one within the limit counts as 0 rather
        // than a negative number.
        overshoot.push_back(std::max(0.0, s - Zentho::Sys::SubAssetLoader::MAX_LOAD_TIME));
        // Both containers are emptied so that the next round starts with its own 200 entries and
        // recorded counts that round alone.
        l.m_abCreateDict.clear();
        l.m_LoadedAssetBundles.clear();
    }
    std::sort(overshoot.begin(), overshoot.end());
    // With 50 rounds the indexes are 25 and 49, so p99 is the largest overshoot seen.
    std::printf("budget overshoot with 200 creations: p50 %.6f s, p99 %.6f s; one creation %.6f s\n",
                overshoot[overshoot.size() / 2], overshoot[overshoot.size() * 99 / 100], perCreation);
}

}  // namespace

// Both path overrides must be set before the Prepare functions, which build their files under
// them. The files and globals must then be ready before RunAll, because BENCHMARK only registers a
// function and the loops run there.
int main(int argc, char** argv) {
    std::filesystem::remove_all(Root());
    std::filesystem::create_directories(Root() / "pkg");
    Zentho::util::FileUtilNew::SetDataRootOverride(Root().string());
    Engine::Application::SetStreamingAssetsPath((Root() / "pkg").string());
    Engine::Player player;
    PrepareScripts();
    PrepareBundles();
    Zentho::bench::RunAll(argc, argv, [](Zentho::bench::PeerReporter& r) {
        // Both sides count bytes, so 0.5 asks for at least half of memcpy's throughput. The script
        // and bundle pairs count none, so their aims are upper bounds on time: 1.5 allows 15 ms
        // against a peer's 10 ms.
        r.Pair("BM_DecodeLua beside BM_Memcpy", "BM_DecodeLua", "BM_Memcpy", 0.5);  // throughput
        r.Pair("BM_DecodeRes beside BM_Memcpy", "BM_DecodeRes", "BM_Memcpy");
        r.Pair("BM_LuaReadFile beside BM_PlainReads", "BM_LuaReadFile", "BM_PlainReads", 1.5);
        r.Pair("BM_LoadAssetSync beside BM_OpenFourBundles", "BM_LoadAssetSync", "BM_OpenFourBundles", 1.3);
    });
    BudgetOvershoot(player);
    AssetLoader2::UninstallLuaServices();
    Zentho::Sys::AssetsWeakMgr::DisposeClass();
    VerMgr::Dispose();
    std::filesystem::remove_all(Root());
    return 0;
}
