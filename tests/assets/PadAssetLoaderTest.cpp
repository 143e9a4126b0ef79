// The delivery-pack reader over the engine's pack stand-in: reads by path and by full path, an empty
// asset, missing paths, a retrieval that fails or never finishes, and a blob cut after indexing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "AssetsTestSupport.h"
#include "assets/PadAssetLoader.h"
#include "engine/resources/BundleBuilder.h"
#include "engine/resources/DeliveryPack.h"

namespace {

using Zentho::Sys::PadAssetLoader;

// The reader is a single shared instance and the pack's folder is global, so both are reset around
// each test; otherwise an index loaded by one test would answer reads in the next.
class PadAssetLoaderTest : public assets_test::AssetsTest {
  protected:
    void SetUp() override {
        AssetsTest::SetUp();
        packs_ = base_ / "packs";
        std::filesystem::create_directories(packs_);
        Engine::DeliveryPack::SetFolder(packs_);
        loader().root.reset();
    }
    // The loaded pack is dropped before the engine's side is reset and before the base class is
    // torn down.
    void TearDown() override {
        loader().root.reset();
        Engine::DeliveryPack::Reset();
        AssetsTest::TearDown();
    }
    static PadAssetLoader& loader() { return PadAssetLoader::Instance(); }
    // Replaces both files of the pack. An index line is path, offset and length, separated by
    // tabs. The new content takes effect with the next LoadRootPack().
    void Pack(const std::string& blob, const std::string& index) {
        std::ofstream(packs_ / "pad.blob", std::ios::binary) << blob;
        std::ofstream(packs_ / "pad.index") << index;
    }
    static std::string Text(const std::optional<std::vector<std::uint8_t>>& b) {
        return b ? std::string(b->begin(), b->end()) : "<none>";
    }
    std::filesystem::path packs_;
};

TEST_F(PadAssetLoaderTest, ReadsAssetsByPathAndByFullPath) {
    // The blob has 11 bytes: 0 to 4 are "hello", 5 to 10 are "world!". The empty asset starts at
    // 11, exactly at the end, which is still a valid entry because its length is 0.
    Pack("helloworld!", "a/abc\t0\t5\nb/bcd\t5\t6\nempty\t11\t0\n");
    EXPECT_EQ(Text(loader().LoadAssetBytesByPath("a/abc")), "<none>");  // before LoadRootPack
    loader().LoadRootPack();
    ASSERT_TRUE(loader().root);
    EXPECT_EQ(Text(loader().LoadAssetBytesByPath("a/abc")), "hello");
    EXPECT_EQ(Text(loader().LoadAssetBytesByUrl(package_.string() + "/b/bcd")), "world!");
    auto empty = loader().LoadAssetBytesByPath("empty");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    EXPECT_EQ(Text(loader().LoadAssetBytesByPath("missing")), "<none>");
    // A path outside the package folder comes back unchanged. On the next line the folder occurs
    // twice, and both occurrences are cut out together with the slash that follows.
    EXPECT_EQ(loader().GetPathByUrl("/elsewhere/a/abc"), "/elsewhere/a/abc");
    EXPECT_EQ(loader().GetPathByUrl(package_.string() + "/x/" + package_.string() + "/y"), "x/y");
    // A blob cut after the index was read is an error of the read, not a short buffer.
    std::filesystem::resize_file(packs_ / "pad.blob", 7);
    // The loaded index still says 6 bytes from offset 5, but only bytes 5 and 6 are left in the
    // file.
    EXPECT_THROW(loader().LoadAssetBytesByPath("b/bcd"), std::runtime_error);
}

TEST_F(PadAssetLoaderTest, AFailedOrUnfinishedRetrievalIsLoggedAndReadsGiveNone) {
    struct Case {
        const char* blob;
        const char* index;
        bool hold;
        const char* logged;
    } cases[] = {
        {"abc", "a\t0\t9\n", false, "past the blob's end: a"},
        {"abc", "a\tzero\t1\n", false, "malformed pack index line 1"},
        {"abc", "a\t0\t1\n", true, "did not finish in time"},
        {"abc", "b\t0\t1\na\t1\n", false, "malformed pack index line 2"},
    };
    for (const auto& c : cases) {
        // The log is not cleared between cases. That works because the four expected texts differ,
        // so an earlier case's message cannot stand in for a later one.
        SCOPED_TRACE(c.logged);
        Pack(c.blob, c.index);
        Engine::DeliveryPack::HoldRequests(c.hold);
        loader().LoadRootPack();
        EXPECT_TRUE(Logged(c.logged));
        EXPECT_EQ(Text(loader().LoadAssetBytesByPath("a")), "<none>");
        // The hold is global and would stall the next case's request.
        Engine::DeliveryPack::HoldRequests(false);
    }
    // With the index gone the blob alone does not count as a pack.
    std::filesystem::remove(packs_ / "pad.index");
    loader().LoadRootPack();
    EXPECT_TRUE(Logged("pack not found: pad"));
}

TEST_F(PadAssetLoaderTest, BundlesOpenFromThePackByPathOrUrlOrGiveNullWithoutBytes) {
    auto bundle = Engine::BundleBuilder().AddText("t", "inside").Build();
    std::string blob(bundle.begin(), bundle.end());
    // The bundle fills the blob from 0, so its size is also the offset of the four junk bytes.
    // ui/junk is thus a valid index entry whose bytes are no bundle.
    Pack(blob + "junk", "ui/a\t0\t" + std::to_string(bundle.size()) + "\nui/junk\t" +
                            std::to_string(bundle.size()) + "\t4\n");
    loader().LoadRootPack();
    const std::string url = package_.string() + "/ui/a";
    struct Case {
        const char* path;
        bool opens;
    } cases[] = {{"ui/a", true}, {"ui/missing", false}, {"ui/junk", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string full = package_.string() + "/" + c.path;
        // Both ways of naming the bundle run through the same checks, so they must agree on
        // opening or giving null.
        for (const auto& b : {loader().LoadAssetBundleByPath(c.path), loader().LoadAssetBundleByUrl(full)}) {
            EXPECT_EQ(static_cast<bool>(b), c.opens);
            if (b) {
                EXPECT_EQ(std::dynamic_pointer_cast<Engine::TextAsset>(b->LoadAsset("t"))->text(), "inside");
            }
        }
        for (const auto& r :
             {loader().LoadAssetBundleByPathAsync(c.path), loader().LoadAssetBundleByUrlAsync(full)}) {
            // No bytes: no request. Bytes that do not open: a request that ends without a bundle.
            EXPECT_EQ(static_cast<bool>(r), std::string(c.path) != "ui/missing");
            if (r) {
                // A request for junk bytes exists but carries an error; one for a good bundle has
                // an empty error.
                EXPECT_EQ(r->error().empty(), c.opens);
            }
        }
    }
    EXPECT_TRUE(Logged("pad bundle ui/junk does not open:"));
}

// The bad line stands between two good ones, so the test sees both that entries already read are
// kept and that reading goes on. In "abc", offset 2 with length 1 is "c".
TEST_F(PadAssetLoaderTest, OneBadIndexLineSkipsOnlyItself) {
    struct Case {
        const char* index;
        const char* logged;
    } cases[] = {
        {"a\t0\t1\nbad\t9\t9\nc\t2\t1\n", "past the blob's end: bad"},
        {"a\t0\t1\nbad\t1\nc\t2\t1\n", "malformed pack index line 2"},
        {"a\t0\t1\nbad\nc\t2\t1\n", "malformed pack index line 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // Two cases expect the same message, so an old one must not satisfy the second.
        ClearLog();
        Pack("abc", c.index);
        loader().LoadRootPack();
        EXPECT_TRUE(Logged("pad index line skipped:"));
        EXPECT_TRUE(Logged(c.logged));
        EXPECT_EQ(Text(loader().LoadAssetBytesByPath("a")), "a");
        EXPECT_EQ(Text(loader().LoadAssetBytesByPath("c")), "c");
        EXPECT_EQ(Text(loader().LoadAssetBytesByPath("bad")), "<none>");
    }
}

}  // namespace

#include "assets/CdnMarker.h"

namespace {

class CdnMarkerTest : public assets_test::AssetsTest {};

TEST_F(CdnMarkerTest, WritesReadsAndDeletesTheMarker) {
    using Zentho::Sys::CdnMarker;
    EXPECT_FALSE(CdnMarker::Read());
    ASSERT_TRUE(CdnMarker::Write(17));
    // The marker is the number in plain decimal digits, with no line end.
    EXPECT_EQ(ReadFile(root_ / "cdn" / "cdn.txt"), (std::vector<std::uint8_t>{'1', '7'}));
    EXPECT_EQ(CdnMarker::Read(), 17);
    // Text that does not start with a digit reads as no marker, not as 0 and not as the 1 behind
    // the letter.
    WriteFile(root_ / "cdn" / "cdn.txt", {'x', '1'});
    EXPECT_FALSE(CdnMarker::Read());
    CdnMarker::Delete();
    EXPECT_FALSE(std::filesystem::exists(root_ / "cdn" / "cdn.txt"));
}

}  // namespace
