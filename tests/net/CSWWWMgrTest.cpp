/*
 * Checks the signed web requests from the making of the address to the reported answer, and the
 * DES helper beside them. The query cases call the address builder alone. The live ones run a
 * local HTTP peer and step a player: CSWWWMgr registers with the frame pump, sends while frames
 * run, and raises WWW_CALL_BACK, which the fixture collects in results. The manager's state and
 * signing key are static, so the fixture resets the manager around each test. Results are read
 * only after pumping until the manager is idle.
 */
#include "net/CSWWWMgr.h"

#include <gtest/gtest.h>

#include <map>

#include "NetTestUtil.h"
#include "app/devserver/DevServer.h"
#include "engine/loop/Player.h"
#include "foundation/LoggerHelper.h"
#include "runtime/CSUpdateMgr.h"

namespace {

using Zentho::net::CSWWWMgr;
using Zentho::net::EncryptUtil;

const std::string kKey = "0123456789abcdef0123456789abcdef";

// Arguments come flat, as name, value, name, value. Pairs are sorted by name, values escaped, and
// the signature goes last, so the caller's order does not change the address.
TEST(CSWWWMgrQuery, SortsEscapesAndSigns) {
    struct Case {
        ObjectArray args;
        // The signing key passed in, not a digest; when it is empty no sign is added. With a key
        // but no arguments the query is just "&sign=...".
        std::string md5;
        std::string query;
    };
    // Signatures computed independently (Python hashlib) over query + "&key=" + key.
    const std::vector<Case> cases = {
        {{std::string("version"), std::string("1.0.2"), std::string("platform"), int32_t{5},
          std::string("time"), int32_t{1234}},
         kKey,
         "platform=5&time=1234&version=1.0.2&sign=f582b86d8d932a5a6dbdf9f06973b8b9"},
        {{}, kKey, "&sign=49f32740b1da855bff2bc3a28467f651"},
        {{}, "", ""},
        {{std::string("zone"), int32_t{1}, std::string("name"), std::string("a b")},
         kKey,
         "name=a%20b&zone=1&sign=0c83fe62f13d9dc17637e80551eeebef"},
        // Values are form components: '&', '=', '+', '#', '%' and '/' inside a value are escaped
        // (Python urllib.parse.quote(value, safe="-._~")), so the server decodes the pairs that were meant.
        {{std::string("zone"), int32_t{1}, std::string("sp"), std::string("a b&c")},
         kKey,
         "sp=a%20b%26c&zone=1&sign=f3de55686fe4333119c5c58723ac8deb"},
        {{std::string("q"), std::string("x=y+z#%/?\xC3\xA9")},
         kKey,
         "q=x%3Dy%2Bz%23%25%2F%3F%C3%A9&sign=12241ef24d7a91f56cf8a8ddcba9b553"},
        {{std::string("b"), int32_t{1}, std::string("a"), int32_t{2}, std::string("b"), int32_t{3},
          std::string("dangling")},
         "",
         "a=2&b=3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(CSWWWMgr::GetUrlByArgs("http://h/x", c.md5, c.args), "http://h/x?" + c.query);
    }
    // Names must be strings; a number in a name's place throws instead of being turned into text.
    EXPECT_THROW(CSWWWMgr::GetUrlByArgs("u", "", ObjectArray{int32_t{1}, int32_t{2}}), std::invalid_argument);
}

class CSWWWMgrLive : public ::testing::Test {
  protected:
    void SetUp() override {
        nettest::ResetSession();
        CSWWWMgr::Reset();
        ASSERT_NE(http.Listen(), 0);
        base = "http://127.0.0.1:" + std::to_string(http.port());
        CSWWWMgr::md5Key() = kKey;
        // The event carries key, error and text in that order, each as std::string; any_cast
        // throws if one has another type.
        id = CSEventTool::Add(
            "WWW_CALL_BACK", CSEventTool::EventBack([this](const ObjectArray& a) {
                results.push_back({std::any_cast<std::string>(a.at(0)), std::any_cast<std::string>(a.at(1)),
                                   std::any_cast<std::string>(a.at(2))});
            }));
    }
    void TearDown() override {
        CSWWWMgr::Reset();
        CSUpdateMgr::DisposeClass();
        nettest::ResetSession();
    }
    // Frames of the real player: the pump runs the manager's callback while it is registered.
    bool PumpUntilIdle() {
        return nettest::PumpUntil([this] {
            player.Step(0.01);
            return !CSWWWMgr::isUpdating();
        });
    }
    Engine::Player player;
    struct Result {
        std::string key, error, text;
    };
    // The peer checks signatures with the same key that SetUp gives the client.
    Zentho::devserver::HttpPeer http{kKey};
    std::string base;
    double id = 0;
    std::vector<Result> results;
};

TEST_F(CSWWWMgrLive, SignedRequestReportsOnceAndTheManagerLeavesThePump) {
    CSWWWMgr::ArgsSignWWWRequire("GetAllUrl", base + "/sign",
                                 {std::string("platform"), int32_t{5}, std::string("time"), int32_t{1234}});
    EXPECT_TRUE(CSWWWMgr::isUpdating());
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].key, "GetAllUrl");
    EXPECT_EQ(results[0].error, "");
    EXPECT_NE(results[0].text.find("\"errcode\":0"), std::string::npos);
}

// Without a key the request still goes (the server decides), and the log says once that signing is off,
// never anything of a key.
TEST_F(CSWWWMgrLive, AMissingSigningKeyIsLoggedOnce) {
    std::vector<std::string> lines;
    Zentho::util::LoggerHelper::testDebugLog = [&](const std::string& l, Zentho::util::LogLevel) {
        lines.push_back(l);
    };
    CSWWWMgr::ArgsSignWWWRequire("a", base + "/echo", {std::string("x"), int32_t{1}});
    // The first request was made with the key and no frame has run since. Its answer still shows a
    // sign, so signing happens when the request is made, not when it is sent.
    CSWWWMgr::md5Key() = "";
    CSWWWMgr::ArgsSignWWWRequire("b", base + "/echo", {std::string("x"), int32_t{2}});
    CSWWWMgr::ArgsSignWWWRequire("c", base + "/echo", {std::string("x"), int32_t{3}});
    // The hook refers to the local lines, so it is cleared before they go out of scope.
    Zentho::util::LoggerHelper::testDebugLog = nullptr;
    int noted = 0;
    for (const auto& l : lines) {
        noted += l.find("signed requests go out without sign") != std::string::npos;
        EXPECT_EQ(l.find(kKey), std::string::npos);
    }
    EXPECT_EQ(noted, 1);
    ASSERT_TRUE(PumpUntilIdle());
    // Answers may arrive in any order, so they are looked up by key.
    std::map<std::string, std::string> texts;
    for (const auto& r : results) texts[r.key] = r.text;
    EXPECT_EQ(texts["a"].rfind("x=1&sign=", 0), 0u);
    EXPECT_EQ(texts["b"], "x=2");
    EXPECT_EQ(texts["c"], "x=3");
}

// A newer request under the same key silences the older one, whether that was running or waiting.
// Of the four requests made here only the last one under "k" reports.
TEST_F(CSWWWMgrLive, ReplacedAndWithdrawnRequestsNeverReport) {
    CSWWWMgr::NoArgsWWWRequire("k", base + "/slow?ms=300");
    player.Step(0.01);  // the first joins the in-flight table and is still running
    CSWWWMgr::NoArgsWWWRequire("k", base + "/echo?waiting");
    CSWWWMgr::NoArgsWWWRequire("k", base + "/echo?second");  // replaces the waiting one
    CSWWWMgr::NoArgsWWWRequire("gone", base + "/echo?x");
    CSWWWMgr::DisposeExistWWW("gone");  // withdrawn in the same frame
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].key, "k");
    EXPECT_EQ(results[0].text, "second");
}

TEST_F(CSWWWMgrLive, ATransportFailureStillAnswersWithItsError) {
    // Listening and then stopping yields a port number that nothing serves, so the connection
    // fails at once without depending on an outside host.
    Zentho::devserver::HttpPeer closed{kKey};
    const uint16_t port = closed.Listen();
    closed.Stop();
    CSWWWMgr::NoArgsWWWRequire("dead", "http://127.0.0.1:" + std::to_string(port) + "/x");
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].error.empty());
}

// The text form is upper-case hex: 12 bytes are padded to 16 and give 32 digits. Empty text
// becomes a whole block of padding, so it survives the round trip. The key must be 8 bytes long.
TEST(EncryptUtil, DesEcbMatchesAnIndependentToolAndRoundTrips) {
    // openssl enc -des-ecb -K 3132333435363738 -nosalt, PKCS#7 padding.
    EXPECT_EQ(EncryptUtil::Encrypt_DES("hello zentho", "12345678"), "E98316E3D91FC4226941ECE75B7C3EA4");
    EXPECT_EQ(EncryptUtil::Decrypt_DES("E98316E3D91FC4226941ECE75B7C3EA4", "12345678"), "hello zentho");
    EXPECT_EQ(EncryptUtil::Decrypt_DES(EncryptUtil::Encrypt_DES("", "abcdefgh"), "abcdefgh"), "");
    EXPECT_THROW(EncryptUtil::Encrypt_DES("x", "short"), std::invalid_argument);
    EXPECT_THROW(EncryptUtil::Decrypt_DES("ZZ", "12345678"), std::invalid_argument);
    // Length and hex are both fine here; the wrong key shows only in the padding, which no longer
    // fits after decryption.
    EXPECT_THROW(EncryptUtil::Decrypt_DES("E98316E3D91FC4226941ECE75B7C3EA4", "87654321"),
                 std::invalid_argument);
}

}  // namespace
