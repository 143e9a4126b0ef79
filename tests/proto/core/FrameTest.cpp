/*
 * Tests how commands are framed for a byte stream and rebuilt from it. CmdFrame turns a raw or
 * record-backed command into bytes, and CmdBuilder reads chunks from a callable or a socket, then
 * hands finished commands to a callback one by one or in batches. Scripted chunks control where
 * reads are cut, which brings out partial headers, several frames in one read, broken lengths and
 * buffer compaction. Timestamps come from a static value in ByteCmd, so tests that change it put
 * the old value back at their end.
 */
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "proto/core/CmdFrame.h"
#include "proto/core/Message.h"
#include "tests/proto/ProtoTestUtil.h"

namespace {

using Cmd::ByteCmd;
using Cmd::CmdBuilder;
using Cmd::CmdFrame;
using Zentho::proto::test::HexBytes;
using Zentho::proto::test::ToHex;

// A frame is a four-byte little-endian word, the param byte, the cmd byte and the body. The word
// holds the content length, which counts the two id bytes, with bit 31 set. An empty body gives 02
// 00 00 80. Ids are cut to their low byte: 300 is 0x12c and goes out as 2c.
TEST(CmdFrameEncode, FramesRawCommands) {
    struct Case {
        uint32_t cmd, param;
        const char* data;   // nullptr: no data
        const char* frame;  // nullptr: cannot be framed
    };
    const std::vector<Case> cases = {
        {1, 2, "",
         "0200008002"
         "01"},
        {1, 2, nullptr, nullptr},
        {300, 5, "aabb",
         "04000080"
         "05"
         "2c"
         "aabb"},
        {2, 0x1FF, "00",
         "03000080"
         "ff"
         "02"
         "00"},
    };
    for (const auto& c : cases) {
        ByteCmd b;
        b.cmdVal = c.cmd;
        b.paramVal = c.param;
        // A null pointer leaves the command without data, which cannot be framed, while an empty
        // string gives it an empty body, which can.
        if (c.data) b.WriteBuffer(HexBytes(c.data));
        auto frame = CmdFrame::Encode(b);
        if (!c.frame) {
            EXPECT_FALSE(frame);
            continue;
        }
        ASSERT_TRUE(frame);
        EXPECT_EQ(ToHex(*frame), c.frame);
    }
}

TEST(CmdFrameEncode, LengthUsesThirtyOneBits) {
    ByteCmd b;
    b.WriteBuffer(std::vector<uint8_t>(70000, 1));
    auto frame = CmdFrame::Encode(b);
    ASSERT_TRUE(frame);
    // 70006 = 4 bytes of length word + 2 id bytes + 70000 bytes of body.
    ASSERT_EQ(frame->size(), 70006u);
    // 70002 = 0x11172
    EXPECT_EQ(ToHex(std::vector<uint8_t>(frame->begin(), frame->begin() + 4)), "72110180");
}

// For a record-backed message the body is the encoded record. Setting version to 5 gives 20 05, so
// the content length is 2 + 2 = 4.
TEST(CmdFrameEncode, SerialisesMessagesAndRefusesOtherCommands) {
    auto m = Cmd::Message::Create(1, 1);
    ASSERT_TRUE(m);
    m->record().setUInt32("version", 5);
    auto frame = CmdFrame::Encode(*m);
    ASSERT_TRUE(frame);
    EXPECT_EQ(ToHex(*frame),
              "04000080"
              "01"
              "01"
              "2005");

    // A command that is neither a raw command nor a record-backed message offers nothing to take a
    // body from, so the encoder must return an empty result.
    struct Other : Cmd::BaseCmd {
        uint32_t getParamVal() const override { return 0; }
        void setParamVal(uint32_t) override {}
        uint32_t getCmdVal() const override { return 0; }
        void setCmdVal(uint32_t) override {}
        uint32_t getTimestampVal() const override { return 0; }
        void setTimestampVal(uint32_t) override {}
    } other;
    EXPECT_FALSE(CmdFrame::Encode(other));
}

// A scripted stream: each read returns the next chunk (0 once they run out).
struct Chunks {
    // Consumed from the front, so an empty queue tells the test loops that the whole script has
    // been read.
    std::deque<std::vector<uint8_t>> chunks;
    // Hands over one whole chunk per call, so a chunk must be no longer than the room offered in
    // max. An empty chunk would return 0 and look like a closed stream.
    int32_t operator()(uint8_t* dst, int32_t max) {
        if (chunks.empty()) return 0;
        auto c = std::move(chunks.front());
        chunks.pop_front();
        EXPECT_LE(static_cast<int32_t>(c.size()), max);
        std::copy(c.begin(), c.end(), dst);
        return static_cast<int32_t>(c.size());
    }
};

// Collects what the builder delivers. got shares ownership of each command, so a command stays
// alive until got is cleared; the reuse test depends on that.
class CmdBuilderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        builder.recvCallback = [this](std::shared_ptr<Cmd::BaseCmd> c) {
            // The cast gives null for a command of another type, and a test would then fail when
            // it reads the entry.
            got.push_back(std::dynamic_pointer_cast<ByteCmd>(c));
        };
    }
    // Reads once per chunk; returns the results.
    std::vector<bool> feed(std::vector<std::vector<uint8_t>> parts) {
        // Passed to the builder through std::ref, so that reads consume this object. A copy would
        // leave s full and the loop would not end.
        Chunks s;
        for (auto& p : parts) s.chunks.push_back(std::move(p));
        std::vector<bool> results;
        while (!s.chunks.empty()) results.push_back(builder.read(std::ref(s)));
        return results;
    }
    CmdBuilder builder;
    std::vector<std::shared_ptr<ByteCmd>> got;
};

// Tries each pair of cut points in the nine-byte frame, including cuts inside the length word and
// between the two ids.
TEST_F(CmdBuilderTest, DeliversAFrameSplitAcrossReadsOnce) {
    const auto frame = HexBytes(
        "05000000"
        "07"
        "03"
        "aabbcc");
    for (size_t cut1 = 1; cut1 < frame.size(); ++cut1) {
        for (size_t cut2 = cut1; cut2 < frame.size(); ++cut2) {
            got.clear();
            // A new builder for each pair, so bytes left over from a failed split cannot complete
            // the next one. It borrows the fixture's callback, hence the shared got.
            CmdBuilder fresh;
            fresh.recvCallback = builder.recvCallback;
            Chunks s;
            s.chunks.emplace_back(frame.begin(), frame.begin() + cut1);
            // Equal cuts mean a split in two. The middle chunk is then skipped, because an empty
            // one would read as the end of the stream.
            if (cut2 > cut1) s.chunks.emplace_back(frame.begin() + cut1, frame.begin() + cut2);
            s.chunks.emplace_back(frame.begin() + cut2, frame.end());
            while (!s.chunks.empty()) EXPECT_TRUE(fresh.read(std::ref(s)));
            ASSERT_EQ(got.size(), 1u) << cut1 << "," << cut2;
            EXPECT_EQ(got[0]->cmdVal, 3u);
            EXPECT_EQ(got[0]->paramVal, 7u);
            EXPECT_EQ(ToHex(*got[0]->data), "aabbcc");
        }
    }
}

// The middle frame has content length 2 and so no body; the next frame must start right after its
// id bytes.
TEST_F(CmdBuilderTest, DeliversSeveralFramesOfOneReadInOrder) {
    feed(
        {HexBytes("0300000001"
                  "02"
                  "ff"
                  "0200000003"
                  "04"
                  "0400000005"
                  "06"
                  "0102")});
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0]->cmdVal, 2u);
    EXPECT_EQ(ToHex(*got[0]->data), "ff");
    EXPECT_EQ(got[1]->cmdVal, 4u);
    EXPECT_EQ(got[2]->cmdVal, 6u);
    EXPECT_EQ(ToHex(*got[2]->data), "0102");
}

// The batch receiver gets each read's frames in one call, in order; a partial frame waits for the next
// read, and the frames before a broken header are handed over before the error.
TEST_F(CmdBuilderTest, TheBatchReceiverGetsEachReadsFramesInOneCall) {
    std::vector<std::vector<std::pair<uint32_t, std::string>>> calls;
    CmdBuilder b;
    b.recvBatchCallback = [&](std::vector<std::shared_ptr<Cmd::BaseCmd>>& cmds) {
        auto& call = calls.emplace_back();
        for (auto& c : cmds) {
            auto raw = std::dynamic_pointer_cast<ByteCmd>(c);
            call.emplace_back(raw->cmdVal, ToHex(*raw->data));
        }
    };
    // The first chunk ends two bytes into the third frame's length word. The second completes that
    // frame and stops just before the fourth frame's cmd byte. The third supplies that byte, 08,
    // and then a header with length 1, which is an error.
    Chunks s;
    s.chunks.push_back(
        HexBytes("030000000102ff"
                 "0200000003040400"));
    s.chunks.push_back(
        HexBytes("000005060102"
                 "0200000007"));
    s.chunks.push_back(
        HexBytes("08"
                 "010000000102"));
    EXPECT_TRUE(b.read(std::ref(s)));
    EXPECT_TRUE(b.read(std::ref(s)));
    EXPECT_THROW(b.read(std::ref(s)), Cmd::CmdFrameError);
    using Call = std::vector<std::pair<uint32_t, std::string>>;
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], (Call{{2, "ff"}, {4, ""}}));
    EXPECT_EQ(calls[1], (Call{{6, "0102"}}));
    EXPECT_EQ(calls[2], (Call{{8, ""}}));

    // A read of more frames than one hand-over takes arrives in runs, every frame once and in order.
    calls.clear();
    // Uses a copy of the same callback, which still refers to calls; that is why calls is cleared
    // first.
    CmdBuilder many;
    many.recvBatchCallback = b.recvBatchCallback;
    Chunks big;
    big.chunks.emplace_back();
    // Two full batches and a remainder of 88, so three calls are expected from a single read.
    const size_t count = 2 * CmdBuilder::kMaxBatch + 88;
    for (size_t i = 0; i < count; ++i) {
        // The index is spread over the cmd byte and the one body byte: 300 becomes 2c and 01. A
        // lost, doubled or swapped frame therefore shows in the comparison below.
        const std::vector<uint8_t> f{3, 0, 0, 0, 1, static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)};
        big.chunks[0].insert(big.chunks[0].end(), f.begin(), f.end());
    }
    EXPECT_TRUE(many.read(std::ref(big)));
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].size(), CmdBuilder::kMaxBatch);
    EXPECT_EQ(calls[2].size(), 88u);
    size_t at = 0;
    for (const auto& call : calls)
        for (const auto& [cmd, body] : call) {
            EXPECT_EQ(cmd, at & 0xFF) << at;
            EXPECT_EQ(body, ToHex(std::vector<uint8_t>{static_cast<uint8_t>(at >> 8)})) << at;
            ++at;
        }
    EXPECT_EQ(at, count);
}

// Received commands are reused once dropped: a reused one carries only its new frame (ids, timestamp, body,
// an empty body still present), one still held is never reused, and its shared owner is still the one
// shared_from_this finds.
TEST_F(CmdBuilderTest, ReusedCommandsCarryOnlyTheirOwnFrame) {
    // The stamp is static and shared by the tests in this program, so it is saved here and
    // restored in the last line.
    const uint32_t savedStamp = ByteCmd::ByteCmdTimestamp.load();
    // Builds a frame with just the two low length bytes filled in, enough for the bodies used
    // here: 2000 bytes give 2002 = 0x07d2, sent as d2 07.
    auto frame = [](uint8_t cmd, uint8_t param, const std::vector<uint8_t>& body) {
        const size_t len = body.size() + 2;
        std::vector<uint8_t> f{static_cast<uint8_t>(len), static_cast<uint8_t>(len >> 8), 0, 0, param, cmd};
        f.insert(f.end(), body.begin(), body.end());
        return f;
    };
    ByteCmd::ByteCmdTimestamp = 11;
    feed({frame(3, 7, {0xaa, 0xbb, 0xcc})});
    ASSERT_EQ(got.size(), 1u);
    // Keeps the first command alive through the feeds below. Its old ids, body and stamp are
    // compared at the end, so a builder that reused it would be caught.
    const std::shared_ptr<ByteCmd> held = got[0];
    got.clear();

    // Dropped commands of every kind: long bodies, a body taken away, a body larger than what is kept.
    std::vector<uint8_t> many;
    for (int i = 0; i < 300; ++i) {
        // Body lengths run from 1 to 40, so the dropped commands leave buffers of different sizes
        // behind.
        const auto f = frame(5, static_cast<uint8_t>(i), std::vector<uint8_t>(i % 40 + 1, 0x5a));
        many.insert(many.end(), f.begin(), f.end());
    }
    const auto big = frame(6, 1, std::vector<uint8_t>(2000, 0x33));
    many.insert(many.end(), big.begin(), big.end());
    feed({many});
    ASSERT_EQ(got.size(), 301u);
    // Leaves one command without a body and the next one below with a changed id. A reused command
    // must get both set again from its new frame.
    got[10]->data.reset();
    got[20]->cmdVal = 99;
    got.clear();

    // A new stamp for the second feed, so a command still carrying 11 would reveal itself as not
    // stamped again.
    ByteCmd::ByteCmdTimestamp = 22;
    std::vector<uint8_t> next;
    for (int i = 0; i < 400; ++i) {
        // Short and empty bodies alternate, both shorter than most of the dropped ones, so
        // leftover bytes would lengthen them.
        const auto f = i % 2 ? frame(4, 9, {0x01}) : frame(8, 2, {});
        next.insert(next.end(), f.begin(), f.end());
    }
    feed({next});
    ASSERT_EQ(got.size(), 400u);
    for (size_t i = 0; i < got.size(); ++i) {
        const ByteCmd& c = *got[i];
        // Stops at once if the held command turns up among the new ones, since the owner still has
        // it.
        ASSERT_NE(got[i], held);
        EXPECT_EQ(c.cmdVal, i % 2 ? 4u : 8u) << i;
        EXPECT_EQ(c.paramVal, i % 2 ? 9u : 2u) << i;
        EXPECT_EQ(c.timestampVal, 22u) << i;
        ASSERT_TRUE(c.data) << i;
        EXPECT_EQ(ToHex(*c.data), i % 2 ? "01" : "") << i;
    }
    EXPECT_EQ(held->cmdVal, 3u);
    EXPECT_EQ(held->paramVal, 7u);
    EXPECT_EQ(held->timestampVal, 11u);
    EXPECT_EQ(ToHex(*held->data), "aabbcc");

    const std::shared_ptr<ByteCmd> one = got[1];
    // A command dropped while a weak reference to it remains: nothing received later takes its place.
    std::weak_ptr<ByteCmd> watched = got[2];
    got.clear();
    // Must join the existing owners rather than start a second count: with got cleared, the two
    // owners are one and again.
    const auto again = std::static_pointer_cast<ByteCmd>(one->shared_from_this());
    EXPECT_EQ(again, one);
    EXPECT_EQ(one.use_count(), 2);
    feed({next});
    ASSERT_EQ(got.size(), 400u);
    // The weak reference must stay dead after 400 more commands. Handing out the watched command
    // again under its old owner count would bring it back to life, as a different frame.
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(watched.lock(), nullptr);
    watched.reset();
    got.clear();
    feed({next});
    ASSERT_EQ(got.size(), 400u);
    EXPECT_EQ(ToHex(*got[399]->data), "01");
    ByteCmd::ByteCmdTimestamp = savedStamp;
}

// The ids are part of the smallest readable unit: length word, param and cmd make six bytes. With
// five, the builder must leave the length untaken, which the pending length of 0 shows.
TEST_F(CmdBuilderTest, FiveBytesConsumeNothingUntilTheSixth) {
    feed({HexBytes("0200000009")});
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(builder.pendingContentLength(), 0u);
    feed({HexBytes("08")});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->paramVal, 9u);
    EXPECT_EQ(got[0]->cmdVal, 8u);
    ASSERT_TRUE(got[0]->data.has_value()) << "content length 2 gives an empty, present body";
    EXPECT_TRUE(got[0]->data->empty());
}

// The word 03 00 ff 7f is 0x7fff0003. The low sixteen bits give length 3, so the body is one byte,
// and bit 30 sets the compression flag.
TEST_F(CmdBuilderTest, ReadsOnlyTheLowSixteenBitsAndRecordsTheCompressionFlag) {
    feed(
        {HexBytes("0300ff7f"
                  "01"
                  "02"
                  "ee")});  // bits 16-29 set, bit 30 set, bit 31 clear
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(ToHex(*got[0]->data), "ee");
    EXPECT_TRUE(builder.isCompress());
    feed(
        {HexBytes("03000080"
                  "01"
                  "02"
                  "dd")});  // bit 31 only
    // The second header has bit 30 clear, so the flag must drop again; it describes the latest
    // header and does not stick.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(ToHex(*got[1]->data), "dd");
    EXPECT_FALSE(builder.isCompress());
}

// The content length counts the param and cmd bytes, so 0 and 1 cannot be right. The good frame in
// front must reach the callback before the exception leaves read.
TEST_F(CmdBuilderTest, ContentLengthBelowTwoIsAProtocolErrorAfterEarlierFrames) {
    for (const char* bad : {"01000000"
                            "0102",
                            "00000000"
                            "0102"}) {
        got.clear();
        CmdBuilder fresh;
        fresh.recvCallback = builder.recvCallback;
        Chunks s;
        s.chunks.push_back(HexBytes(std::string("0200000001"
                                                "02") +
                                    bad));
        EXPECT_THROW(fresh.read(std::ref(s)), Cmd::CmdFrameError);
        EXPECT_EQ(got.size(), 1u);
    }
}

// A stream that returns 0 is closed. Without a callback the builder returns before it touches the
// stream, so the chunk is still there for a later read.
TEST_F(CmdBuilderTest, ClosedStreamOrNoCallbackReturnFalse) {
    Chunks empty;
    EXPECT_FALSE(builder.read(std::ref(empty)));
    CmdBuilder noCallback;
    Chunks s;
    s.chunks.push_back(
        HexBytes("0200000001"
                 "02"));
    EXPECT_FALSE(noCallback.read(std::ref(s)));
    EXPECT_EQ(s.chunks.size(), 1u) << "nothing is read without a callback";
}

TEST_F(CmdBuilderTest, StreamErrorsReachTheCaller) {
    // Follows the POSIX convention: a negative result with the reason in errno, which the builder
    // must turn into a system_error.
    auto failing = [](uint8_t*, int32_t) -> int32_t {
        errno = ECONNRESET;
        return -1;
    };
    EXPECT_THROW(builder.read(failing), std::system_error);
}

TEST_F(CmdBuilderTest, LongStreamsOfLargeFramesCompactTheBuffer) {
    // 40 frames of 60,000 body bytes in uneven chunks: the buffer never grows and every byte arrives.
    std::vector<uint8_t> stream;
    for (int i = 0; i < 40; ++i) {
        // 60002 is the 60000 body bytes plus the two ids, and the loop below writes it low byte
        // first as 62 ea 00 00.
        const uint32_t content = 60002;
        for (int b = 0; b < 4; ++b) stream.push_back(static_cast<uint8_t>(content >> (8 * b)));
        stream.push_back(static_cast<uint8_t>(i));
        stream.push_back(1);
        // The pattern starts one higher in each frame, so bytes shifted by compaction or taken
        // from a neighbouring frame change the value checked at the end.
        for (int k = 0; k < 60000; ++k) stream.push_back(static_cast<uint8_t>(i + k));
    }
    Chunks s;
    for (size_t at = 0; at < stream.size();) {
        // Chunk sizes run from 50000 to 57918 and vary with the position, so the cuts fall at
        // different places within the frames.
        const size_t n = std::min<size_t>(stream.size() - at, 50000 + (at % 7919));
        s.chunks.emplace_back(stream.begin() + static_cast<long>(at),
                              stream.begin() + static_cast<long>(at + n));
        at += n;
    }
    while (!s.chunks.empty()) ASSERT_TRUE(builder.read(std::ref(s)));
    ASSERT_EQ(got.size(), 40u);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(got[static_cast<size_t>(i)]->paramVal, static_cast<uint32_t>(i));
        ASSERT_EQ(got[static_cast<size_t>(i)]->data->size(), 60000u);
        EXPECT_EQ((*got[static_cast<size_t>(i)]->data)[59999], static_cast<uint8_t>(i + 59999));
    }
}

// The small frame shifts the large ones off the start of the buffer. Each large frame is 65539
// bytes with its length word, so it takes more than one read and must be moved to the front to
// fit.
TEST_F(CmdBuilderTest, LargestFramesAlwaysFitAfterCompaction) {
    // Content length 65,535 (body 65,533 bytes), three in a row behind a small frame, in 40,000-byte reads.
    std::vector<uint8_t> stream = HexBytes(
        "0300000001"
        "02"
        "ff");
    for (int i = 0; i < 3; ++i) {
        for (uint8_t b : HexBytes("ffff0000")) stream.push_back(b);
        stream.push_back(static_cast<uint8_t>(i));
        stream.push_back(9);
        // Each body is filled with its own number, so the last byte shows whether the frame is
        // complete and is the right one.
        stream.insert(stream.end(), 65533, static_cast<uint8_t>(i + 1));
    }
    Chunks s;
    for (size_t at = 0; at < stream.size(); at += 40000)
        s.chunks.emplace_back(stream.begin() + static_cast<long>(at),
                              stream.begin() + static_cast<long>(std::min(stream.size(), at + 40000)));
    while (!s.chunks.empty()) ASSERT_TRUE(builder.read(std::ref(s)));
    ASSERT_EQ(got.size(), 4u);
    for (size_t i = 1; i < 4; ++i) {
        ASSERT_EQ(got[i]->data->size(), 65533u);
        EXPECT_EQ(got[i]->data->back(), static_cast<uint8_t>(i));
    }
}

TEST(ByteCmd, TakesTheCurrentStaticTimestamp) {
    const uint32_t saved = ByteCmd::ByteCmdTimestamp;
    EXPECT_EQ(ByteCmd().timestampVal, saved);
    // Changed before the read, because a received command takes the stamp that is current when it
    // is built; the frame itself carries none.
    ByteCmd::ByteCmdTimestamp = 1234;
    CmdBuilder b;
    std::shared_ptr<Cmd::BaseCmd> got;
    b.recvCallback = [&](std::shared_ptr<Cmd::BaseCmd> c) { got = std::move(c); };
    Chunks s;
    s.chunks.push_back(
        HexBytes("0200000001"
                 "02"));
    EXPECT_TRUE(b.read(std::ref(s)));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->getTimestampVal(), 1234u);
    ByteCmd::ByteCmdTimestamp = saved;
}

TEST(ByteCmd, StartsEmptyAndCopiesItsBuffer) {
    ByteCmd b;
    EXPECT_EQ(b.cmdVal, 0u);
    EXPECT_EQ(b.paramVal, 0u);
    // A command that was never given a buffer reports failure, which differs from one holding an
    // empty buffer.
    EXPECT_FALSE(b.ReadBuffer()) << "no payload is an error for Lua";
    std::vector<uint8_t> src{1, 2, 3};
    b.WriteBuffer(src);
    // Changes the source after the write. The command must still hold 01 02 03, so a caller may
    // reuse its vector.
    src[0] = 9;
    ASSERT_TRUE(b.ReadBuffer());
    EXPECT_EQ(ToHex(*b.data), "010203");
    b.setCmdVal(7);
    b.setParamVal(8);
    b.setTimestampVal(9);
    EXPECT_EQ(b.getCmdVal(), 7u);
    EXPECT_EQ(b.getParamVal(), 8u);
    EXPECT_EQ(b.getTimestampVal(), 9u);
}

}  // namespace

#include <sys/socket.h>
#include <unistd.h>

namespace {

// Covers the overload that reads from a descriptor. The sockets are blocking, so each read follows
// a write or the close of the other end and has something to return on.
TEST(CmdBuilderSocket, ReadsFramesFromASocketUntilThePeerCloses) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    Cmd::CmdBuilder b;
    std::vector<std::shared_ptr<Cmd::BaseCmd>> got;
    b.recvCallback = [&](std::shared_ptr<Cmd::BaseCmd> c) { got.push_back(std::move(c)); };
    const auto frame = Zentho::proto::test::HexBytes(
        "0300000001"
        "02"
        "aa");
    // Three bytes are less than a length word. The read succeeds but delivers nothing, and the
    // bytes wait in the builder for the remaining four.
    ASSERT_EQ(::write(fds[1], frame.data(), 3), 3);
    EXPECT_TRUE(b.read(fds[0]));
    EXPECT_TRUE(got.empty());
    ASSERT_EQ(::write(fds[1], frame.data() + 3, frame.size() - 3), static_cast<ssize_t>(frame.size() - 3));
    EXPECT_TRUE(b.read(fds[0]));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->getCmdVal(), 2u);
    ::close(fds[1]);
    // With the peer closed and its bytes used up, the read reports the end as false and does not
    // throw.
    EXPECT_FALSE(b.read(fds[0]));
    ::close(fds[0]);
}

}  // namespace
