// Side by side in one run: PrepareDb2 of a 100,000-record "ver.ini" (7.1 MB) plus a 1,000-record journal
// against one read of the file and inserting its ids into a std::unordered_map; Save with 1% of the
// records changed against one write of the whole file; GetRealPath over 1 to 100,000 names cycled, against
// nettle's MD5 of each name, a find in a map of ids and the path built. After the run the ratios are printed
// (our time ÷ peer time).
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

// i alone decides the id, while len decides both the stored length and ck. Two calls with the same
// i and different len therefore describe one record before and after a change.
std::shared_ptr<VerData> Entry(int i, int len) {
    auto e = std::make_shared<VerData>();
    e->id = Zentho::util::CommonUtil::Md5Sum(std::string_view("ui/prefab/b" + std::to_string(i) + ".vexa3d"));
    e->ck = Zentho::util::CommonUtil::Md5Sum(std::string_view(std::to_string(len)));
    e->len = len;
    e->pos = VerData::ResPos::ORIG;
    e->tp = VerData::ResType::UI;
    return e;
}

// Built once, on the first call, and shared by reference afterwards, so the 200,000 digests are
// not computed again for each benchmark.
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
        // The largest product is 999 * 97 = 96,903, below kRecords, so the modulo never wraps and
        // the ids are distinct. All of them are in the table already: i = 5 gives record 485 the
        // length -5 in place of 485. Only i = 0 repeats its table record unchanged.
        for (int i = 0; i < kJournal; ++i) Entry(i * 97 % kRecords, -i)->write(out);
        return out;
    }();
    return bytes;
}

void Write(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
    // trunc drops any longer earlier content, and the stream closes on return, so a reader that
    // follows finds the complete file.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void BM_PrepareDb2(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // The old manager goes before the files are rewritten, and a new one is created before the
        // timer resumes. Each timed PrepareDb2 thus starts from a fresh instance, the full table
        // and the full journal, whatever the previous iteration did to them.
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
        // The condition stops before a partial record at the end of the buffer. The first 32 bytes
        // of a record are its id, the length of an MD5 in hex.
        for (std::size_t off = 0, i = 0; off + VerData::DATA_LEN <= buf.size(); off += VerData::DATA_LEN, ++i)
            ids[std::string(buf.data() + off, 32)] = static_cast<int>(i);
        benchmark::DoNotOptimize(ids.size());
    }
}
BENCHMARK(BM_ReadAndMapIds)->Unit(benchmark::kMillisecond);

void BM_SaveOnePercentDirty(benchmark::State& state) {
    VerMgr::Dispose();
    // A journal left by BM_PrepareDb2 must not be mixed into this table, since the benchmarks
    // share one directory and may run in shuffled order.
    std::filesystem::remove(Root() / "vertemp.ini");
    Write(Root() / "ver.ini", TableBytes());
    auto m = VerMgr::Instance();
    m->PrepareDb2();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        // Round 1 changes records 1, 101, 201 up to 99,901, which is 1,000 distinct ones. Round
        // 101 comes back to the same set, the last index wrapping from 100,001 to 1, but with
        // length 101 instead of 1, so the records differ again. Building and applying the entries
        // stays outside the timing.
        for (int i = 0; i < kRecords / 100; ++i) m->UpdateVerDb(Entry((i * 100 + round) % kRecords, round));
        state.ResumeTiming();
        m->Save();
    }
}
BENCHMARK(BM_SaveOnePercentDirty)->Unit(benchmark::kMillisecond);

void BM_WriteWholeFile(benchmark::State& state) {
    for (auto _ : state) {
        // The temporary path lives until the end of this statement, so c_str() is valid for the
        // call. O_TRUNC makes each iteration write the file anew rather than over old content.
        int fd = ::open((Root() / "peer.ini").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        benchmark::DoNotOptimize(::write(fd, TableBytes().data(), TableBytes().size()));
        ::close(fd);
    }
}
BENCHMARK(BM_WriteWholeFile)->Unit(benchmark::kMillisecond);

// Names cycled through the lookups: 1 (all hits), then working sets around and past the id cache.
const std::vector<std::string>& AssetNames(std::size_t n) {
    static std::map<std::size_t, std::vector<std::string>> byCount;
    // References into a std::map survive later insertions, so a list handed out for one size stays
    // valid when another size is added.
    auto& v = byCount[n];
    if (v.empty())
        for (std::size_t i = 0; i < n; ++i) v.push_back("lua/game/ui/view_" + std::to_string(i) + ".lua");
    return v;
}

void LoadNames(const std::vector<std::string>& names) {
    VerMgr::Dispose();
    std::filesystem::remove(Root() / "vertemp.ini");
    // An empty table and no journal leave the names added below as the records to look up.
    Write(Root() / "ver.ini", {});
    auto m = VerMgr::Instance();
    m->PrepareDb2();
    for (const std::string& n : names) {
        // Copies a template entry and replaces its id and position; ck and len stay those of
        // Entry(0, 1), the same for each name.
        auto e = std::make_shared<VerData>(*Entry(0, 1));
        e->id = Zentho::util::CommonUtil::Md5Sum(std::string_view(n));
        e->pos = VerData::ResPos::LOCAL;
        m->UpdateVerDb(e);
    }
}

void BM_GetRealPath_Ours(benchmark::State& state) {
    const auto& names = AssetNames(static_cast<std::size_t>(state.range(0)));
    LoadNames(names);
    auto m = VerMgr::Instance();
    VerData::ResPos pos;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m->GetRealPath(names[i], pos));
        // Wraps by comparison, which spares the timed loop a division. With a single name i stays
        // 0 and the same lookup repeats.
        if (++i == names.size()) i = 0;
    }
}
BENCHMARK(BM_GetRealPath_Ours)->Arg(1)->Arg(1000)->Arg(10000)->Arg(100000);

// The same lookup done plainly: nettle's MD5 of the name in hex, a find in a map of ids, the path built.
void BM_GetRealPath_Peer(benchmark::State& state) {
    const auto& names = AssetNames(static_cast<std::size_t>(state.range(0)));
    std::unordered_map<std::string, int> ids;
    // Only the presence of an id matters, so each gets the same value. The map is filled from the
    // names looked up below, so every lookup is a hit.
    for (const std::string& n : names) ids.emplace(Zentho::util::CommonUtil::Md5Sum(std::string_view(n)), 1);
    const std::string root = Root().string();
    static constexpr char kHex[] = "0123456789abcdef";
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& name = names[i];
        // name is already bound to its element, so advancing i here does not affect this lookup.
        if (++i == names.size()) i = 0;
        md5_ctx ctx;
        md5_init(&ctx);
        md5_update(&ctx, name.size(), reinterpret_cast<const std::uint8_t*>(name.data()));
        std::uint8_t digest[MD5_DIGEST_SIZE];
        md5_digest(&ctx, MD5_DIGEST_SIZE, digest);
        std::string id(32, '0');
        for (int k = 0; k < MD5_DIGEST_SIZE; ++k) {
            // Each digest byte becomes two characters, high half first: 0xAF at k = 3 puts 'a' at
            // index 6 and 'f' at index 7. The 16 bytes fill all 32 places.
            id[2 * k] = kHex[digest[k] >> 4];
            id[2 * k + 1] = kHex[digest[k] & 15];
        }
        auto it = ids.find(id);
        std::string path;
        if (it != ids.end()) path = root + "/" + id.substr(0, 1) + "/" + id;
        benchmark::DoNotOptimize(path);
    }
}
// The arguments must match those of BM_GetRealPath_Ours. The reporter strips the suffix and joins
// the rest, so both sides at 1,000 names meet under "BM_GetRealPath/1000"; a size registered on
// one side alone gets no row.
BENCHMARK(BM_GetRealPath_Peer)->Arg(1)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::create_directories(Root());
    // Must come before the first VerMgr::Instance() so that the data root is the directory where
    // the benchmarks write their files.
    Zentho::util::FileUtilNew::SetDataRootOverride(Root().string());
    Zentho::bench::RunAll(argc, argv, [](Zentho::bench::PeerReporter& r) {
        r.Pair("BM_PrepareDb2 beside BM_ReadAndMapIds", "BM_PrepareDb2", "BM_ReadAndMapIds", 1.5);
        // An aim of 0.2 asks for a save in at most a fifth of the whole write: 2 ms if the peer
        // takes 10 ms.
        r.Pair("BM_SaveOnePercentDirty beside BM_WriteWholeFile", "BM_SaveOnePercentDirty",
               "BM_WriteWholeFile", 0.2);
        // Aims match by prefix, so this one covers all four name counts.
        r.Aim("BM_GetRealPath", 1.2);
    });
    // The manager is disposed of before the directory is deleted, so it does not outlive its
    // files.
    VerMgr::Dispose();
    std::filesystem::remove_all(Root());
    return 0;
}
