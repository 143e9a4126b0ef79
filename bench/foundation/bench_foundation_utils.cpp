// Side by side in one run: ZlibUtil against zlib's own one-call forms from 1 KiB to 16 MiB (compress and
// decompress; decompress also of low-ratio data, 16 distinct symbols), DES-CBC against the same steps on
// nettle, Md5File against a raw nettle MD5 loop over the same file, and WordFilter.Replace over 10,000 chat
// lines with a 20,000-word dictionary, plus the dictionary load (built from words and parsed from its file).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <nettle/cbc.h>
#include <nettle/des.h>
#include <nettle/md5.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "bench/common/PeerReport.h"
#include "bench/common/TempDir.h"
#include "foundation/ByteArray.h"
#include "foundation/CommonUtil.h"
#include "foundation/DesCipher.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LoggerHelper.h"
#include "foundation/WordFilter.h"
#include "foundation/ZlibUtil.h"

namespace {

using Zentho::game::wordfilter::WordFilter;
using Zentho::game::wordfilter::WordFilterCfg;

// Appends whole words picked by a seeded generator until there are at least n bytes, then cuts to
// exactly n. The same n and seed give the same bytes, so both sides of a pair work on equal input.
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
        // The modulus must match the number of entries in words: a larger one would read past the
        // array, a smaller one would leave the last entries out.
        const char* w = words[rng() % 11];
        out.insert(out.end(), w, w + std::strlen(w));
    }
    // Cuts off the last word's overshoot: for n = 10, "castle " and "army " make 12 bytes and two
    // are dropped. The cut can fall inside one of the multi-byte entries, so the end need not be a
    // whole character.
    out.resize(n);
    return out;
}

// Bytes of 16 distinct symbols in random order: deflate only halves them (low ratio, as packed game data).
std::vector<uint8_t> Symbols16(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(n);
    // The mask keeps four random bits, 0 to 15, giving 'a' to 'p'. Four bits of information in
    // each eight-bit byte is why deflate can only about halve the data.
    for (auto& b : out) b = static_cast<uint8_t>('a' + (rng() & 15));
    return out;
}

// Text (or 16-symbol bytes) of each benchmarked size and its zlib stream, made once.
struct ZlibCase {
    std::vector<uint8_t> plain;
    std::vector<uint8_t> deflated;
};
// Looks up the case by size and kind, building it on the first request. The returned reference
// stays valid while later cases are added, because std::map does not move its elements. Callers
// fetch it before their timing loop, so the building is not measured. The map has no lock; the
// cases here run on one thread.
const ZlibCase& Zcase(size_t n, bool lowRatio = false) {
    static std::map<std::pair<size_t, bool>, ZlibCase> cases;
    auto it = cases.find({n, lowRatio});
    if (it == cases.end()) {
        ZlibCase c;
        c.plain = lowRatio ? Symbols16(n, 7) : Text(n, 7);
        // Both decompress sides read this one stream, so any difference in time comes from
        // inflating and not from the input.
        c.deflated = *CommonLib::zlib::ZlibUtil::Compress(c.plain);
        it = cases.emplace(std::pair{n, lowRatio}, std::move(c)).first;
    }
    return it->second;
}

void ZlibDecompressOurs(benchmark::State& state, bool lowRatio) {
    const ZlibCase& c = Zcase(static_cast<size_t>(state.range(0)), lowRatio);
    for (auto _ : state) {
        auto out =
            CommonLib::zlib::ZlibUtil::Decompress(c.deflated, CommonLib::zlib::ZlibUtil::FileInflateCap());
        benchmark::DoNotOptimize(out);
    }
    // The rate counts plain bytes, not compressed ones, so it can be compared with the peer's and
    // between the two kinds of data.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.plain.size()));
}

void ZlibDecompressPeer(benchmark::State& state, bool lowRatio) {
    const ZlibCase& c = Zcase(static_cast<size_t>(state.range(0)), lowRatio);
    for (auto _ : state) {
        // The peer knows the size in advance, which ZlibUtil cannot.
        std::vector<uint8_t> out(c.plain.size());
        // In and out: uncompress takes the buffer's capacity here and leaves the number of bytes
        // written. It is set again each round along with a new buffer, so the peer's time includes
        // its allocation.
        uLongf len = out.size();
        uncompress(out.data(), &len, c.deflated.data(), c.deflated.size());
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.plain.size()));
}

// A registered case takes only the State, so these four thin functions fix the lowRatio flag and
// give each variant a name of its own.
void BM_ZlibDecompress_Ours(benchmark::State& state) {
    ZlibDecompressOurs(state, false);
}
void BM_ZlibDecompress_Peer(benchmark::State& state) {
    ZlibDecompressPeer(state, false);
}
void BM_ZlibDecompressLowRatio_Ours(benchmark::State& state) {
    ZlibDecompressOurs(state, true);
}
void BM_ZlibDecompressLowRatio_Peer(benchmark::State& state) {
    ZlibDecompressPeer(state, true);
}

// Ours deflates through the fixed 512-byte output buffer; the peer in one call into a buffer of the bound.
void BM_ZlibCompress_Ours(benchmark::State& state) {
    const ZlibCase& c = Zcase(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        auto out = CommonLib::zlib::ZlibUtil::Compress(c.plain);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.plain.size()));
}

void BM_ZlibCompress_Peer(benchmark::State& state) {
    const ZlibCase& c = Zcase(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        // compressBound is zlib's worst case for this input size, so one compress2 call has room
        // even if the data does not shrink.
        std::vector<uint8_t> out(compressBound(c.plain.size()));
        uLongf len = out.size();
        compress2(out.data(), &len, c.plain.data(), c.plain.size(), 6);
        // compress2 has put the real length in len; the unused tail of the bound is dropped so
        // that out holds just the stream.
        out.resize(len);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.plain.size()));
}
// Starts with an arrow because it is pasted straight after BENCHMARK(...). Each Arg reaches the
// case as state.range(0); 64 << 10, for example, is 65,536 bytes.
#define ZLIB_SIZES ->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20)->Arg(16 << 20)
BENCHMARK(BM_ZlibDecompress_Ours) ZLIB_SIZES;
BENCHMARK(BM_ZlibDecompress_Peer) ZLIB_SIZES;
BENCHMARK(BM_ZlibDecompressLowRatio_Ours) ZLIB_SIZES;
BENCHMARK(BM_ZlibDecompressLowRatio_Peer) ZLIB_SIZES;
BENCHMARK(BM_ZlibCompress_Ours) ZLIB_SIZES;
BENCHMARK(BM_ZlibCompress_Peer) ZLIB_SIZES;

// DES-CBC with PKCS#7 padding: ours beside the same steps written straight on nettle.
const uint8_t kDesKey[8] = {'z', 'e', 'n', 't', 'h', 'o', '2', '6'};
const uint8_t kDesIv[8] = {1, 2, 3, 4, 5, 6, 7, 8};

void BM_DesCbcEncrypt_Ours(benchmark::State& state) {
    const auto plain = Text(static_cast<size_t>(state.range(0)), 13);
    for (auto _ : state) benchmark::DoNotOptimize(Zentho::util::des::CbcEncrypt(kDesKey, kDesIv, plain));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
}

void BM_DesCbcEncrypt_Peer(benchmark::State& state) {
    const auto plain = Text(static_cast<size_t>(state.range(0)), 13);
    for (auto _ : state) {
        des_ctx ctx;
        // The key schedule is set up inside the loop because our call is also handed the raw key
        // every time.
        des_set_key(&ctx, kDesKey);
        // Gives 1 to 8, never 0: a plain text that already fills its blocks gets a whole extra
        // one. For 64 bytes, 64 % 8 is 0, so pad is 8 and the output is 72 bytes.
        const size_t pad = DES_BLOCK_SIZE - plain.size() % DES_BLOCK_SIZE;
        std::vector<uint8_t> out(plain.size() + pad);
        std::memcpy(out.data(), plain.data(), plain.size());
        // Every padding byte holds the padding's length, which is how the decrypting side knows
        // how much to remove.
        std::memset(out.data() + plain.size(), static_cast<int>(pad), pad);
        uint8_t iv[DES_BLOCK_SIZE];
        // cbc_encrypt overwrites the iv with the last cipher block, so each round needs a fresh
        // copy; otherwise the next round would chain on from this one.
        std::memcpy(iv, kDesIv, sizeof iv);
        // Encrypts in place, source and destination being the same buffer. The length must be a
        // multiple of the block size, which the padding has ensured. The cast fits the DES
        // function to nettle's generic cipher type.
        cbc_encrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(des_encrypt), DES_BLOCK_SIZE, iv, out.size(),
                    out.data(), out.data());
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
}

void BM_DesCbcDecrypt_Ours(benchmark::State& state) {
    const auto cipher =
        Zentho::util::des::CbcEncrypt(kDesKey, kDesIv, Text(static_cast<size_t>(state.range(0)), 13));
    for (auto _ : state) benchmark::DoNotOptimize(Zentho::util::des::CbcDecrypt(kDesKey, kDesIv, cipher));
    // Counts cipher bytes, padding included: 72 for the 64-byte case, where the encrypt cases
    // count 64. The peer counts the same way.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * cipher.size()));
}

// Decrypts what our own CbcEncrypt made, so both sides take the same input and nettle has to be
// able to read our output.
void BM_DesCbcDecrypt_Peer(benchmark::State& state) {
    const auto cipher =
        Zentho::util::des::CbcEncrypt(kDesKey, kDesIv, Text(static_cast<size_t>(state.range(0)), 13));
    for (auto _ : state) {
        des_ctx ctx;
        des_set_key(&ctx, kDesKey);
        std::vector<uint8_t> out(cipher.size());
        uint8_t iv[DES_BLOCK_SIZE];
        std::memcpy(iv, kDesIv, sizeof iv);
        // Writes to a separate buffer, since cipher must stay intact for the next round.
        cbc_decrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(des_decrypt), DES_BLOCK_SIZE, iv, out.size(),
                    out.data(), cipher.data());
        const uint8_t pad = out.back();
        // Valid padding is 1 to 8. Anything else means the two sides disagree on key, iv or
        // format, and the program stops rather than time a wrong result. Only the last byte is
        // looked at.
        if (pad == 0 || pad > DES_BLOCK_SIZE) std::abort();
        out.resize(out.size() - pad);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * cipher.size()));
}
BENCHMARK(BM_DesCbcEncrypt_Ours)->Arg(64)->Arg(4096);
BENCHMARK(BM_DesCbcEncrypt_Peer)->Arg(64)->Arg(4096);
BENCHMARK(BM_DesCbcDecrypt_Ours)->Arg(64)->Arg(4096);
BENCHMARK(BM_DesCbcDecrypt_Peer)->Arg(64)->Arg(4096);

// Writes the 8 MiB input file on the first call and returns the same path afterwards, so both MD5
// cases hash one file.
const std::string& Md5Path() {
    static const std::string path = [] {
        const auto p = Zentho::bench::RunTempDir("zentho-bench-foundation") / "md5.bin";
        const auto data = Text(8 << 20, 11);
        // The stream is a temporary destroyed at the end of this statement, so the file is flushed
        // and closed before anyone gets its path.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
        return p.string();
    }();
    return path;
}

void BM_Md5File_Ours(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Zentho::util::CommonUtil::Md5File(Md5Path()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(Md5Path())));
}
BENCHMARK(BM_Md5File_Ours);

void BM_Md5File_Peer(benchmark::State& state) {
    for (auto _ : state) {
        const int fd = ::open(Md5Path().c_str(), O_RDONLY);
        md5_ctx ctx;
        md5_init(&ctx);
        uint8_t buf[8192];
        // Signed, so that a failed read's -1 ends the loop just as the 0 at end of file does.
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0) md5_update(&ctx, static_cast<size_t>(n), buf);
        ::close(fd);
        uint8_t digest[MD5_DIGEST_SIZE];
        md5_digest(&ctx, sizeof digest, digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(Md5Path())));
}
BENCHMARK(BM_Md5File_Peer);

// Joins random syllables into 20,000 entries, the same on every run. Repeats are certain: ten
// syllables in groups of two to four give at most 100 + 1,000 + 10,000 = 11,100 different words.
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
            // Each line is 20 to 79 bytes long, and seeding with its index gives each line its own
            // text.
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
    // The filter is one shared instance that the other dictionary cases also fill. Disposing first
    // keeps their words out, and the reference must be taken after that, not before.
    WordFilter::Dispose();
    WordFilter& f = WordFilter::Instance();
    f.LoadDict(Words());
    f.readComplete = true;
    for (auto _ : state)
        for (const auto& line : ChatLines()) benchmark::DoNotOptimize(f.Replace(line));
    // Items are chat lines, 10,000 per iteration, so the reported rate is lines per second.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * ChatLines().size()));
}
BENCHMARK(BM_WordFilterReplace10kLines)->Unit(benchmark::kMillisecond);

void BM_WordFilterBuildDictionary20k(benchmark::State& state) {
    for (auto _ : state) {
        // Inside the loop, so every round builds into a new instance; the time therefore covers
        // the disposal as well as the load.
        WordFilter::Dispose();
        WordFilter::Instance().LoadDict(Words());
    }
}
BENCHMARK(BM_WordFilterBuildDictionary20k)->Unit(benchmark::kMillisecond);

void BM_WordFilterParseDictionaryFile20k(benchmark::State& state) {
    WordFilter::Dispose();
    WordFilter::Instance().LoadDict(Words());
    std::vector<uint8_t> bytes;
    // Lays out the dictionary's integers as bytes, lowest first: 0x01020304 becomes 04 03 02 01.
    // The cast to unsigned makes the shift well defined for negative values too, -2 giving FE FF
    // FF FF.
    for (int32_t v : WordFilter::Instance().cfg->ToFileInts())
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    const auto z = *CommonLib::zlib::ZlibUtil::Compress(bytes);
    // Times inflating and parsing together. The array and the cfg are new each round, so readData
    // starts from unread bytes and an empty dictionary.
    for (auto _ : state) {
        auto inflated = CommonLib::zlib::ZlibUtil::Decompress(z, CommonLib::zlib::ZlibUtil::FileInflateCap());
        Zentho::util::ByteArray data(std::move(*inflated));
        WordFilterCfg cfg;
        benchmark::DoNotOptimize(cfg.readData(data));
    }
}
BENCHMARK(BM_WordFilterParseDictionaryFile20k)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // A subfolder of the same run folder that holds md5.bin, so the data root and the MD5 input
    // stay apart.
    const auto root = Zentho::bench::RunTempDir("zentho-bench-foundation") / "root";
    std::filesystem::create_directories(root);
    // Must come before RunAll, so that the root is in place when the first case runs.
    Zentho::util::FileUtilNew::SetDataRootOverride(root.string());
    Zentho::bench::RunAll(argc, argv, [](Zentho::bench::PeerReporter& r) {
        // Names a pair by the part its two cases share, without _Ours or _Peer.
        r.Aim("BM_ZlibDecompress", 0.95);
        r.Aim("BM_Md5File", 0.95);
    });
    // If no MD5 case was selected, this call to Md5Path first creates the file and then removes
    // it. The folder itself goes at exit.
    std::filesystem::remove(Md5Path());
    return 0;
}
