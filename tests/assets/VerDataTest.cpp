// The version record: the 71-byte form against bytes made by python's struct, the stored names, the text
// record and the version-list walk (golden list compressed by python's zlib).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AssetsTestSupport.h"
#include "assets/VerData.h"
#include "foundation/ZlibUtil.h"

namespace {

using Zentho::Sys::VerData;
using ResPos = VerData::ResPos;
using ResType = VerData::ResType;

// Turns each pair of digits into one byte, so "40e2" gives 0x40, 0xe2. An odd last digit is
// ignored, and std::stoi throws if a pair does not start with a hex digit.
std::vector<std::uint8_t> Hex(const std::string& hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// python3: struct.pack('<32s32siBBB', md5(b"ui/prefab/login.vexa3d"), md5(b"content"), 123456, 2, 3, 12)
const char* kRecordHex =
    "3963393564623965303630306163323836383763633037353562353138626437"
    "3961303336346239653939626234383064643235653166303238346338353535"
    "40e2010002030c";
const char* kId = "9c95db9e0600ac28687cc0755b518bd7";
const char* kCk = "9a0364b9e99bb480dd25e1f0284c8555";

TEST(VerDataRecord, EncodesAndReadsThePythonStructLayout) {
    VerData e;
    e.id = kId;
    e.ck = kCk;
    // 123456 is 0x0001E240, stored low byte first as 40 e2 01 00. The record is 32 + 32 + 4 + 1 +
    // 1 + 1 = 71 bytes, ending in position 2, type 3 and sub 12 (0c).
    e.len = 123456;
    e.pos = ResPos::LOCAL;
    e.tp = ResType::UI;
    e.sub(12);
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(e.write(out));
    EXPECT_EQ(out, Hex(kRecordHex));

    auto golden = Hex(kRecordHex);
    golden.push_back(0xAA);  // a tail shorter than one record stays unread
    // A successful read moves the span past the record: 72 bytes less 71 leaves 1. A failed read
    // must leave the span alone, which is why the size is checked again after it.
    std::span<const std::uint8_t> in(golden);
    VerData r;
    ASSERT_TRUE(r.read(in));
    EXPECT_EQ(r.id, kId);
    EXPECT_EQ(r.ck, kCk);
    EXPECT_EQ(r.len, 123456);
    EXPECT_EQ(r.pos, ResPos::LOCAL);
    EXPECT_EQ(r.tp, ResType::UI);
    EXPECT_EQ(r.sub(), 12);
    EXPECT_EQ(in.size(), 1u);
    EXPECT_FALSE(r.read(in));
    EXPECT_EQ(in.size(), 1u);

    VerData shortCk = e;
    // A checksum that is not 32 characters cannot fill its fixed field, so write must refuse
    // before appending anything; a partial record would shift all that follow.
    shortCk.ck = "";
    out.clear();
    EXPECT_FALSE(shortCk.write(out));
    EXPECT_TRUE(out.empty());
    VerData big = e;
    big.sub(256);  // stored modulo 256
    ASSERT_TRUE(big.write(out));
    // Offset 70 is the sub byte, the last of the record. The index holds because the refused write
    // left out empty.
    EXPECT_EQ(out[70], 0);
}

// The folder matches the id's first character, and a sub above 0 is appended as decimal text. The
// URL name leaves the sub out. In memory 256 stays whole and gives the suffix "256", although the
// byte form stores it as 0.
TEST(VerDataRecord, StoredUrlAndSaltedNamesBySub) {
    struct Case {
        int sub;
        std::string file;
    } cases[] = {{0, "9/" + std::string(kId)},
                 {3, "9/" + std::string(kId) + "3"},
                 {12, "9/" + std::string(kId) + "12"},
                 {256, "9/" + std::string(kId) + "256"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sub);
        VerData e;
        e.id = kId;
        e.sub(c.sub);
        EXPECT_EQ(e.GetFileName(), c.file);
        EXPECT_EQ(e.GetUrlName(), "9/" + std::string(kId));
        EXPECT_EQ(e.GetSaltFileName(""), c.file);
        // python3: md5((id + "pepper").encode())
        std::string salted = "97dff3e46e5c51895799d6d7e5dc53ef";
        // The suffix goes on after hashing, so the digest is the same for every sub: sub 12 gives
        // the salted digest followed by "12".
        EXPECT_EQ(e.GetSaltFileName("pepper"), "9/" + salted + (c.sub > 0 ? std::to_string(c.sub) : ""));
    }
    VerData e;
    e.id = kId;
    // This first call fills the cached name; without it the check after sub(2) could not catch a
    // stale one.
    EXPECT_EQ(e.GetFileName(), "9/" + std::string(kId));
    e.sub(2);  // the setter drops the cached name
    EXPECT_EQ(e.GetFileName(), "9/" + std::string(kId) + "2");
}

// Fewer than four fields returns false, while a bad position throws. Unreadable length and type
// texts both become 0. The refused numbers matter because a byte would wrap them into valid
// values: 258 and -254 both become 2, which is LOCAL, and 259 becomes 3. Type 11 is accepted and
// 12 is not.
TEST(VerDataRecord, FromStrTable) {
    struct Case {
        const char* text;
        bool parses;
        bool throws;
        int len, tp;
        ResPos pos;
    } cases[] = {
        {"a,b,c", false, false, 0, 0, ResPos::NULL_},
        {"a,b,x,y", true, false, 0, 0, ResPos::NULL_},
        {"a,b,10,3", true, false, 10, 3, ResPos::NULL_},
        {"a,b,10,3,2", true, false, 10, 3, ResPos::LOCAL},
        {"a,b,10,3,zz", false, true, 0, 0, ResPos::NULL_},
        // Values that would narrow into another byte value, and a negative length, are refused.
        {"a,b,1,3,258", false, true, 0, 0, ResPos::NULL_},
        {"a,b,1,3,-254", false, true, 0, 0, ResPos::NULL_},
        {"a,b,1,259", false, true, 0, 0, ResPos::NULL_},
        {"a,b,-5,3", false, true, 0, 0, ResPos::NULL_},
        {"a,b,1,3,0", false, true, 0, 0, ResPos::NULL_},
        {"a,b,1,12", false, true, 0, 0, ResPos::NULL_},
        {"a,b,0,11,6", true, false, 0, 11, ResPos::NULL_},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        VerData e;
        // Old values are planted so that a refused text can be shown to change neither id nor
        // length. The sub is not part of the text, so 4 must survive every case.
        e.id = "old";
        e.len = 99;
        e.sub(4);
        bool ok = false;
        if (c.throws) {
            EXPECT_THROW(e.FromStr(c.text), std::invalid_argument);
        } else {
            ok = e.FromStr(c.text);
            EXPECT_EQ(ok, c.parses);
        }
        if (ok) {
            EXPECT_EQ(e.id, "a");
            EXPECT_EQ(e.len, c.len);
            EXPECT_EQ(static_cast<int>(e.tp), c.tp);
            EXPECT_EQ(e.pos, c.pos);
        } else {
            EXPECT_EQ(e.id, "old");
            EXPECT_EQ(e.len, 99);
        }
        EXPECT_EQ(e.sub(), 4);
    }
}

class VerListWalk : public assets_test::AssetsTest {};

TEST_F(VerListWalk, SkipsOnlyTheBadRecordsAndReportsTheWalkUnclean) {
    // python3: zlib.compress(b"|<id>,<ck>,10,3|<b>,<ck>,20,7,4||x,y,z|<c>,<ck>,5,2,abc|ZZ<d[2:]>,<ck>,1,1")
    auto bytes = Hex(
        "789c8dcfcb7184310803e0863880010b5ad99bf1a38664c7c5ef9f0a36578de6d3e8e64c5f959b3bf3982d7a604e867bb944"
        "2d500ed66e4f23b3ca82d76abee5700b9be1ee244c7ab3edf273f6ee63b7b3a78e0599005cc511e73bd3984076ef0ffdd2fb"
        "da88c1713897a2a048ef96ac611ccf8eea77ef1169d4bcaf17b03985179c25bdcc02892efd2f1deb1f07493ede9a4dee");
    std::vector<VerData> seen;
    // The callback is handed a reference, so each record is cloned for checking after the walk.
    auto r = VerData::WalkList(bytes, [&](VerData& e) { seen.push_back(e.clone()); });
    // Three bad records (too few fields, a bad position, a bad id) make the walk unclean but do
    // not stop it. Empty pieces are harmless, as the "||" case below shows.
    EXPECT_FALSE(r.clean);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].id, kId);  // a text starting with "|" is cut like any other
    EXPECT_EQ(seen[0].pos, ResPos::NULL_);
    EXPECT_EQ(seen[1].id, "92eb5ffee6ae2fec3ad71c777531578f");
    EXPECT_EQ(seen[1].pos, ResPos::REMOTE_DATA);
    EXPECT_EQ(seen[1].tp, ResType::UI_DOWM);
    EXPECT_TRUE(Logged("bad position field:abc"));
    EXPECT_TRUE(Logged("bad id:ZZ"));

    struct Case {
        std::string text;
        int records;
        bool clean;
    } cases[] = {
        {std::string(kId) + "," + kCk + ",1,1", 1, true},
        {std::string(kId) + "," + kCk + ",1,1||" + kId + "," + kCk + ",2,2|", 2, true},
        {std::string("../../etc/passwd0000000000000000,") + kCk + ",1,1", 0, false},
        {"28digits0000000000000000000.mp4," + std::string(kCk) + ",1,1", 0, false},
        {"0123456789abcdef0123456789ab.mp4," + std::string(kCk) + ",1,1", 1, true},
    };
    // File names are built from the id, so an id shaped like a path must be refused. Besides a
    // plain digest, 28 hex digits followed by ".mp4" pass, which is also 32 characters.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int n = 0;
        auto w = VerData::WalkText(c.text, [&](VerData&) { ++n; });
        EXPECT_EQ(n, c.records);
        EXPECT_EQ(w.clean, c.clean);
    }
    // Bytes that are not a zlib stream must be reported as unclean, not taken for an empty list.
    EXPECT_FALSE(VerData::WalkList(Hex("0001020304"), [](VerData&) {}).clean);
}

// A list inflates to at most 64 times its size and never past the ceiling: a bomb is refused unwalked.
TEST_F(VerListWalk, AListPastItsInflateCapIsNotWalked) {
    std::string record = std::string(kId) + "," + kCk + ",1,1";
    std::string honest;
    // Each record with its separator is 70 characters, so the honest list inflates to 3500 bytes:
    // within the default limits, but over the lowered ceiling of 100.
    for (int i = 0; i < 50; ++i) honest += record + "|";
    const auto toBytes = [](const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    const auto honestZ = *CommonLib::zlib::ZlibUtil::Compress(toBytes(honest));
    // Sixteen MiB of a repeated valid record: a ratio far past 64.
    std::string flood;
    while (flood.size() < (16u << 20)) flood += record + "|";
    const auto bombZ = *CommonLib::zlib::ZlibUtil::Compress(toBytes(flood));
    // Guards the test itself: if the flood did not compress past the ratio, the bomb case would
    // prove nothing. At about 16 MiB it stays under the 64 MiB ceiling, so the ratio alone must
    // refuse it.
    ASSERT_GT(flood.size(), bombZ.size() * VerData::kMaxListRatio);
    // The ceiling is a shared setting returned by reference, so it is saved here and put back
    // after the loop for later tests.
    const std::size_t savedCeiling = VerData::maxInflatedListBytes();
    struct Case {
        const char* name;
        const std::vector<std::uint8_t>* list;
        std::size_t ceiling;
        int records;
    } cases[] = {
        {"honest", &honestZ, savedCeiling, 50},
        {"bomb", &bombZ, savedCeiling, 0},
        {"honest over a lowered ceiling", &honestZ, 100, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VerData::maxInflatedListBytes() = c.ceiling;
        int n = 0;
        auto r = VerData::WalkList(*c.list, [&](VerData&) { ++n; });
        EXPECT_EQ(n, c.records);
        EXPECT_EQ(r.records, c.records);
        // A refused list reports inflated as false along with zero records, so a caller can tell
        // it from a list that was walked.
        EXPECT_EQ(r.inflated, c.records > 0);
    }
    VerData::maxInflatedListBytes() = savedCeiling;
    EXPECT_EQ(savedCeiling, std::size_t{64} << 20);
    // The limit in the message is the smaller of the two: the bomb's compressed size times 64, not
    // the ceiling.
    EXPECT_TRUE(Logged("ver list does not inflate within " + std::to_string(bombZ.size() * 64) + " bytes"));
}

}  // namespace
