// Side by side in one run: PrepareDb2 of a 100,000-record "ver.ini" (7.1 MB) plus a 1,000-record journal
// against one read of the file and inserting its ids into a std::unordered_map; Save with 1% of the
// records changed against one write of the whole file; GetRealPath against nettle's raw MD5 of the same
// name. After the run the ratios are printed (our time ÷ peer time).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <nettle/md5.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/VerMgr.h"
#include "bench/common/PeerReport.h"
#include "bench/common/TempDir.h"
#include "foundation/CommonUtil.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LoggerHelper.h"

namespace {

using Zentho::Sys::VerData;
using Zentho::Sys::VerMgr;

constexpr int kRecords = 100000;
constexpr int kJournal = 1000;

std::filesystem::path Root() {
    return Zentho::bench::RunTempDir("zentho-bench-assets");
}

std::shared_ptr<VerData> Entry(int i, int len) {
    auto e = std::make_shared<VerData>();
    e->id = Zentho::util::CommonUtil::Md5Sum(std::string_view("ui/prefab/b" + std::to_string(i) + ".vexa3d"));
    e->ck = Zentho::util::CommonUtil::Md5Sum(std::string_view(std::to_string(len)));
    e->len = len;
    e->pos = VerData::ResPos::ORIG;
    e->tp = VerData::ResType::UI;
    return e;
}

const std::vector<std::uint8_t>& TableBytes() {
    static const auto bytes = [] {
        std::vector<std::uint8_t> out;
        out.reserve(static_cast<std::size_t>(kRecords) * VerData::DATA_LEN);
        for (int i = 0; i < kRecords; ++i) Entry(i, i)->write(out);
        return out;
    }();
    return bytes;
}

const std::vector<std::uint8_t>& JournalBytes() {
    static const auto bytes = [] {
        std::vector<std::uint8_t> out;
        for (int i = 0; i < kJournal; ++i) Entry(i * 97 % kRecords, -i)->write(out);
        return out;
    }();
    return bytes;
}

void Write(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void BM_PrepareDb2(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        VerMgr::Dispose();
        Write(Root() / "ver.ini", TableBytes());
        Write(Root() / "vertemp.ini", JournalBytes());
        auto m = VerMgr::Instance();
        state.ResumeTiming();
        m->PrepareDb2();
        benchmark::DoNotOptimize(m->GetVerDataCount());
    }
}
BENCHMARK(BM_PrepareDb2)->Unit(benchmark::kMillisecond);

void BM_ReadAndMapIds(benchmark::State& state) {
    Write(Root() / "peer.ini", TableBytes());
    for (auto _ : state) {
        std::ifstream in(Root() / "peer.ini", std::ios::binary);
        std::vector<char> buf(std::filesystem::file_size(Root() / "peer.ini"));
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        std::unordered_map<std::string, int> ids;
        for (std::size_t off = 0, i = 0; off + VerData::DATA_LEN <= buf.size(); off += VerData::DATA_LEN, ++i)
            ids[std::string(buf.data() + off, 32)] = static_cast<int>(i);
        benchmark::DoNotOptimize(ids.size());
    }
}
BENCHMARK(BM_ReadAndMapIds)->Unit(benchmark::kMillisecond);

void BM_SaveOnePercentDirty(benchmark::State& state) {
    VerMgr::Dispose();
    std::filesystem::remove(Root() / "vertemp.ini");
    Write(Root() / "ver.ini", TableBytes());
    auto m = VerMgr::Instance();
    m->PrepareDb2();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (int i = 0; i < kRecords / 100; ++i) m->UpdateVerDb(Entry((i * 100 + round) % kRecords, round));
        state.ResumeTiming();
        m->Save();
    }
}
BENCHMARK(BM_SaveOnePercentDirty)->Unit(benchmark::kMillisecond);

void BM_WriteWholeFile(benchmark::State& state) {
    for (auto _ : state) {
        int fd = ::open((Root() / "peer.ini").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        benchmark::DoNotOptimize(::write(fd, TableBytes().data(), TableBytes().size()));
        ::close(fd);
    }
}
BENCHMARK(BM_WriteWholeFile)->Unit(benchmark::kMillisecond);

void BM_GetRealPath(benchmark::State& state) {
    VerMgr::Dispose();
    std::filesystem::remove(Root() / "vertemp.ini");
    Write(Root() / "ver.ini", {});
    auto m = VerMgr::Instance();
    m->PrepareDb2();
    auto e = std::make_shared<VerData>(*Entry(0, 1));
    e->id = Zentho::util::CommonUtil::Md5Sum(std::string_view("lua/game/ui/main_view.lua"));
    e->pos = VerData::ResPos::LOCAL;
    m->UpdateVerDb(e);
    const std::string name = "lua/game/ui/main_view.lua";
    VerData::ResPos pos;
    for (auto _ : state) benchmark::DoNotOptimize(m->GetRealPath(name, pos));
}
BENCHMARK(BM_GetRealPath);

void BM_NettleMd5(benchmark::State& state) {
    const std::string name = "lua/game/ui/main_view.lua";
    std::uint8_t digest[MD5_DIGEST_SIZE];
    for (auto _ : state) {
        md5_ctx ctx;
        md5_init(&ctx);
        md5_update(&ctx, name.size(), reinterpret_cast<const std::uint8_t*>(name.data()));
        md5_digest(&ctx, MD5_DIGEST_SIZE, digest);
        benchmark::DoNotOptimize(digest);
    }
}
BENCHMARK(BM_NettleMd5);

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::create_directories(Root());
    Zentho::util::FileUtilNew::SetDataRootOverride(Root().string());
    Zentho::bench::RunAll(argc, argv, [](Zentho::bench::PeerReporter& r) {
        r.Pair("BM_PrepareDb2 beside BM_ReadAndMapIds", "BM_PrepareDb2", "BM_ReadAndMapIds", 1.5);
        r.Pair("BM_SaveOnePercentDirty beside BM_WriteWholeFile", "BM_SaveOnePercentDirty",
               "BM_WriteWholeFile", 0.2);
        r.Pair("BM_GetRealPath beside BM_NettleMd5", "BM_GetRealPath", "BM_NettleMd5", 1.0);
    });
    VerMgr::Dispose();
    std::filesystem::remove_all(Root());
    return 0;
}
