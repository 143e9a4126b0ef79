// The 360 game hall edition over the fake native library and a loopback form server; the window helpers
// over a scripted window list.

#include "platform/hall/Hall360HomeController.h"

#include <fstream>

#include "engine/core/SceneObject.h"
#include "engine/platform/DeviceInfo.h"
#include "platform/HomeMgr.h"
#include "platform/pc/WindowsHelper.h"
#include "tests/platform/HallTestSupport.h"

namespace {

using namespace Zentho::Sys;
using hall_test::Field;
using hall_test::Fields;
using hall_test::HallTest;

// The library, the window system and the controllers' settings are all set through statics, so
// SetUp assigns them afresh for each test and TearDown detaches the fakes.
class Hall360Test : public HallTest {
  protected:
    void SetUp() override {
        // The base part has to run first: it starts the server and fills base, from which the URL
        // below is built.
        HallTest::SetUp();
        lib = Engine::InstallFakeHall360Library();
        windows = Engine::InstallFakeWindowSystem();
        Hall360WWWPostController::sdkURL = base + "/";
        Hall360WWWPostController::apiKey = "k3y";
        Hall360HomeController::gKey = "abcdef";
        // Eight characters, because it serves as a DES key; the key and IV of the openssl command
        // in the pay test are these same bytes in hex.
        Hall360HomeController::orderKey = "ordK3y!8";
        Hall360HomeController::hallInited = false;
        Hall360HomeController::m_pNativeObject = nullptr;
        LocalConfig::is360PC = true;
    }
    void TearDown() override {
        Hall360WWWPostController::DisposeClass();
        Engine::Hall360Library::SetCurrent(nullptr);
        Engine::WindowSystem::SetCurrent(nullptr);
        Engine::DeviceInfo::Reset();
        HallTest::TearDown();
    }
    std::shared_ptr<Engine::FakeHall360Library> lib;
    std::shared_ptr<Engine::FakeWindowSystem> windows;
};

TEST_F(Hall360Test, TheHallStartsWithTheOwnWindowAndGivesItsParameters) {
    // Each entry is handle, parent and process id, with 4242 as this process. Handle 7 is foreign
    // and 8 has a parent, which leaves 9 for the library.
    windows->windows = {{7, 0, 1}, {8, 7, 4242}, {9, 0, 4242}};
    lib->initAnswer = true;
    // Two pieces are malformed: x has no equals sign and must not disturb its neighbours, and
    // is_adult=1=2 yields 1, the part between the two signs.
    lib->params = "uid=9&exts=abc&micro=1&x&is_adult=1=2";
    Hall360HomeController::Init360Hall();
    ASSERT_TRUE(Hall360HomeController::hallInited);
    EXPECT_EQ(lib->initKeys, std::vector<std::string>{"abcdef"});
    EXPECT_EQ(lib->initWindows, std::vector<Engine::WindowHandle>{9});
    Engine::DeviceInfo::Get().systemMemorySize = 16384;
    Hall360HomeController c;
    EXPECT_EQ(c.uid, "9");
    EXPECT_EQ(c.exts, "abc");
    EXPECT_EQ(c.micro, "1");
    EXPECT_EQ(c.isAdult, "1");
    const ParamMap& common = c.commonParamDict();
    EXPECT_EQ(*common.Find("memorySize"), "16384");
    EXPECT_EQ(*common.Find("imei"), "9");
    // printf 9 | openssl dgst -md5
    EXPECT_EQ(*common.Find("devId"), "45c48cce2e2d7fbdea1afc51c7c6ad26");
    EXPECT_EQ(common.entries().back(), (std::pair<std::string, std::string>{"sim", "false"}));

    // A hall that refuses to start leaves the parameters empty.
    lib->initAnswer = false;
    // The library still offers uid=9, so the empty uid below comes from the failed start and not
    // from an empty string. The refusal also has to clear the flag left by the first start.
    Hall360HomeController::Init360Hall();
    EXPECT_FALSE(Hall360HomeController::hallInited);
    Hall360HomeController none;
    EXPECT_EQ(none.uid, "");
}

TEST_F(Hall360Test, OrderRepliesOpenThePayWindowWithTheDecryptedKey) {
    Record({"QQ_RETURN_ERROR"});
    Hall360HomeController c;
    // Set by hand, because the hall is not started in this test and the constructor finds no uid.
    c.uid = "9";
    // printf pay-secret | openssl enc -des-cbc -K 6f72644b33792138 -iv 6f72644b33792138 (legacy provider)
    c.OnZFCallBack(R"({"errorCode":0,"data":{"ext":{"order_url":"amount = 6 & rid=R1&skey=S9&x",)"
                   R"("ext_sig":"939da32829209fb787b435b21b15b346"}}})");
    ASSERT_EQ(lib->pays.size(), 1u);
    // The blanks in "amount = 6 " are trimmed from name and value, giving 6. The order is uid,
    // skey, amount, rid, two texts this reply leaves empty, and the decrypted ext_sig.
    std::vector<std::optional<std::string>> want = {"9", "S9", "6", "R1", "", "", "pay-secret"};
    EXPECT_EQ(lib->pays[0].texts, want);
    EXPECT_EQ(c.sKey, "S9");
    EXPECT_FALSE(Logged("pay-secret"));

    c.OnZFCallBack(R"({"errorCode":0,"data":{"ext":{"order_url":"amount=1","ext_sig":"zz"}}})");
    ASSERT_EQ(lib->pays.size(), 2u);
    EXPECT_EQ(lib->pays[1].texts[1], "S9") << "the last skey stays";
    EXPECT_EQ(lib->pays[1].texts[6], std::nullopt) << "an undecryptable key reaches the window as null";

    // A non-zero errorCode raises the event and opens no window, so the count of pays stays at 2.
    // The cast needs the argument to be exactly an int32, or it throws.
    c.OnZFCallBack(R"({"errorCode":12,"errorMsg":"no"})");
    ASSERT_EQ(Seen("QQ_RETURN_ERROR").size(), 1u);
    EXPECT_EQ(std::any_cast<std::int32_t>(Seen("QQ_RETURN_ERROR")[0][0]), 12);
    EXPECT_EQ(lib->pays.size(), 2u);
}

TEST_F(Hall360Test, InitAndLoginGoThroughTheAggregationServer) {
    Record({"SDK_INIT_COMPLETE", "SEND_LOGIN_INFO"});
    answers["init"] = [](const Fields&) {
        return std::string(R"({"errorCode":0,"data":{"channelName":"360"}})");
    };
    answers["login"] = [](const Fields&) {
        return std::string(R"({"errorCode":0,"data":{"username":"n","userId":"u9","accessToken":"a",)"
                           R"("channelUid":"55","ext":null,"token":"T3"}})");
    };
    HomeMgr* h = HomeMgr::Instance();
    h->Init();
    // The reply crosses a real socket, so frames are stepped until the event arrives; login is
    // sent only after that.
    ASSERT_TRUE(PumpUntil([&] { return !Seen("SDK_INIT_COMPLETE").empty(); }));
    EXPECT_TRUE(std::any_cast<bool>(Seen("SDK_INIT_COMPLETE")[0][0]));
    EXPECT_EQ(LocalConfig::channelId, "262");
    CSEventTool::Send("LOGIN_SDK", {std::string("")});
    ASSERT_TRUE(PumpUntil([&] { return !Seen("SEND_LOGIN_INFO").empty(); }));
    auto info = Seen("SEND_LOGIN_INFO")[0];
    EXPECT_EQ(std::any_cast<std::string>(info[5]), "360-55");
    // Both values are empty because no hall was started here, yet the keys are still sent.
    EXPECT_EQ(Field(PostsOf("login")[0], "ext"), R"({"uid":"","exts":""})");

    // This hall takes no progress reports.
    std::size_t before = PostsOf("reportQqgame").size();
    CSEventTool::Send("QQ_HALL_BI", {std::string("1")});
    int frames = 0;
    // There is no event to wait for, so a fixed number of frames gives a report time to show up:
    // the condition turns true on its 21st call, after 20 steps.
    PumpUntil([&] { return ++frames > 20; });
    EXPECT_EQ(PostsOf("reportQqgame").size(), before);
    EXPECT_FALSE(std::filesystem::exists(root / "config" / "qqFirst.txt"));
}

TEST_F(Hall360Test, ProcessWindowIsTheTopLevelWindowOfThisProcess) {
    struct Case {
        std::vector<Engine::FakeWindowSystem::Window> list;
        std::optional<std::uint32_t> failure;
        Engine::WindowHandle expected;
    };
    // In the first case windows 2 and 3 both qualify and the earlier one wins; the others must
    // give 0.
    const Case cases[] = {
        {{{1, 0, 7}, {2, 0, 4242}, {3, 0, 4242}}, std::nullopt, 2},
        {{{1, 0, 7}, {2, 1, 4242}}, std::nullopt, 0},  // only a child window
        {{}, std::nullopt, 0},
        {{{1, 0, 7}}, 5u, 0},  // the walk failed
    };
    for (const auto& c : cases) {
        windows->windows = c.list;
        windows->enumFailure = c.failure;
        // A stale error code is present in every case, and the successful walk must still return
        // its window.
        windows->lastError = 99;
        EXPECT_EQ(WindowsHelper::GetProcessWnd(), c.expected);
    }
}

TEST_F(Hall360Test, AutoMaxScreenMaximisesUntilTheFirstEntryAndFollowsTheBossKey) {
    windows->windows = {{5, 0, 4242}};
    windows->foreground = 5;
    auto* screen = Engine::SceneObject::Create("PcRoot")->AddComponent<AutoMaxScreen>();
    player->Step(0.016);
    EXPECT_EQ(screen->selfWindow, 5u);
    using Shown = std::vector<std::pair<Engine::WindowHandle, int>>;
    // The pairs are window and show command: 3 maximises and 2 minimises, as in Win32.
    EXPECT_EQ(windows->shown, (Shown{{5, 3}}));
    CSEventTool::Send("FORCE_MIN_WINDOW");
    CSEventTool::Send("CHECK_MAX_WINDOW");
    CSEventTool::Send("FORCE_MAX_WINDOW");
    EXPECT_EQ(windows->shown, (Shown{{5, 3}, {5, 2}, {5, 3}, {5, 3}}));

    std::filesystem::create_directories(root / "config");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // event looks for it.
    std::ofstream(root / "config" / "qqFirst.txt") << "1";
    windows->shown.clear();
    CSEventTool::Send("CHECK_MAX_WINDOW");
    EXPECT_TRUE(windows->shown.empty());

    // Another program in front: the game's own window is taken instead.
    windows->windows = {{5, 0, 4242}, {6, 0, 1}};
    // Window 6 belongs to process 1, so the foreground window cannot be used and the search falls
    // back to 5.
    windows->foreground = 6;
    auto* second = Engine::SceneObject::Create("PcRoot2")->AddComponent<AutoMaxScreen>();
    player->Step(0.016);
    EXPECT_EQ(second->selfWindow, 5u);
    EXPECT_TRUE(windows->shown.empty()) << "the first entry is recorded: no maximise at start";
}

}  // namespace
