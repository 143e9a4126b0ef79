// The QQ game hall edition against loopback peers: the hall's WebSocket (LoopbackHallServer) and the
// aggregation and word-filter endpoints (a cpp-httplib form server).

#include "platform/hall/QQHallHomeController.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>

#include "engine/net/HttpClient.h"
#include "platform/HomeMgr.h"
#include "tests/engine/HostileHttpPeer.h"
#include "tests/foundation/LoggerTestSupport.h"
#include "tests/platform/HallTestSupport.h"

namespace {

using namespace Zentho::Sys;
using hall_test::Field;
using hall_test::Fields;
using hall_test::HallTest;
using hall_test::Keys;

// Drives the QQ hall controller through a real launch and checks what comes out: events on the
// bus, posted forms, log lines, opened dialogs and the state of the socket. A test registers
// canned replies in `answers` and the event names to record, calls Launch, then pumps frames until
// the awaited event shows up, and after that inspects the posts and events. The settings are
// static members shared by the whole process, so SetUp writes them before a controller exists.
// Some tests skip the network and hand a reply text straight to a callback.
class QQHallTest : public HallTest {
  protected:
    // The base fixture comes up first because the two endpoint URLs are built from its `base`.
    void SetUp() override {
        HallTest::SetUp();
        QQHallWWWPostController::sdkURL = base + "/";
        QQHallWWWPostController::filterWordURL = base + "/open/filterWordqqgame";
        QQHallWWWPostController::apiKey = "k3y";
        QQHallHomeController::payPageURL = "https://pay.example/midaspay/?param=";
        LocalConfig::isQQPC = true;
        LocalConfig::ver = "2.3.4";
    }
    // Runs in the reverse order of SetUp: the posting class is disposed while the base fixture,
    // whose address its URLs point at, is still up.
    void TearDown() override {
        QQHallWWWPostController::DisposeClass();
        HallTest::TearDown();
    }
    // The facade's controller for a hall launch with these arguments.
    QQHallHomeController& Launch(std::vector<std::string> argv) {
        // The arguments must be in place before Init, which already uses them: without an id it
        // reports a failed SDK init at once. The returned reference is borrowed, since HomeMgr's
        // `controller` pointer keeps the ownership.
        Engine::Application::SetCommandLine(std::move(argv));
        HomeMgr* h = HomeMgr::Instance();
        h->Init();
        auto* c = dynamic_cast<QQHallHomeController*>(h->controller.get());
        EXPECT_NE(c, nullptr);
        return *c;
    }
};

// The arguments are found by name, in whatever order they come, and a port is cut at its comma, so
// "port=123,x" reads as "123". A launch without pfkey, or with an empty id, is incomplete, yet the
// values that were given are still kept.
TEST_F(QQHallTest, CommandLineGivesTheIdentityAndTheLocalAddress) {
    struct Case {
        std::vector<std::string> argv;
        bool complete;
        const char* openId;
        const char* port;
    };
    const Case cases[] = {
        {{"game.exe", "id=A", "key=B", "pfkey=C", "port=123,x"}, true, "A", "123"},
        {{"game.exe", "port=9", "pfkey=C", "key=B", "id=A"}, true, "A", "9"},
        {{"game.exe", "id=A", "key=B", "port=123"}, false, "A", "123"},
        {{"game.exe", "id=", "key=B", "pfkey=C", "port=1"}, false, nullptr, "1"},
        {{}, false, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv.empty() ? "empty" : c.argv[1]);
        Engine::Application::SetCommandLine(c.argv);
        QQHallHomeController qq;
        EXPECT_EQ(qq.ReadCommandArgs(), c.complete);
        // A null openId in the table asserts that the field is unset, so "id=" must count as
        // absent and not as an empty string.
        EXPECT_EQ(qq.openId.has_value(), c.openId != nullptr);
        if (c.openId) {
            EXPECT_EQ(*qq.openId, c.openId);
        }
        // A null port, unlike a null openId, just skips the check.
        if (c.port) {
            EXPECT_EQ(qq.Port.value_or(""), c.port);
        }
        if (c.complete) {
            // "pfkey=C" contains "key=C". The first case puts pfkey after key and the second puts
            // it before, so a substring match would yield "C" in one of them, whether the first or
            // the last match won.
            EXPECT_EQ(qq.openKey.value_or(""), "B") << "pfkey does not set the open key";
            EXPECT_EQ(qq.pfKey.value_or(""), "C");
        }
    }
    EXPECT_TRUE(Logged("启动命令行参数为空! 请检查测试环境"));
    EXPECT_TRUE(Logged("没检查到有输入的openId信息"));

    Engine::Application::SetCommandLine({"game.exe", "id=A", "key=B", "pfkey=C", "port=123,x"});
    QQHallHomeController qq;
    ASSERT_TRUE(qq.ReadCommandArgs());
    qq.ConnectToQQHall();
    // The address is complete as soon as ConnectToQQHall returns, so no hall has to listen on port
    // 123 for this check.
    EXPECT_EQ(qq.address, "ws://localhost:123/websocket/A");
    qq.OnAppQuit();
    // ReadCommandArgs accepts the port as plain text. The range and the digits are checked when
    // connecting: 0, 70000 (above 65535) and "12a" all leave the socket null.
    for (const char* badPort : {"port=0", "port=70000", "port=12a"}) {
        Engine::Application::SetCommandLine({"game.exe", "id=A", "key=B", "pfkey=C", badPort});
        QQHallHomeController bad;
        ASSERT_TRUE(bad.ReadCommandArgs());
        bad.ConnectToQQHall();
        EXPECT_EQ(bad.socket, nullptr) << badPort;
    }
}

// Follows one launch on two channels at once: the hall's WebSocket, from its first frame to its
// close, and the init form with its reply. A show of 1 maximizes the window, 0 minimizes it, and
// the hall closing raises the quit event.
TEST_F(QQHallTest, BossKeyFramesAndTheHallClosingReachTheBus) {
    Engine::LoopbackHallServer hall;
    // The last two text frames must raise nothing: one has an unknown command, the other a
    // boss_key without "show". The exact order list below would reveal an extra event from either.
    hall.Script({R"({"cmd":"boss_key","show":1})", R"({"cmd":"boss_key","show":0})",
                 R"({"cmd":"other","show":1})", R"({"cmd":"boss_key"})"},
                1000, "bye", {1, 2, 3});
    Record({"FORCE_MAX_WINDOW", "FORCE_MIN_WINDOW", "QQ_QUIT_BACK", "SDK_INIT_COMPLETE"});
    // Registered before Launch, because Init itself sends this request.
    answers["init"] = [](const Fields&) {
        return std::string(R"({"errorCode":0,"data":{"channelName":"qqgame"}})");
    };
    auto& qq =
        Launch({"game.exe", "id=OPEN1", "key=KEY1", "pfkey=PF1", "port=" + std::to_string(hall.port())});
    // The init result travels over HTTP and the quit event over the socket, so neither implies the
    // other and both are awaited.
    ASSERT_TRUE(
        PumpUntil([&] { return !Seen("QQ_QUIT_BACK").empty() && !Seen("SDK_INIT_COMPLETE").empty(); }));
    std::vector<std::string> order;
    // The init result may land anywhere among the socket's events, so it is left out before the
    // order is compared.
    for (const auto& [name, a] : events)
        if (name != "SDK_INIT_COMPLETE") order.push_back(name);
    EXPECT_EQ(order, (std::vector<std::string>{"FORCE_MAX_WINDOW", "FORCE_MIN_WINDOW", "QQ_QUIT_BACK"}));
    EXPECT_EQ(hall.lastTarget(), "/websocket/OPEN1");
    EXPECT_TRUE(Logged("Receive Bytes (3): "));
    EXPECT_TRUE(Logged("Closed: StatusCode: 1000, Reason: bye"));
    EXPECT_EQ(qq.socket->state(), Engine::HallWebSocket::State::Closed);

    // The init request: common parameters in order, then "method", then the signature.
    auto inits = PostsOf("init");
    ASSERT_EQ(inits.size(), 1u);
    EXPECT_EQ(Keys(inits[0]),
              (std::vector<std::string>{"gameId", "channelId", "subGameId", "platformId", "imei", "devId",
                                        "sdkVersion", "buildVersion", "os", "method", "sign"}));
    // md5("OPEN1") from openssl dgst -md5.
    EXPECT_EQ(Field(inits[0], "devId"), "f3d7e09aac7df43a7607b5327f105d1c");
    EXPECT_EQ(Field(inits[0], "buildVersion"), "2.3.4");
    // The signature is the last field and cannot cover itself, so it is dropped and recomputed
    // over the ten fields before it.
    Fields unsigned_(inits[0].begin(), inits[0].end() - 1);
    ParamMap m;
    for (const auto& [k, v] : unsigned_) m.Put(k, v);
    // Calling GetSign here shows which fields are signed and with which key. The algorithm itself
    // is pinned against a fixed digest in the signature test.
    EXPECT_EQ(Field(inits[0], "sign"), QQHallWWWPostController::GetSign(m, "k3y"));
    EXPECT_EQ(Seen("SDK_INIT_COMPLETE")[0].at(0).type(), typeid(bool));
    EXPECT_TRUE(std::any_cast<bool>(Seen("SDK_INIT_COMPLETE")[0].at(0)));
    EXPECT_EQ(LocalConfig::channelName, "qqgame");
    EXPECT_EQ(LocalConfig::channelId, "235");
    EXPECT_EQ(LocalConfig::subGameId, "1978");
}

// The pairs are put in as b, then a, so the digest of "a=1b=2k3y" matches only if GetSign sorts by
// key and not by insertion.
TEST_F(QQHallTest, SignatureJoinsSortedPairsWithoutSeparatorsThenTheKey) {
    ParamMap m;
    m.Put("b", "2");
    m.Put("a", "1");
    // printf 'a=1b=2k3y' | openssl dgst -md5
    EXPECT_EQ(QQHallWWWPostController::GetSign(m, "k3y"), "ca66385f49bbdff31c7f00bdd3312fa5");
    // An empty key gives an empty signature, not a digest of the pairs alone.
    EXPECT_EQ(QQHallWWWPostController::GetSign(m, ""), "");
}

// The failure is raised during Launch itself: the event is already recorded when Launch returns,
// with no frame pumped here and no request left pending.
TEST_F(QQHallTest, LaunchWithoutIdentityFailsTheInitAndSendsNothing) {
    Record({"SDK_INIT_COMPLETE"});
    Launch({"game.exe", "key=B"});
    ASSERT_EQ(Seen("SDK_INIT_COMPLETE").size(), 1u);
    EXPECT_FALSE(std::any_cast<bool>(Seen("SDK_INIT_COMPLETE")[0].at(0)));
    EXPECT_EQ(QQHallWWWPostController::pendingCount(), 0u);
}

TEST_F(QQHallTest, LoginOrdersAndReportsTravelAsSignedForms) {
    Record({"SEND_LOGIN_INFO", "QQ_RETURN_ERROR", "SDK_INIT_COMPLETE"});
    // userId is a JSON number here, while the login event must carry it as the string "77".
    answers["login"] = [](const Fields&) {
        return std::string(R"({"errorCode":0,"data":{"username":"nick","userId":77,"accessToken":"at",)"
                           R"("channelUid":"123","ext":{"v":1},"token":"TOK"}})");
    };
    answers["createAndroidOrder"] = [](const Fields& f) {
        return R"({"errorCode":7,"errorMsg":"order )" + Field(f, "cpOrderId") + R"("})";
    };
    auto& qq = Launch({"game.exe", "id=A", "key=B", "pfkey=C", "port=1"});
    // The hall socket plays no part in this test. The controller goes on serving bus events after
    // OnAppQuit, as the login and the orders below show.
    qq.OnAppQuit();
    LocalConfig::channelName = "QQ";
    // The payload is not used: the posted "ext" is built from the id, key and pfkey of the command
    // line.
    CSEventTool::Send("LOGIN_SDK", {std::string("ignored")});
    ASSERT_TRUE(PumpUntil([&] { return !Seen("SEND_LOGIN_INFO").empty(); }));
    auto login = PostsOf("login");
    ASSERT_EQ(login.size(), 1u);
    EXPECT_EQ(Field(login[0], "ext"), R"({"openid":"A","openkey":"B","pfkey":"C"})");
    auto info = Seen("SEND_LOGIN_INFO")[0];
    ASSERT_EQ(info.size(), 11u);
    EXPECT_EQ(std::any_cast<std::string>(info[4]), "77");      // uid from a number
    // phpUid joins the lower-cased channel name and the channelUid with a dash: "QQ" and "123"
    // give "qq-123". This is why the channel name is set before the login is sent.
    EXPECT_EQ(std::any_cast<std::string>(info[5]), "qq-123");  // phpUid
    EXPECT_EQ(qq.token, "TOK");
    EXPECT_TRUE(HomeMgr::Instance()->isLogin());

    // Two orders in one frame: only the second one's result arrives.
    ObjectArray order;
    // Fourteen distinct values v0 to v13, so that a value in the posted form can be traced back to
    // its index in the order.
    for (int i = 0; i < 14; ++i) order.emplace_back(std::string("v") + std::to_string(i));
    CSEventTool::Send("PAY_SDK", order);
    // Index 0 becomes cpOrderId, which the canned reply echoes in its message. That tells which of
    // the two orders a result belongs to.
    order[0] = std::string("second");
    CSEventTool::Send("PAY_SDK", order);
    ASSERT_TRUE(PumpUntil([&] { return !Seen("QQ_RETURN_ERROR").empty(); }));
    int frames = 0;
    // The predicate turns true on its 31st call, so this keeps pumping for a while after the
    // result. Without it, the size check below could pass before a late first result arrived.
    PumpUntil([&] { return ++frames > 30; });  // time for a stray first result to show up
    ASSERT_EQ(Seen("QQ_RETURN_ERROR").size(), 1u);
    EXPECT_EQ(std::any_cast<std::int32_t>(Seen("QQ_RETURN_ERROR")[0][0]), 7);
    EXPECT_EQ(std::any_cast<std::string>(Seen("QQ_RETURN_ERROR")[0][1]), "order second");
    auto orders = PostsOf("createAndroidOrder");
    // The number of posts is left open, as the superseded order may or may not have reached the
    // server. The checks below hold for either order, because the two differ only in cpOrderId.
    ASSERT_FALSE(orders.empty());
    const Fields& o = orders.back();
    std::vector<std::string> keys = Keys(o);
    // Skips the nine common parameters, gameId to os, whose order is checked on the init request.
    std::vector<std::string> own(keys.begin() + 9, keys.end());
    EXPECT_EQ(own, (std::vector<std::string>{
                       "token",    "cpOrderId", "serverId",     "serverName", "roleId",     "roleLevel",
                       "roleName", "productId", "productName",  "productDes", "customInfo", "totalFee",
                       "isBlue",   "number",    "productCount", "reta",       "openid",     "openkey",
                       "pfkey",    "method",    "sign"}));
    EXPECT_EQ(Field(o, "token"), "TOK");
    // productDes is the ninth order field after the token but carries v7, the eighth value. Order
    // values therefore do not map to form fields one by one.
    EXPECT_EQ(Field(o, "productDes"), "v7");
}

// Feeds reply texts straight to OnZFCallBack, so no server is involved. A usable reply opens the
// payment dialog and raises no event; a refused one raises QQ_RETURN_ERROR and opens nothing.
TEST_F(QQHallTest, OrderRepliesOpenThePaymentDialogOrRaiseErrors) {
    Record({"QQ_RETURN_ERROR"});
    auto& qq = Launch({"game.exe", "id=A", "key=B", "pfkey=C", "port=1"});
    qq.OnAppQuit();
    struct Case {
        const char* reply;
        int code;  // 0: the dialog opens
        const char* text;
    };
    // An ext of "False", false or null gives the same error. An ext object with empty url_params
    // and token gives the same code with the text for an expired login. A sand_box of "2" turns on
    // the sandbox flag, while "1" and null leave it off.
    const Case cases[] = {
        {R"({"errorCode":0,"data":{"ext":"False"}})", 1000001, "支付账号信息有误"},
        {R"({"errorCode":0,"data":{"ext":false}})", 1000001, "支付账号信息有误"},
        {R"({"errorCode":0,"data":{"ext":null}})", 1000001, "支付账号信息有误"},
        {R"({"errorCode":0,"data":{"ext":{"url_params":"","token":"","sand_box":null,"status":"s"}}})",
         1000001, "您的登录态已经失效，请重新登录游戏！"},
        {R"({"errorCode":3,"errorMsg":"m"})", 3, "m"},
        {R"({"errorCode":0,"data":{"ext":{"url_params":"/u?x=1","token":"t","sand_box":"2","appid":"9"}}})",
         0,
         R"({"goodstokenurl":"/u?x=1","action":"buy","appid":"9","openid":"A","openkey":"B","sandbox":true})"},
        {R"({"errorCode":0,"data":{"ext":{"url_params":"/u","token":"t","sand_box":"1","appid":"9"}}})", 0,
         R"({"goodstokenurl":"/u","action":"buy","appid":"9","openid":"A","openkey":"B","sandbox":false})"},
        {R"({"errorCode":0,"data":{"ext":{"url_params":"/u","token":"t","sand_box":null,"appid":"9"}}})", 0,
         R"({"goodstokenurl":"/u","action":"buy","appid":"9","openid":"A","openkey":"B","sandbox":false})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // Both records are emptied for each case, since the checks below expect exactly one event
        // or exactly one opened URL.
        events.clear();
        Engine::Application::Reset();
        qq.OnZFCallBack(c.reply);
        if (c.code == 0) {
            EXPECT_TRUE(Seen("QQ_RETURN_ERROR").empty());
            ASSERT_EQ(Engine::Application::openedUrls().size(), 1u);
            const std::string& opened = Engine::Application::openedUrls()[0];
            const std::string head =
                "qqgameprotocol:///openembedwebdialog Caption=支付 Width=800 Height=500 New=1 "
                "Url=https://pay.example/midaspay/?param=";
            ASSERT_EQ(opened.substr(0, head.size()), head);
            std::string tail = opened.substr(head.size());
            // The JSON must be fully escaped inside the dialog's URL: a raw quote, ampersand or
            // equals sign would split the parameter. Decoding it then has to give back the exact
            // text.
            EXPECT_EQ(tail.find_first_of("{}\":,/?=&"), std::string::npos) << tail;
            EXPECT_EQ(hall_test::Decode(tail), c.text);
        } else {
            ASSERT_EQ(Seen("QQ_RETURN_ERROR").size(), 1u);
            EXPECT_EQ(std::any_cast<std::int32_t>(Seen("QQ_RETURN_ERROR")[0][0]), c.code);
            EXPECT_EQ(std::any_cast<std::string>(Seen("QQ_RETURN_ERROR")[0][1]), c.text);
            EXPECT_TRUE(Engine::Application::openedUrls().empty());
        }
    }
    EXPECT_TRUE(Logged("extStr is false"));
    events.clear();
    // A data object without "ext" counts as malformed and stays silent, unlike an explicit null
    // ext, which raises 1000001.
    qq.OnZFCallBack(R"({"errorCode":0,"data":{}})");
    EXPECT_TRUE(events.empty()) << "a malformed reply raises nothing";
}

// The argument list is an action name followed by key and value pairs. The action picks the
// uploadRoleAction code, for example "2" for levelUp and "3" for createRole, and the pairs
// overwrite the defaults.
TEST_F(QQHallTest, RoleReportsFillDefaultsAndKnowSixActions) {
    auto levelUp = BuildRoleReport({std::string("levelUp")}, "T");
    ASSERT_TRUE(levelUp);
    // Compared as an ordered list, so the position of the fields matters as well as their
    // defaults. Numeric fields default to "0" and the two names to an empty string.
    Fields want = {{"token", "T"},    {"serverId", "0"},        {"serverName", ""},
                   {"roleId", "0"},   {"roleName", ""},         {"createRoleTime", "0"},
                   {"jhMNum", "0"},   {"roleChangeTime", "0"},  {"roleLevel", "0"},
                   {"vipLevel", "0"}, {"uploadRoleAction", "2"}};
    EXPECT_EQ(levelUp->entries(), want);
    // Input names differ from form names: serverID fills serverId and coinNum fills jhMNum. The
    // double 12.0 is written as "12" without a fraction, and the text "nil" becomes an empty
    // string.
    auto full = BuildRoleReport({std::string("createRole"), std::string("serverID"), std::string("5"),
                                 std::string("coinNum"), 12.0, std::string("roleName"), std::string("nil")},
                                "");
    ASSERT_TRUE(full);
    EXPECT_EQ(*full->Find("serverId"), "5");
    EXPECT_EQ(*full->Find("jhMNum"), "12");
    EXPECT_EQ(*full->Find("roleName"), "");
    EXPECT_EQ(*full->Find("uploadRoleAction"), "3");
    // An unknown action gives no report at all, whereas a key given twice under a known action
    // throws.
    EXPECT_FALSE(BuildRoleReport({std::string("dance")}, "T"));
    EXPECT_THROW(BuildRoleReport({std::string("logout"), std::string("a"), std::string("1"), std::string("a"),
                                  std::string("2")},
                                 "T"),
                 std::invalid_argument);
}

TEST_F(QQHallTest, StepOneMarksTheFirstEntryBeforeItsReportAndTheWordFilterAnswers) {
    auto& qq = Launch({"game.exe", "id=A", "key=B", "pfkey=C", "port=1"});
    qq.OnAppQuit();
    auto first = root / "config" / "qqFirst.txt";
    // Another report type must not count as the first entry, so the marker file has to be absent
    // until step 1 is sent.
    CSEventTool::Send("QQ_HALL_BI", {std::string("1001")});
    EXPECT_FALSE(std::filesystem::exists(first));
    HomeMgr::SendQQBI(1);
    // No frame is pumped between SendQQBI and this check, so the marker must be written during the
    // call, not when the report is answered.
    ASSERT_TRUE(std::filesystem::exists(first));
    std::ifstream in(first);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "1");
    EXPECT_EQ(Engine::PreferenceStore::GetInt("QQ_IS_FIRST_INTO_GAME"), 1);
    ASSERT_TRUE(PumpUntil([&] { return PostsOf("reportQqgame").size() == 2; }));
    // Two requests in flight: the server may take them in either order.
    std::multiset<std::string> types;
    for (const Fields& f : PostsOf("reportQqgame")) {
        types.insert(Field(f, "type"));
        EXPECT_EQ(Field(f, "openid"), "A");
    }
    EXPECT_EQ(types, (std::multiset<std::string>{"1", "1001"}));

    Record({"ON_CHECK_QQ_FILTER_WORD_RESULT", "QQ_RETURN_ERROR"});
    // The word-filter form has no "method" field, as the key list below confirms, so its reply is
    // registered under "<absent>".
    answers["<absent>"] = [](const Fields&) {
        return std::string(R"({"code":0,"data":{"customInfo":"7","status":1,"text":"***"}})");
    };
    CSEventTool::Send("CHECK_QQ_FILTER_WORD", {std::string("7"), std::string("bad word")});
    ASSERT_TRUE(PumpUntil([&] { return !Seen("ON_CHECK_QQ_FILTER_WORD_RESULT").empty(); }));
    {
        // Other posts of this test may still be landing: find the filter's own request, whatever its place.
        std::lock_guard lock(mutex);
        auto filter = std::find_if(posts.rbegin(), posts.rend(),
                                   [](const auto& p) { return p.first == "/open/filterWordqqgame"; });
        ASSERT_NE(filter, posts.rend());
        const Fields& f = filter->second;
        EXPECT_EQ(Keys(f),
                  (std::vector<std::string>{"gameId", "channelId", "subGameId", "openid", "textScene", "text",
                                            "platformId", "openkey", "customInfo", "sign"}));
        EXPECT_EQ(Field(f, "text"), "bad word");
    }
    auto got = Seen("ON_CHECK_QQ_FILTER_WORD_RESULT")[0];
    EXPECT_EQ(std::any_cast<std::string>(got[0]), "7");
    // The numeric status of the reply reaches the event as a string.
    EXPECT_EQ(std::any_cast<std::string>(got[1]), "1");
    EXPECT_EQ(std::any_cast<std::string>(got[2]), "***");
    // A nonzero code is turned into the general error event with that code, not into a filter
    // result.
    qq.OnFilterWordResult(R"({"code":4,"msg":"busy"})");
    ASSERT_EQ(Seen("QQ_RETURN_ERROR").size(), 1u);
    EXPECT_EQ(std::any_cast<std::int32_t>(Seen("QQ_RETURN_ERROR")[0][0]), 4);
}

// The hall socket's bounds as the controller meets them: each ends in one "Error:" line and one
// "QQ_QUIT_BACK", and the controller can connect again afterwards.
class QQHallPeerTest : public QQHallTest {
  protected:
    // The environment belongs to the whole process, so a limit left set would carry over into the
    // tests that run next.
    void TearDown() override {
        for (const char* n : {"ZENTHO_HALL_CONNECT_MS", "ZENTHO_HALL_IDLE_MS", "ZENTHO_HALL_CLOSE_MS"})
            unsetenv(n);
        QQHallTest::TearDown();
    }
    using RawPeer = Engine::LoopbackHallServer::RawPeer;
    // Turns a list into a script asked by index: chunk i while there is one, then nullopt for the
    // end. It keeps no position of its own, so one script can be run again from the start.
    static std::function<std::optional<std::string>(int)> Chunks(std::vector<std::string> chunks) {
        return [chunks = std::move(chunks)](int i) -> std::optional<std::string> {
            if (i < static_cast<int>(chunks.size())) return chunks[static_cast<std::size_t>(i)];
            return std::nullopt;
        };
    }
    // Returns each matching line from the match onward. This drops the varying prefix, so callers
    // can compare the start of the result. The lock is needed because lines can be logged from
    // other threads.
    std::vector<std::string> LinesWith(const std::string& text) {
        std::lock_guard lock(mutex);
        std::vector<std::string> out;
        for (const auto& l : logLines)
            if (auto at = l.find(text); at != std::string::npos) out.push_back(l.substr(at));
        return out;
    }
    // Opcode 0x1 is a text frame in the WebSocket protocol.
    static std::string Boss(int show) {
        return Engine::LoopbackHallServer::Frame(0x1,
                                                 R"({"cmd":"boss_key","show":)" + std::to_string(show) + "}");
    }
};

// For each bad peer the test expects one quit event, one error line and a closed socket, then
// reconnects the same controller to a well-behaved hall to show that the failure left nothing
// behind.
TEST_F(QQHallPeerTest, EveryHostileOrSilentHallEndsInOneErrorAndQuitBackThenConnectsAgain) {
    using Server = Engine::LoopbackHallServer;
    setenv("ZENTHO_HALL_CLOSE_MS", "60000", 1);  // a peer holding TCP open must not delay the report
    // Only the case that is about a time-out gets a short one: any other case would race it, and a busy
    // machine under a sanitizer can take longer than that to connect or to pass a 4 MiB frame.
    const char* kLong = "600000";
    const auto bounds = [](const char* connectMs, const char* idleMs) {
        setenv("ZENTHO_HALL_CONNECT_MS", connectMs, 1);
        setenv("ZENTHO_HALL_IDLE_MS", idleMs, 1);
    };
    const std::string fourMiB(4 * 1024 * 1024, '{');
    struct Case {
        const char* what;
        RawPeer peer;
        const char* error;
        const char* connectMs;
        const char* idleMs;
    };
    // The errors are compared as prefixes. The 2^40 case declares that length but carries one
    // byte, so it must be refused from the header, without waiting for the body. Bytes FF and FE
    // never occur in UTF-8, opcode 3 is reserved, and a server must not mask its frames.
    const Case cases[] = {
        {"4 MiB frames",
         {.next = Chunks({Server::Frame(0x1, fourMiB), Server::Frame(0x1, fourMiB)})},
         "Error: hall frame over 1048576 bytes",
         kLong,
         kLong},
        {"unanswered upgrade",
         {.answerUpgrade = false, .next = nullptr},
         "Error: hall connect timed out after 150 ms",
         "150",
         kLong},
        {"ping-deaf hall",
         {.answerPings = false, .next = nullptr},
         "Error: hall silent for 150 ms",
         kLong,
         "150"},
        {"2^40-byte frame",
         {.next = Chunks({Server::Frame(0x1, "x", true, false, std::uint64_t{1} << 40)})},
         "Error: hall frame over 1048576 bytes",
         kLong,
         kLong},
        {"invalid UTF-8",
         {.next = Chunks({Server::Frame(0x1, "\xFF\xFE")})},
         "Error: invalid UTF-8",
         kLong,
         kLong},
        {"reserved opcode",
         {.next = Chunks({Server::Frame(0x3, "")})},
         "Error: reserved opcode 3",
         kLong,
         kLong},
        {"masked frame",
         {.next = Chunks({Server::Frame(0x1, "{}", true, true)})},
         "Error: masked frame",
         kLong,
         kLong},
    };
    Engine::LoopbackHallServer hall;
    Record({"QQ_QUIT_BACK", "FORCE_MAX_WINDOW"});
    // Launch connects by itself, so the first case's script and limits must be ready before it.
    // This is why the loop reconnects only from the second case on.
    hall.ScriptRaw(cases[0].peer);
    bounds(cases[0].connectMs, cases[0].idleMs);
    auto& qq =
        Launch({"game.exe", "id=OPEN1", "key=KEY1", "pfkey=PF1", "port=" + std::to_string(hall.port())});
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        if (i > 0) {
            hall.ScriptRaw(c.peer);
            bounds(c.connectMs, c.idleMs);
            qq.ConnectToQQHall();
        }
        ASSERT_TRUE(PumpUntil([&] { return !Seen("QQ_QUIT_BACK").empty(); }));
        EXPECT_EQ(Seen("QQ_QUIT_BACK").size(), 1u);
        // Exactly one line can be demanded because the log is emptied at the end of each round.
        const auto lines = LinesWith("Error: ");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind(c.error, 0), 0u) << lines[0];
        ASSERT_TRUE(qq.socket);
        EXPECT_EQ(qq.socket->state(), Engine::HallWebSocket::State::Closed);
        // An honest hall afterwards: the controller connects again and hears it.
        hall.ScriptRaw({.answersClose = true, .next = Chunks({Boss(1)})});
        // Lifts the 150 ms limits of the time-out cases, which could otherwise cut off the
        // well-behaved hall too.
        bounds(kLong, kLong);
        qq.ConnectToQQHall();
        ASSERT_TRUE(PumpUntil([&] { return !Seen("FORCE_MAX_WINDOW").empty(); }));
        // The honest connection is still open here. Dropping it before the records are emptied
        // keeps it from adding events or log lines to the next case.
        qq.socket.reset();
        events.clear();
        std::lock_guard lock(mutex);
        logLines.clear();
    }
}

// The hall sends a 300 KiB text, 1000 binary bytes, a text with a line break and a NUL, and last a
// boss_key frame. The event of that last frame tells that the earlier ones have been handled.
TEST_F(QQHallPeerTest, AHallThatAnswersPingsStaysAndLongFramesAreLoggedShort) {
    using Server = Engine::LoopbackHallServer;
    setenv("ZENTHO_HALL_IDLE_MS", "2000", 1);
    const std::string longText(300 * 1024, 'a');
    const std::vector<std::uint8_t> bytes(1000, 0x07);
    Engine::LoopbackHallServer hall;
    hall.ScriptRaw({.answersClose = true,
                    .pingsFirst = 3,
                    .next = Chunks({Server::Frame(0x1, longText),
                                    Server::Frame(0x2, std::string(bytes.begin(), bytes.end())),
                                    Server::Frame(0x1, std::string("a\nb\0c", 5)), Boss(0)})});
    Record({"QQ_QUIT_BACK", "FORCE_MIN_WINDOW"});
    auto& qq =
        Launch({"game.exe", "id=OPEN1", "key=KEY1", "pfkey=PF1", "port=" + std::to_string(hall.port())});
    // Also stops on a quit event, so an unwanted disconnect shows up in the checks below instead
    // of using up the whole wait.
    ASSERT_TRUE(
        PumpUntil([&] { return !Seen("FORCE_MIN_WINDOW").empty() || !Seen("QQ_QUIT_BACK").empty(); }));
    EXPECT_EQ(Seen("FORCE_MIN_WINDOW").size(), 1u);
    EXPECT_TRUE(Seen("QQ_QUIT_BACK").empty());
    EXPECT_GE(hall.pingsSeen(), 3);
    EXPECT_EQ(qq.socket->state(), Engine::HallWebSocket::State::Open);
    const auto texts = LinesWith("Receive: ");
    ASSERT_EQ(texts.size(), 3u);
    // The line is cut to 256 characters but still states the full size: 300 * 1024 = 307200 bytes.
    EXPECT_LE(texts[0].size(), 256u);
    EXPECT_NE(texts[0].find("(307200 bytes)"), std::string::npos) << texts[0];
    // Small frames keep their line (the logger adds its running number).
    // A line break or a NUL from the hall is escaped: it cannot end the line or forge another.
    EXPECT_EQ(texts[1].rfind(R"(Receive: a\nb\x00c (5 bytes))", 0), 0u) << texts[1];
    EXPECT_EQ(texts[2].rfind(std::string("Receive: ") + R"({"cmd":"boss_key","show":0} Index)", 0), 0u)
        << texts[2];
    // Binary frames have their own prefix, which a search for "Receive: " does not match, so the
    // two kinds are counted apart. The bytes are shown in hex, 0x07 as "07", and cut like the
    // text.
    const auto byteLines = LinesWith("Receive Bytes (");
    ASSERT_EQ(byteLines.size(), 1u);
    EXPECT_LE(byteLines[0].size(), 256u);
    EXPECT_EQ(byteLines[0].rfind("Receive Bytes (1000): 070707", 0), 0u) << byteLines[0];
    qq.socket.reset();
}

TEST_F(QQHallPeerTest, AHallFrameOrCloseReasonCannotForgeALogLine) {
    // The NUL is appended as a one-character string, because a NUL inside the literal would end it
    // early.
    const std::string forged = std::string("hi\r\n2026-01-01 [ERROR]: forged") + std::string(1, '\0') + "z";
    Engine::LoopbackHallServer hall;
    hall.Script({forged}, 1000, "bye\r\n[ERROR]: forged too");
    Record({"QQ_QUIT_BACK"});
    Launch({"game.exe", "id=OPEN1", "key=KEY1", "pfkey=PF1", "port=" + std::to_string(hall.port())});
    ASSERT_TRUE(PumpUntil([&] { return !Seen("QQ_QUIT_BACK").empty(); }));
    const auto texts = LinesWith("Receive: ");
    const auto closed = LinesWith("Closed: ");
    ASSERT_EQ(texts.size(), 1u);
    ASSERT_EQ(closed.size(), 1u);
    // The close is an error-class line, ended by the line break of its (empty) stack.
    for (const auto& line : {texts[0], closed[0].substr(0, closed[0].find_last_not_of('\n') + 1)}) {
        SCOPED_TRACE(line);
        // The explicit length 3 puts the NUL into the searched set; without it the set would end
        // before the NUL.
        EXPECT_EQ(line.find_first_of(std::string("\r\n\0", 3)), std::string::npos);
    }
    EXPECT_NE(texts[0].find(R"(hi\r\n2026-01-01 [ERROR]: forged\x00z)"), std::string::npos);
    EXPECT_NE(closed[0].find(R"(Reason: bye\r\n[ERROR]: forged too)"), std::string::npos);
}

// A flood of hall messages logs a few lines a frame and one count for the rest, not a line a message.
TEST_F(QQHallPeerTest, AFloodOfHallMessagesLogsAFewLinesAFrameAndCountsTheRest) {
    const int n = 200;
    std::vector<std::string> frames(n, R"({"cmd":"other"})");
    Engine::LoopbackHallServer hall;
    hall.Script(frames, 1000, "bye");
    Record({"QQ_QUIT_BACK"});
    auto& qq =
        Launch({"game.exe", "id=OPEN1", "key=KEY1", "pfkey=PF1", "port=" + std::to_string(hall.port())});
    // Every message waits for the main thread before the first frame, so each frame takes its full budget.
    const std::size_t entries = n + 2;  // the open, the messages, the close
    while (qq.socket->queuedBytes() < entries * 256) std::this_thread::yield();
    ASSERT_TRUE(PumpUntil([&] { return !Seen("QQ_QUIT_BACK").empty(); }));
    const auto shown = LinesWith("Receive: ");
    std::size_t hidden = 0;
    {
        std::lock_guard lock(mutex);
        std::regex count(R"((\d+) more hall messages not shown)");
        for (const auto& l : logLines) {
            std::smatch m;
            // Adds up the counts from all the summary lines, as the flood is spread over several
            // frames.
            if (std::regex_search(l, m, count)) hidden += std::stoul(m[1].str());
        }
    }
    // Rounds up to the frames needed at 64 entries each: (202 + 63) / 64 = 4, so at most 20
    // message lines may appear.
    const std::size_t frames64 = (entries + 63) / 64;
    EXPECT_LE(shown.size(), 5 * frames64);
    // Shown and counted messages must add up to exactly 200. None may vanish from the log
    // unreported, and the open and close entries must not be counted as messages.
    EXPECT_EQ(shown.size() + hidden, static_cast<std::size_t>(n));
}

// In release log mode only error-class lines reach the file: the line that says why the game stops is one.
TEST_F(QQHallPeerTest, InReleaseLogModeTheHallEndThatQuitsTheGameIsInTheDayLog) {
    // Starts from a fresh logger before the mode is switched, so the day file read below belongs
    // to this run.
    zentho_logger_test::ResetLogger();
    LocalConfig::noDebug = true;
    Engine::LoopbackHallServer hall;
    hall.Script({}, 1000, "bye");
    Record({"QQ_QUIT_BACK"});
    Launch({"game.exe", "id=OPEN1", "key=KEY1", "pfkey=PF1", "port=" + std::to_string(hall.port())});
    ASSERT_TRUE(PumpUntil([&] { return !Seen("QQ_QUIT_BACK").empty(); }));
    const std::string file = zentho_logger_test::DayFile();
    // The flag is static, so it is put back before the check, once the file has been read.
    LocalConfig::noDebug = false;
    EXPECT_NE(file.find("Closed: StatusCode: 1000, Reason: bye"), std::string::npos) << file;
}

// The aggregation and word-filter replies are text replies: past the reply cap they fail with the bound.
TEST_F(QQHallTest, HallRepliesPastTheReplyCapFailNamingTheBound) {
    // maxReplyBytes returns a reference to a process-wide setting, so the old value is kept here
    // and written back at the end.
    const std::int64_t saved = Engine::HttpClientSettings::maxReplyBytes();
    Engine::HttpClientSettings::maxReplyBytes() = 4096;
    // Covers both ways past the 4096-byte cap: "/sdk" streams without end and declares no length,
    // so the limit must act while reading, whereas the other path announces 8192 bytes up front.
    testpeer::HostileHttpPeer peer([](const std::string& path) {
        testpeer::Reply r;
        if (path == "/sdk") {
            r.endless = true;
        } else {
            r.head += "Content-Length: 8192\r\n";
            r.filler = 8192;
        }
        return r;
    });
    QQHallWWWPostController::sdkURL = peer.Url("/sdk");
    QQHallWWWPostController::filterWordURL = peer.Url("/filter");
    Record({"QQHALL_WWWRESULT"});
    ParamMap m;
    m.Put("a", "1");
    QQHallWWWPostController::Send("agg", m);
    QQHallWWWPostController::SendFilterWord("words", m);
    ASSERT_TRUE(PumpUntil([&] { return Seen("QQHALL_WWWRESULT").size() == 2; }));
    // The two replies may finish in either order, so their keys are gathered in a set. Each result
    // holds the key, a success flag and, on failure, the error text naming the limit.
    std::set<std::string> keys;
    for (const auto& a : Seen("QQHALL_WWWRESULT")) {
        keys.insert(std::any_cast<std::string>(a.at(0)));
        EXPECT_FALSE(std::any_cast<bool>(a.at(1)));
        EXPECT_EQ(std::any_cast<std::string>(a.at(2)), Engine::OverCapError(4096));
    }
    EXPECT_EQ(keys, (std::set<std::string>{"agg", "words"}));
    Engine::HttpClientSettings::maxReplyBytes() = saved;
}

}  // namespace
