/*
 * Exercises the static helpers of CommonUtil: MD5 digests, store paths, text decryption, small
 * game rules, field access by name, platform hooks, image loading and active flags. Small local
 * doubles stand in for the records, reflected objects and scene objects that the helpers take as
 * arguments, and they count or store calls so that a test can see what was done to them. The
 * encryption key and the hooks are static state shared by the whole process. Tests that change
 * them therefore put them back before they end, or later tests would run with the leftovers.
 */
#include "foundation/CommonUtil.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "UtilsTestSupport.h"

using Zentho::util::CommonUtil;
using Zentho::util::FieldKind;
using Zentho::util::ObjValue;

TEST(CommonUtilTest, Md5MatchesRfc1321InEveryForm) {
    utils_test::TempDir dir;
    struct Case {
        std::string text;
        const char* md5;
    };
    const std::vector<Case> cases = {{"", "d41d8cd98f00b204e9800998ecf8427e"},
                                     {"abc", "900150983cd24fb0d6963f7d28e17f72"},
                                     {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"}};
    for (const auto& c : cases) {
        EXPECT_EQ(CommonUtil::Md5Sum(c.text), c.md5);
        // The byte-vector overload must agree with the string one, so both are fed the same
        // characters.
        const std::vector<uint8_t> bytes(c.text.begin(), c.text.end());
        EXPECT_EQ(CommonUtil::Md5Sum(bytes), c.md5);
        utils_test::WriteFile(dir / "f.bin", c.text);
        EXPECT_EQ(CommonUtil::Md5File(dir / "f.bin"), c.md5);
    }
    // Longer than the 8192-byte read buffer: python3 hashlib.md5(b'a' * 20000).hexdigest(), also md5sum's
    utils_test::WriteFile(dir / "big.bin", std::string(20000, 'a'));
    EXPECT_EQ(CommonUtil::Md5File(dir / "big.bin"), "9bb57f821953f3c232116e38badc8e96");
    EXPECT_EQ(CommonUtil::Md5Sum(std::string(20000, 'a')), "9bb57f821953f3c232116e38badc8e96");
    // A file that cannot be opened throws; it must not come back as the digest of no data, which
    // is a valid-looking string.
    EXPECT_THROW(CommonUtil::Md5File(dir / "missing"), std::runtime_error);
}

namespace {
// Double for a downloadable record. GetLocalEncryptPath takes it directly, so it only needs a
// GetFileName(bool) of this shape.
struct FakeRecord {
    std::string id;
    int sub = 0;
    std::optional<std::string> cached;
    int calls = 0;
    // Builds the path once and then repeats it, even when id changes later, unless forceUpdate is
    // true. The call counter goes up on cached answers too.
    std::string GetFileName(bool forceUpdate) {
        ++calls;
        if (!forceUpdate && cached) return *cached;
        // The first character of the id names the folder, and a positive sub is appended to the
        // name: id "x123" with sub 2 gives "x/x1232", while sub 0 adds nothing.
        cached = id.substr(0, 1) + "/" + id + (sub > 0 ? std::to_string(sub) : "");
        return *cached;
    }
};
}  // namespace

TEST(CommonUtilTest, LocalEncryptPathOfRecordsAndIds) {
    FakeRecord r{"abcdef", 0, std::nullopt};
    EXPECT_EQ(CommonUtil::GetLocalEncryptPath(r), "a/abcdef");
    // The new id has no effect on the next result, which shows that GetLocalEncryptPath passes
    // forceUpdate as false.
    r.id = "zzz";
    EXPECT_EQ(CommonUtil::GetLocalEncryptPath(r), "a/abcdef");  // cached
    FakeRecord two{"x123", 2, std::nullopt};
    EXPECT_EQ(CommonUtil::GetLocalEncryptPath(two), "x/x1232");
    EXPECT_EQ(CommonUtil::GetLocalEncryptPath(std::string_view("abc")), "a/abc");
    // Leading dots alone do not make an id bad. The folder is the first character, here ".", and
    // "..abc" is an ordinary file name.
    EXPECT_EQ(CommonUtil::GetLocalEncryptPath(std::string_view("..abc")), "./..abc");
    // Ids that would lead outside the store folder never become paths.
    using namespace std::string_view_literals;
    // The sv suffix keeps the full length of each literal. Without it "a\0b" would end at the zero
    // byte and be tested as the harmless id "a".
    for (std::string_view bad :
         {".."sv, "."sv, "/etc/passwd"sv, "../../x"sv, "a/../../b"sv, "..\\x"sv, "a\0b"sv})
        EXPECT_THROW(CommonUtil::GetLocalEncryptPath(bad), std::invalid_argument) << bad;

    // Download threads ask for the same record at once.
    FakeRecord shared{"q0", 1, std::nullopt};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            // The record has no lock of its own: calls is a plain int and cached a plain optional.
            // The exact total of 4 × 100 = 400 below relies on GetLocalEncryptPath letting one
            // thread at a time into GetFileName.
            for (int k = 0; k < 100; ++k) EXPECT_EQ(CommonUtil::GetLocalEncryptPath(shared), "q/q01");
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(shared.calls, 400);
}

TEST(CommonUtilTest, KeyAndDecrypt) {
    CommonUtil::SetKey("");
    EXPECT_EQ(CommonUtil::Decrypt("anything"), "anything");  // no key yet
    // The key is fitted to the eight bytes that DES takes: ten characters lose their last two, and
    // the three of "abc" further down gain five trailing spaces.
    CommonUtil::SetKey("abcdefghij");
    EXPECT_EQ(CommonUtil::encryptKey(), "abcdefgh");
    CommonUtil::SetKey("abc");
    EXPECT_EQ(CommonUtil::encryptKey(), "abc     ");
    // openssl enc -des-cbc -K 6162632020202020 -iv 0000000000000000 | base64 → WgTIDt5MGreufXj/44BjRg==
    EXPECT_EQ(CommonUtil::Decrypt("WgUFQg1NFxhurPf/99CpYj=="), "secret text");
    EXPECT_EQ(CommonUtil::Decrypt("WgTWNc4JZizyaZd_46MwRx=="), "secret text");  // "_" stands for "/"
    // Only "_" is mapped back to a base64 character. A "-" is not, so the text fails to decode and
    // throws.
    EXPECT_THROW(CommonUtil::Decrypt("WgTIDt5MGreufXj-44BjRg=="), std::runtime_error);
    // Encrypt hands its input back unchanged even while a key is set, so it is no counterpart to
    // Decrypt.
    EXPECT_EQ(CommonUtil::Encrypt("plain"), "plain");
    CommonUtil::SetKey("");
}

TEST(CommonUtilTest, GameRules) {
    // The position counts from 1, so 3 picks the third id, 13. A list with a single id answers for
    // any position, as 9 does on the next line.
    EXPECT_EQ(CommonUtil::getIdByOccupy("11,12,13,14", 3), 13);
    EXPECT_EQ(CommonUtil::getIdByOccupy("21", 9), 21);
    // Two kinds of failure: a list of two ids is rejected for its shape, while position 5 in a
    // list of four is out of range.
    EXPECT_THROW(CommonUtil::getIdByOccupy("1,2", 1), std::invalid_argument);
    EXPECT_THROW(CommonUtil::getIdByOccupy("11,12,13,14", 5), std::out_of_range);
    struct Case {
        int occupation, property;
        bool ok;
    };
    for (const Case& c : std::vector<Case>{{3, 16, false},
                                           {4, 15, true},
                                           {1, 16, true},
                                           {2, 15, true},
                                           {3, 15, true},
                                           {5, 15, false},
                                           {5, 7, true},
                                           {4, 16, false}})
        EXPECT_EQ(CommonUtil::properlyToOccupation(c.occupation, c.property), c.ok)
            << c.occupation << "," << c.property;
    EXPECT_EQ(CommonUtil::simpleRelation(13), 5);
    // Only the first six digits count and the trailing "xx" is ignored. Blue is 0x80 = 128, so
    // 128/255, and alpha stays at 1.
    const auto c = CommonUtil::HexToColor("ff0080xx");
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_NEAR(c.b, 128 / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
    EXPECT_THROW(CommonUtil::HexToColor("ff00"), std::out_of_range);
    EXPECT_THROW(CommonUtil::HexToColor("zz0000"), std::invalid_argument);
    EXPECT_EQ(CommonUtil::countArray(std::vector<int>{1, 2, 3}), 3);
    std::vector<int> into{1};
    // CopyArray appends to the target and keeps what it already held.
    CommonUtil::CopyArray(into, std::vector<int>{2, 3});
    EXPECT_EQ(into, (std::vector<int>{1, 2, 3}));
}

namespace {
// Reflected object kept in a map, with a property that answers and one that throws, so each lookup
// outcome can be produced on demand.
class Bag : public Zentho::util::IReflectObject {
  public:
    // std::less<> allows find to take a string_view without building a std::string first.
    std::map<std::string, std::pair<FieldKind, ObjValue>, std::less<>> fields;
    std::optional<ObjValue> GetField(std::string_view n) const override {
        auto it = fields.find(n);
        if (it == fields.end()) return std::nullopt;
        return it->second.second;
    }
    std::optional<ObjValue> GetProperty(std::string_view n) const override {
        if (n == "boom") throw std::runtime_error("getter failed");
        if (n == "prop") return ObjValue{std::string("p")};
        return std::nullopt;
    }
    std::optional<FieldKind> FieldType(std::string_view n) const override {
        auto it = fields.find(n);
        if (it == fields.end()) return std::nullopt;
        return it->second.first;
    }
    // The name must already be in the map, because the iterator is used without a check.
    // setObjectValue keeps to this by throwing for an unknown field before it gets here.
    void SetField(std::string_view n, const ObjValue& v) override { fields.find(n)->second.second = v; }
};
}  // namespace

TEST(CommonUtilTest, ReflectiveFieldAccess) {
    Bag bag;
    bag.fields["count"] = {FieldKind::Int, ObjValue{int64_t{1}}};
    bag.fields["rate"] = {FieldKind::Double, ObjValue{0.5}};
    EXPECT_EQ(CommonUtil::getObjectValue("count", &bag), ObjValue{int64_t{1}});
    EXPECT_EQ(CommonUtil::getObjectValue("prop", &bag), ObjValue{std::string("p")});
    EXPECT_EQ(CommonUtil::getObjectValue("nothing", &bag), std::nullopt);
    // The getter's exception is swallowed and reads as "no value", the same answer as for an
    // unknown name or a null object.
    EXPECT_EQ(CommonUtil::getObjectValue("boom", &bag), std::nullopt);
    EXPECT_EQ(CommonUtil::getObjectValue("count", nullptr), std::nullopt);

    // The declared kind of the field decides the stored type: the text "42" becomes an int64_t for
    // an Int field, and the integer 3 below becomes 3.0 for a Double field.
    CommonUtil::setObjectValue("count", &bag, std::string("42"));
    EXPECT_EQ(CommonUtil::getObjectValue("count", &bag), ObjValue{int64_t{42}});
    CommonUtil::setObjectValue("rate", &bag, int64_t{3});
    EXPECT_EQ(CommonUtil::getObjectValue("rate", &bag), ObjValue{3.0});
    EXPECT_THROW(CommonUtil::setObjectValue("count", &bag, std::string("x")), std::invalid_argument);
    EXPECT_THROW(CommonUtil::setObjectValue("missing", &bag, int64_t{1}), std::invalid_argument);
}

TEST(CommonUtilTest, DeviceAndChannelSeams) {
    // Plain auto makes a copy here, while hooks() itself gives access to the shared set. The
    // lambdas below capture locals by reference, so the copy has to be put back before this test
    // returns.
    auto saved = CommonUtil::hooks();
    std::string permissionAsked;
    bool exited = false;
    CommonUtil::hooks().getPermission = [&](const std::string& p, const std::string& desc) {
        permissionAsked = p + "|" + desc;
        return false;
    };
    CommonUtil::hooks().exitGame = [&] { exited = true; };
    CommonUtil::hooks().versionName = [] { return std::string("1.2.3"); };
    EXPECT_FALSE(CommonUtil::GetPermission("WRITE"));
    // Nothing follows the bar because the description was left out and defaults to empty text.
    EXPECT_EQ(permissionAsked, "WRITE|");
    CommonUtil::ApplicationQuit();
    EXPECT_TRUE(exited);
    EXPECT_EQ(CommonUtil::GetAppVersionName(), "1.2.3");
    CommonUtil::hooks().getPermission = nullptr;
    EXPECT_TRUE(CommonUtil::GetPermission("WRITE"));  // no channel controller
    CommonUtil::hooks() = saved;

    EXPECT_TRUE(CommonUtil::CheckApishareLinkFacebook());
    EXPECT_TRUE(CommonUtil::CheckHasKakaoShare());
    EXPECT_EQ(CommonUtil::GetObjSize(42), -1);
    EXPECT_EQ(CommonUtil::ConnectGatewayTime, 1);
    EXPECT_EQ(CommonUtil::SocketBeginPassCmdTime, 2000);
    EXPECT_EQ(CommonUtil::SocketStopPassCmdTime, 500);

    utils_test::LogCapture log;
    EXPECT_TRUE(CommonUtil::Verify(true, "fine"));
    EXPECT_FALSE(CommonUtil::Verify(false, "verify failed here"));
    // Verify returns its condition and logs the message only when that condition is false.
    EXPECT_EQ(log.Count("verify failed here"), 1u);
    EXPECT_EQ(log.Count("fine"), 0u);
}

TEST(CommonUtilTest, LoadImageMakesASpriteOverTheWholeTexture) {
    // A 2×3 red PNG written by python3 (zlib + struct).
    const auto png = utils_test::FromHex(
        "89504e470d0a1a0a0000000d4948445200000002000000030806000000b9eade810000001149444154789c63f8cfc0f01f84"
        "19"
        "301800a1790bf54dc49a070000000049454e44ae426082");
    // Starts at 1×1 so that the later size of 2×3 can only come from the decoded image.
    auto texture = Engine::Texture::Create(1, 1);
    auto sprite = CommonUtil::LoadImage(texture, png);
    ASSERT_TRUE(sprite);
    EXPECT_EQ(texture->width(), 2);
    EXPECT_EQ(texture->height(), 3);
    EXPECT_EQ(sprite->rect(), (Engine::Rect{0, 0, 2, 3}));
    EXPECT_EQ(sprite->pivot().x, 0);
    EXPECT_EQ(sprite->texture(), texture);
    // Bytes that do not decode and a null texture both give a null sprite; neither throws.
    EXPECT_EQ(CommonUtil::LoadImage(texture, std::vector<uint8_t>{1, 2, 3}), nullptr);
    EXPECT_EQ(CommonUtil::LoadImage(nullptr, png), nullptr);
}

namespace {
// Counts its SetActive calls, which tells a skipped call from one that sets the same value again.
struct Toggle {
    bool active = true;
    int sets = 0;
    bool activeSelf() const { return active; }
    void SetActive(bool a) {
        active = a;
        ++sets;
    }
};
}  // namespace

TEST(CommonUtilTest, SetActiveSelfOnlyChangesADifferentFlag) {
    Toggle t;
    CommonUtil::SetActiveSelf(&t, true);
    EXPECT_EQ(t.sets, 0);
    CommonUtil::SetActiveSelf(&t, false);
    EXPECT_EQ(t.sets, 1);
    EXPECT_FALSE(t.active);
    // The cast gives the template a type to deduce, which a bare nullptr would not. A null object
    // is accepted and ignored.
    CommonUtil::SetActiveSelf(static_cast<Toggle*>(nullptr), true);
}
