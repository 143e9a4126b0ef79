#include "foundation/ZlibUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <sstream>
#include <thread>

#include "UtilsTestSupport.h"

using CommonLib::zlib::ZlibUtil;
using utils_test::FromHex;

constexpr size_t kCap = size_t{64} << 20;  // the bound every inflate is given

namespace {

std::vector<uint8_t> Pseudo(size_t n) {
    std::vector<uint8_t> v(n);
    uint32_t x = 12345;
    for (auto& b : v) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>((x >> 16) % 7 + 'a');  // compressible but not trivial
    }
    return v;
}

}  // namespace

TEST(ZlibUtilTest, RoundTripsEmptyAndLargeInputs) {
    for (size_t n : {size_t{0}, size_t{300000}}) {
        const auto data = Pseudo(n);
        auto z = ZlibUtil::Compress(data);
        ASSERT_TRUE(z) << n;
        auto back = ZlibUtil::Decompress(*z, kCap);
        ASSERT_TRUE(back) << n;
        EXPECT_EQ(*back, data) << n;
        auto again = ZlibUtil::Decompress(*z, kCap);  // the shared inflater is reset between calls
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, data);
    }
}

// A ratio of about a thousand: the result outgrows any room reserved from the input's size many times.
TEST(ZlibUtilTest, RoundTripsHighlyCompressibleData) {
    std::vector<uint8_t> data(3 << 20, 'a');
    data[12345] = 'b';
    data.back() = 'c';
    auto z = ZlibUtil::Compress(data);
    ASSERT_TRUE(z);
    ASSERT_LT(z->size() * 100, data.size());
    auto back = ZlibUtil::Decompress(*z, kCap);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, data);
}

// The room is sized from the ratio of the stream's start; streams whose ratio changes later still come back
// whole, and a cap holds at the exact size whichever way the guess was wrong.
TEST(ZlibUtilTest, RoundTripsStreamsWhoseRatioChanges) {
    const auto text = Pseudo(size_t{3} << 19);
    std::vector<uint8_t> noise(size_t{3} << 19);
    uint32_t x = 99;
    for (auto& b : noise) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    const std::vector<uint8_t> zeros(size_t{8} << 20, 0);
    auto join = [](std::initializer_list<const std::vector<uint8_t>*> parts) {
        std::vector<uint8_t> out;
        for (const auto* p : parts) out.insert(out.end(), p->begin(), p->end());
        return out;
    };
    const struct {
        const char* name;
        std::vector<uint8_t> data;
    } cases[] = {
        {"zeros, then noise", join({&zeros, &noise})},
        {"noise, then zeros", join({&noise, &zeros})},
        {"text, noise, zeros, text", join({&text, &noise, &zeros, &text})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto z = ZlibUtil::Compress(c.data);
        ASSERT_TRUE(z);
        const auto whole = ZlibUtil::Decompress(*z, kCap);
        ASSERT_TRUE(whole);
        EXPECT_TRUE(*whole == c.data);
        const auto capped = ZlibUtil::Decompress(*z, c.data.size());
        ASSERT_TRUE(capped);
        EXPECT_TRUE(*capped == c.data);
        EXPECT_FALSE(ZlibUtil::Decompress(*z, c.data.size() - 1));
    }
}

TEST(ZlibUtilTest, InflatesAStreamFromAnIndependentTool) {
    // python3: zlib.compress(b'hello')
    auto out = ZlibUtil::Decompress(FromHex("789ccb48cdc9c90700062c0215"), kCap);
    ASSERT_TRUE(out);
    EXPECT_EQ(std::string(out->begin(), out->end()), "hello");
    // Bytes after the end of a complete stream are ignored.
    auto trailing = FromHex("789ccb48cdc9c90700062c0215ffff");
    EXPECT_TRUE(ZlibUtil::Decompress(trailing, kCap));
}

TEST(ZlibUtilTest, RejectsBadStreamsWithOneErrorLine) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const auto full = *ZlibUtil::Compress(Pseudo(5000));
    const std::vector<Case> cases = {
        {"raw deflate without header", FromHex("cb48cdc9c90700")},  // python3: compressobj(wbits=-15)
        {"cut before the trailer", std::vector<uint8_t>(full.begin(), full.end() - 4)},
        {"cut in the middle",
         std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(full.size() / 2))},
        {"bad checksum",
         [&] {
             auto b = FromHex("789ccb48cdc9c90700062c0215");
             b.back() ^= 1;
             return b;
         }()},
        {"empty input", {}},
    };
    for (const auto& c : cases) {
        utils_test::LogCapture log;
        EXPECT_FALSE(ZlibUtil::Decompress(c.bytes, kCap)) << c.name;
        EXPECT_EQ(log.Count("zlib uncompress error:"), 1u) << c.name;
    }
}

TEST(ZlibUtilTest, DecompressToStreamCountsWhatWasWrittenBeforeAFailure) {
    const auto data = Pseudo(300000);
    const auto z = *ZlibUtil::Compress(data);
    std::ostringstream ok;
    int32_t total = -1;
    EXPECT_TRUE(ZlibUtil::DecompressToStream(z, ok, total, kCap));
    EXPECT_EQ(total, 300000);
    EXPECT_EQ(ok.str().size(), 300000u);

    utils_test::LogCapture log;
    const std::vector<uint8_t> cut(z.begin(), z.end() - 10);
    std::ostringstream partial;
    EXPECT_FALSE(ZlibUtil::DecompressToStream(cut, partial, total, kCap));
    EXPECT_EQ(static_cast<size_t>(total), partial.str().size());
    EXPECT_GE(total, ZlibUtil::BUFF_SIZE);  // whole chunks went out before the stream broke
    EXPECT_EQ(log.Count("zlib uncompress error:"), 1u);
}

TEST(ZlibUtilTest, FileFormXorsWithTheKeyAcrossChunks) {
    utils_test::TempDir dir;
    const auto data = Pseudo(250000);  // three output chunks
    const auto z = *ZlibUtil::Compress(data);
    utils_test::WriteFile(dir / "in.z", std::string(z.begin(), z.end()));

    ASSERT_TRUE(ZlibUtil::Decompress(dir / "in.z", dir / "out.bin", "k3y", kCap));
    const std::string out = utils_test::ReadFile(dir / "out.bin");
    ASSERT_EQ(out.size(), data.size());
    const std::string key = "k3y";
    for (size_t n = 0; n < data.size(); ++n)
        ASSERT_EQ(static_cast<uint8_t>(out[n]), data[n] ^ static_cast<uint8_t>(key[n % 3])) << n;

    ASSERT_TRUE(ZlibUtil::Decompress(dir / "in.z", dir / "plain.bin", "", kCap));
    EXPECT_EQ(utils_test::ReadFile(dir / "plain.bin"), std::string(data.begin(), data.end()));
}

TEST(ZlibUtilTest, ThreadFormUsesTheCallersBuffer) {
    utils_test::TempDir dir;
    const auto data = Pseudo(70000);
    const auto z = *ZlibUtil::Compress(data);
    utils_test::WriteFile(dir / "in.z", std::string(z.begin(), z.end()));
    std::vector<uint8_t> buf(1000);
    ASSERT_TRUE(ZlibUtil::DecompressThread(dir / "in.z", dir / "out.bin", buf, kCap));
    EXPECT_EQ(utils_test::ReadFile(dir / "out.bin"), std::string(data.begin(), data.end()));

    utils_test::LogCapture log;
    EXPECT_FALSE(ZlibUtil::DecompressThread(dir / "missing.z", dir / "x.bin", buf, kCap));
    EXPECT_EQ(log.Count("zlib uncompress error:"), 1u);
}

TEST(ZlibUtilTest, FileFormsReportAWriteThatFailsAtClose) {
    // Four bytes fit under the child's file limit: the small output is refused at its write or, where it
    // is buffered, when flushed at close.
    utils_test::TempDir dir;
    const std::string text = "a few bytes";
    const auto z = *ZlibUtil::Compress(std::vector<uint8_t>(text.begin(), text.end()));
    utils_test::WriteFile(dir / "in.z", std::string(z.begin(), z.end()));
    const int code = utils_test::InChildWithFileLimit(4, [&] {
        std::vector<uint8_t> buf(1000);
        std::atomic<int> reported{0};
        Zentho::util::LoggerHelper::OnLog = [&](const std::string& line, Zentho::util::LogLevel) {
            if (line.find("zlib uncompress error:") != std::string::npos) ++reported;
        };
        const bool a = ZlibUtil::Decompress(dir / "in.z", dir / "a.bin", "", kCap);
        const bool b = ZlibUtil::DecompressThread(dir / "in.z", dir / "b.bin", buf, kCap);
        return !a && !b && reported == 2 ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
}

// A capped inflate stops as soon as the output passes the cap: a bomb costs the cap, not its full size.
TEST(ZlibUtilTest, ACappedInflateFailsPastItsCap) {
    const std::vector<uint8_t> zeros(16 << 20, 0);
    const auto bomb = ZlibUtil::Compress(zeros);
    ASSERT_TRUE(bomb);
    const auto small = Pseudo(1000);
    const auto z = ZlibUtil::Compress(small);
    ASSERT_TRUE(z);
    struct Case {
        const char* name;
        const std::vector<uint8_t>* data;
        size_t cap;
        bool inflates;
    } cases[] = {
        {"exactly the cap", &*z, 1000, true},
        {"one byte over", &*z, 999, false},
        {"well within", &*z, 1 << 20, true},
        {"a bomb", &*bomb, 1 << 20, false},
        {"a bomb with room", &*bomb, size_t{16} << 20, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = ZlibUtil::Decompress(*c.data, c.cap);
        EXPECT_EQ(out.has_value(), c.inflates);
        if (out) {
            EXPECT_LE(out->size(), c.cap);
            EXPECT_EQ(*out, c.data == &*z ? small : zeros);
        }
    }
}

// Every form stops at its cap: the file forms write at most the cap (a 260,922-byte stream once wrote
// 268 MB), the stream form says the cap stopped it.
TEST(ZlibUtilTest, EveryFormStopsAtItsCap) {
    utils_test::TempDir dir;
    const auto bomb = *ZlibUtil::Compress(std::vector<uint8_t>(size_t{16} << 20, 0));
    utils_test::WriteFile(dir / "bomb.z", std::string(bomb.begin(), bomb.end()));
    constexpr size_t kSmall = size_t{1} << 20;
    std::vector<uint8_t> buf(ZlibUtil::BUFF_SIZE);
    utils_test::LogCapture log;
    EXPECT_FALSE(ZlibUtil::DecompressThread(dir / "bomb.z", dir / "a.bin", buf, kSmall));
    EXPECT_LE(std::filesystem::file_size(dir / "a.bin"), kSmall);
    EXPECT_FALSE(ZlibUtil::Decompress(dir / "bomb.z", dir / "b.bin", "", kSmall));
    EXPECT_LE(std::filesystem::file_size(dir / "b.bin"), kSmall);
    std::ostringstream out;
    int32_t total = 0;
    bool over = false;
    EXPECT_FALSE(ZlibUtil::DecompressToStream(bomb, out, total, kSmall, &over));
    EXPECT_TRUE(over);
    EXPECT_LE(static_cast<size_t>(total), kSmall);
    EXPECT_EQ(log.Count("output over 1048576 bytes"), 3u);
    // Exactly the cap is whole.
    EXPECT_TRUE(ZlibUtil::DecompressThread(dir / "bomb.z", dir / "c.bin", buf, size_t{16} << 20));
    EXPECT_EQ(std::filesystem::file_size(dir / "c.bin"), size_t{16} << 20);
    EXPECT_TRUE(ZlibUtil::DecompressToStream(bomb, out, total, size_t{16} << 20, &over));
    EXPECT_FALSE(over);
}

// The inflated file is written through the descriptor made at its name: a link swapped in at the name while
// the inflate runs never carries a byte outside.
TEST(ZlibUtilTest, FileFormsNeverWriteThroughALinkSwappedInAtTheName) {
    utils_test::TempDir dir;
    const auto data = Pseudo(200000);
    const auto z = *ZlibUtil::Compress(data);
    utils_test::WriteFile(dir / "in.z", std::string(z.begin(), z.end()));
    utils_test::WriteFile(dir / "victim", "untouched");
    const std::filesystem::path out = dir / "out.bin", staged = dir / "staged-link";
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop) {
            std::error_code ec;
            std::filesystem::create_symlink(dir / "victim", staged, ec);
            std::filesystem::rename(staged, out, ec);  // the name becomes a link in one step
        }
    });
    std::vector<uint8_t> buf(ZlibUtil::BUFF_SIZE);
    for (int i = 0; i < 300 && utils_test::ReadFile(dir / "victim") == "untouched"; ++i) {
        (void)ZlibUtil::DecompressThread(dir / "in.z", out, buf, kCap);
        (void)ZlibUtil::Decompress(dir / "in.z", out, "", kCap);
    }
    stop = true;
    swapper.join();
    EXPECT_TRUE(utils_test::ReadFile(dir / "victim") == "untouched");
}
