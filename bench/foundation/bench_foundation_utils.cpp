// Side by side in one run: ZlibUtil.Decompress against zlib's uncompress() on the same 1 MB stream,
// Md5File against a raw nettle MD5 loop over the same file, and WordFilter.Replace over 10,000 chat lines
// with a 20,000-word dictionary, plus the dictionary load (built from words and parsed from its file).
// After the run the ratios are printed (ours ÷ peer throughput).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <nettle/md5.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "foundation/ByteArray.h"
#include "foundation/CommonUtil.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LoggerHelper.h"
#include "foundation/WordFilter.h"
#include "foundation/ZlibUtil.h"

namespace {

using Zentho::game::wordfilter::WordFilter;
using Zentho::game::wordfilter::WordFilterCfg;

std::vector<uint8_t> Text(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    static const char* words[] = {"castle ",
                                  "army ",
                                  "hero ",
                                  "guild ",
                                  "march ",
                                  "gold ",
                                  "wood ",
                                  "stone ",
                                  "\xE5\x9F\x8E\xE6\xB1\xA0 ",
                                  "\xE8\x8B\xB1\xE9\x9B\x84 ",
                                  "12345 "};
    std::vector<uint8_t> out;
    while (out.size() < n) {
        const char* w = words[rng() % 11];
        out.insert(out.end(), w, w + std::strlen(w));
    }
    out.resize(n);
    return out;
}

const std::vector<uint8_t>& Plain() {
    static const auto p = Text(1 << 20, 7);
    return p;
}
const std::vector<uint8_t>& Deflated() {
    static const auto z = *CommonLib::zlib::ZlibUtil::Compress(Plain());
    return z;
}

void BM_ZlibUtilDecompress(benchmark::State& state) {
    for (auto _ : state) {
        auto out = CommonLib::zlib::ZlibUtil::Decompress(Deflated());
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Plain().size()));
}
BENCHMARK(BM_ZlibUtilDecompress);

void BM_RawUncompress(benchmark::State& state) {
    for (auto _ : state) {
        // The peer knows the size in advance, which ZlibUtil cannot.
        std::vector<uint8_t> out(Plain().size());
        uLongf len = out.size();
        uncompress(out.data(), &len, Deflated().data(), Deflated().size());
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Plain().size()));
}
BENCHMARK(BM_RawUncompress);

const std::string& Md5Path() {
    static const std::string path = [] {
        const auto p = std::filesystem::temp_directory_path() / "zentho-bench-md5.bin";
        const auto data = Text(8 << 20, 11);
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
        return p.string();
    }();
    return path;
}

void BM_Md5File(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Zentho::util::CommonUtil::Md5File(Md5Path()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(Md5Path())));
}
BENCHMARK(BM_Md5File);

void BM_NettleMd5Loop(benchmark::State& state) {
    for (auto _ : state) {
        const int fd = ::open(Md5Path().c_str(), O_RDONLY);
        md5_ctx ctx;
        md5_init(&ctx);
        uint8_t buf[8192];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0) md5_update(&ctx, static_cast<size_t>(n), buf);
        ::close(fd);
        uint8_t digest[MD5_DIGEST_SIZE];
        md5_digest(&ctx, sizeof digest, digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(Md5Path())));
}
BENCHMARK(BM_NettleMd5Loop);

const std::vector<std::string>& Words() {
    static const auto words = [] {
        std::mt19937 rng(3);
        std::vector<std::string> w;
        const char* syll[] = {"ka",           "zo",           "ri",           "mu", "te",
                              "\xE5\x9D\x8F", "\xE8\x9B\x8B", "\xE7\x8C\xAA", "xy", "q"};
        while (w.size() < 20000) {
            std::string s;
            const int parts = 2 + static_cast<int>(rng() % 3);
            for (int i = 0; i < parts; ++i) s += syll[rng() % 10];
            w.push_back(s);
        }
        return w;
    }();
    return words;
}

const std::vector<std::string>& ChatLines() {
    static const auto lines = [] {
        std::mt19937 rng(5);
        std::vector<std::string> out;
        for (int i = 0; i < 10000; ++i) {
            const auto t = Text(20 + rng() % 60, static_cast<uint32_t>(i));
            std::string line(t.begin(), t.end());
            if (i % 3 == 0) line.insert(line.size() / 2, Words()[rng() % Words().size()]);
            out.push_back(line);
        }
        return out;
    }();
    return lines;
}

void BM_WordFilterReplace10kLines(benchmark::State& state) {
    WordFilter::Dispose();
    WordFilter& f = WordFilter::Instance();
    f.LoadDict(Words());
    f.readComplete = true;
    for (auto _ : state)
        for (const auto& line : ChatLines()) benchmark::DoNotOptimize(f.Replace(line));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * ChatLines().size()));
}
BENCHMARK(BM_WordFilterReplace10kLines)->Unit(benchmark::kMillisecond);

void BM_WordFilterBuildDictionary20k(benchmark::State& state) {
    for (auto _ : state) {
        WordFilter::Dispose();
        WordFilter::Instance().LoadDict(Words());
    }
}
BENCHMARK(BM_WordFilterBuildDictionary20k)->Unit(benchmark::kMillisecond);

void BM_WordFilterParseDictionaryFile20k(benchmark::State& state) {
    WordFilter::Dispose();
    WordFilter::Instance().LoadDict(Words());
    std::vector<uint8_t> bytes;
    for (int32_t v : WordFilter::Instance().cfg->ToFileInts())
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    const auto z = *CommonLib::zlib::ZlibUtil::Compress(bytes);
    for (auto _ : state) {
        auto inflated = CommonLib::zlib::ZlibUtil::Decompress(z);
        Zentho::util::ByteArray data(std::move(*inflated));
        WordFilterCfg cfg;
        benchmark::DoNotOptimize(cfg.readData(data));
    }
}
BENCHMARK(BM_WordFilterParseDictionaryFile20k)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's bytes (or items) per second for the ratio lines.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end()) rate[r.benchmark_name()] = it->second;
        }
    }
    std::map<std::string, double> rate;
};

}  // namespace

int main(int argc, char** argv) {
    const auto root = std::filesystem::temp_directory_path() / "zentho-bench-root";
    std::filesystem::create_directories(root);
    Zentho::util::FileUtilNew::SetDataRootOverride(root.string());
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* ours, const char* peer, double aim) {
        if (!reporter.rate.count(ours) || !reporter.rate.count(peer)) return;
        const double r = reporter.rate[ours] / reporter.rate[peer];
        std::printf("%-26s %6.1f MB/s   %-20s %6.1f MB/s   ratio %.3f (aim >= %.2f)\n", ours,
                    reporter.rate[ours] / 1e6, peer, reporter.rate[peer] / 1e6, r, aim);
    };
    ratio("BM_ZlibUtilDecompress", "BM_RawUncompress", 0.9);
    ratio("BM_Md5File", "BM_NettleMd5Loop", 0.95);
    std::filesystem::remove(Md5Path());
    benchmark::Shutdown();
    return 0;
}
