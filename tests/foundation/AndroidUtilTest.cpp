/*
 * Checks the static calls that pass work on to an Android host activity, and some helpers used
 * beside them: channel values, reminder parsing and QR textures. The fixture installs a fake host
 * that gives prepared answers and records the calls it receives, and for many operations the
 * platform setting decides whether the host is asked at all. The platform, the current host and
 * the log hook are shared by the whole process, so the fixture sets them up and clears them around
 * its tests.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/host/HostActivity.h"
#include "engine/platform/Application.h"
#include "engine/platform/DeviceInfo.h"
#include "foundation/AndroidUtil.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"
#include "foundation/ScanMgr.h"
#include "tests/ClimbingNames.h"

namespace {

using Engine::HostValue;
using Zentho::util::AndroidUtil;

class AndroidUtilTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Engine::Application::Reset();
        host_ = Engine::InstallFakeHost();
        // AndroidUtil keeps some values between calls, so it has to start afresh for each test.
        AndroidUtil::ResetForTests();
        Zentho::util::LoggerHelper::OnLog = [this](const std::string& line, Zentho::util::LogLevel) {
            lines_.push_back(line);
        };
    }
    void TearDown() override {
        // The hook captures this fixture, so it must go before the fixture does; a later log line
        // would otherwise write to a destroyed vector.
        Zentho::util::LoggerHelper::OnLog = nullptr;
        Engine::Application::Reset();
        Engine::HostActivity::SetCurrent(nullptr);
    }
    // Tests that don't call this run on the platform left by Application::Reset, where the desktop
    // answers apply.
    void OnAndroid() { Engine::Application::SetPlatform(Engine::RuntimePlatform::Android); }
    // Matches any part of a line, so a test needn't know what else the logger puts around the
    // text.
    bool Logged(const std::string& text) const {
        for (const auto& l : lines_)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    std::shared_ptr<Engine::FakeHostActivity> host_;
    std::vector<std::string> lines_;
};

TEST_F(AndroidUtilTest, EachCallReachesTheHostThatIsCurrentThen) {
    OnAndroid();
    host_->SetAnswer("getPackageName", std::string("com.first"));
    EXPECT_EQ(AndroidUtil::getPackageName(), "com.first");
    // The first host is replaced and freed; a later call must not go through it.
    auto second = Engine::InstallFakeHost();
    host_.reset();
    second->SetAnswer("getPackageName", std::string("com.second"));
    EXPECT_EQ(AndroidUtil::getPackageName(), "com.second");
    Engine::HostActivity::SetCurrent(nullptr);
    second.reset();
    EXPECT_ANY_THROW(AndroidUtil::getPackageName())
        << "a dropped host gives way to a fresh fake, which lacks it";
}

TEST_F(AndroidUtilTest, DesktopGivesTheEditorAnswersWithoutTheHost) {
    EXPECT_EQ(AndroidUtil::isWifiNet(), 1);
    EXPECT_EQ(AndroidUtil::wifiLevel(), 1);
    EXPECT_EQ(AndroidUtil::netWorkType(), 2);
    EXPECT_EQ(AndroidUtil::GetScreenBrightness(), 1);
    EXPECT_EQ(AndroidUtil::GetDCIMPath(), "null");
    EXPECT_EQ(AndroidUtil::getPackageName(), "");
    EXPECT_EQ(AndroidUtil::batteryLevel(), 0);
    EXPECT_EQ(AndroidUtil::GetUSS(), 0);
    AndroidUtil::SetScreenBrightness(40);
    AndroidUtil::CopyLabelText("x");
    // On the desktop the two setters above do nothing visible either: no host call is recorded,
    // and the "idletest" line that SetScreenBrightness logs on Android is absent.
    EXPECT_TRUE(host_->calls().empty());
    EXPECT_FALSE(Logged("idletest"));
}

TEST_F(AndroidUtilTest, SomeOperationsCallTheHostEverywhere) {
    AndroidUtil::ExitGame();
    AndroidUtil::Restart();
    AndroidUtil::ScanQrCode();
    AndroidUtil::HideSplashScreen();
    AndroidUtil::GetCpuInfo();
    AndroidUtil::getFileDir();
    // These are the names the host receives, which can differ from the C++ ones: HideSplashScreen
    // arrives as "hideSplash".
    for (const char* m : {"ExitGame", "Restart", "ScanQrCode", "hideSplash", "GetCpuInfo", "getFileDir"})
        EXPECT_EQ(host_->CallCount(m), 1) << m;
}

TEST_F(AndroidUtilTest, AndroidPassesTheHostAnswersOn) {
    OnAndroid();
    // Answers such as 0 for "wifiBo" and 4 for "getNetworkClass" differ from the desktop's 1 and
    // 2, so a match shows that the host was asked. The time is given as a 64-bit value because
    // 1700000000123 does not fit in 32 bits.
    struct Case {
        const char* method;
        HostValue answer;
        std::function<std::string()> read;
        std::string expected;
    } cases[] = {
        {"batterylevel", std::int32_t{77}, [] { return std::to_string(AndroidUtil::batteryLevel()); }, "77"},
        {"wifiBo", std::int32_t{0}, [] { return std::to_string(AndroidUtil::isWifiNet()); }, "0"},
        {"getNetworkClass", std::int32_t{4}, [] { return std::to_string(AndroidUtil::netWorkType()); }, "4"},
        {"GetUss", std::int32_t{2048}, [] { return std::to_string(AndroidUtil::GetUSS()); }, "2048"},
        {"getPackageName", std::string("com.x"), [] { return AndroidUtil::getPackageName(); }, "com.x"},
        {"getUnixTimeByCalendar", std::int64_t{1700000000123},
         [] { return std::to_string(AndroidUtil::getUnixTimeByCalendar()); }, "1700000000123"},
    };
    for (auto& c : cases) {
        host_->SetAnswer(c.method, c.answer);
        EXPECT_EQ(c.read(), c.expected) << c.method;
    }
    host_->SetAnswer("SetScreenBrightness", HostValue{});
    AndroidUtil::SetScreenBrightness(40);
    EXPECT_TRUE(Logged("idletest 40"));
    auto calls = host_->calls();
    // The brightness must cross as a 32-bit integer; std::get throws if the argument holds another
    // type.
    EXPECT_EQ(std::get<std::int32_t>(calls.back().args.at(0)), 40);
    // Host failures are not caught.
    host_->RemoveAnswer("batterylevel");
    // The exception reaches the caller instead of turning into the desktop's 0.
    EXPECT_THROW(AndroidUtil::batteryLevel(), Engine::HostException);
}

TEST_F(AndroidUtilTest, MetaDataIsReadAndCachedByItsRules) {
    host_->SetMetaData("game_php_channel_id", "oops");
    // A value that is not a number throws and is not cached, so the next call reads the metadata
    // again and finds 17.
    EXPECT_THROW(AndroidUtil::GetChannelID(), std::invalid_argument);
    host_->SetMetaData("game_php_channel_id", "17");
    EXPECT_EQ(AndroidUtil::GetChannelID(), 17);
    host_->SetMetaData("game_php_channel_id", "18");
    EXPECT_EQ(AndroidUtil::GetChannelID(), 17);
    // Two reads reached the host, the failed one and the one that gave 17; the third call was
    // answered from the cache and so missed the 18.
    EXPECT_EQ(host_->CallCount("GetMetaDataValue"), 2);

    host_->ClearCalls();
    EXPECT_EQ(AndroidUtil::GetQQAid(), "");
    EXPECT_EQ(AndroidUtil::GetQQAid(), "");
    host_->SetMetaData("game_qq_aid", "aid9");
    EXPECT_EQ(AndroidUtil::GetQQAid(), "aid9");
    host_->SetMetaData("game_qq_aid", "aid10");
    EXPECT_EQ(AndroidUtil::GetQQAid(), "aid9");
    // An empty value is not cached, so both empty reads and the one that found "aid9" reached the
    // host, while the fourth was answered from the cache.
    EXPECT_EQ(host_->CallCount("GetMetaDataValue"), 3);

    // With no metadata the answer is 1, and that default is not kept, so the "0" set afterwards is
    // seen.
    EXPECT_EQ(AndroidUtil::GetIsMainGame(), 1);
    host_->SetMetaData("get_is_main_game", "0");
    EXPECT_EQ(AndroidUtil::GetIsMainGame(), 0);
}

TEST_F(AndroidUtilTest, AssetReadersLogAndGiveNoneForMissingFiles) {
    // The process id keeps test runs that share the temporary folder apart.
    auto dir = std::filesystem::temp_directory_path() / ("zentho-assets-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "a");
    // The temporary stream closes at the end of the statement, so the text is on disk before it is
    // read.
    std::ofstream(dir / "a" / "b.txt") << "bee";
    Engine::Application::SetStreamingAssetsPath(dir.string());
    auto got = AndroidUtil::GetStreamAssetByte("a/b.txt");
    ASSERT_TRUE(got);
    EXPECT_EQ(std::string(got->begin(), got->end()), "bee");
    EXPECT_FALSE(AndroidUtil::GetStreamAssetByte("a/missing.txt"));
    EXPECT_TRUE(AndroidUtil::ReadAssetFile("a/b.txt"));
    EXPECT_FALSE(AndroidUtil::ReadAssetFile("nope.bin"));
    EXPECT_TRUE(Logged("ReadAssetFile nope.bin,error:"));
    EXPECT_FALSE(AndroidUtil::ReadAssetFile("../outside"));
    // This file really exists one level above folder "a", so a name that climbs to it would find
    // something to open.
    std::ofstream(dir / "secret.txt") << "secret";
    for (const auto& bad : zentho_test::ClimbingNames())
        EXPECT_FALSE(AndroidUtil::ReadAssetFile("a/" + bad)) << bad;  // from one folder down
    std::filesystem::remove_all(dir);
}

TEST_F(AndroidUtilTest, DeviceIdComesFromTheEngineOnly) {
    Engine::DeviceInfo::Get().deviceUniqueIdentifier = "dev-1";
    EXPECT_EQ(AndroidUtil::imeiStr(), "dev-1");
    // The device record is shared, so "dev-1" would otherwise stay for later tests.
    Engine::DeviceInfo::Reset();
    EXPECT_TRUE(host_->calls().empty());
}

TEST(ChannelConstant, AppPtidPrefersTheTestValue) {
    Zentho::util::ChannelConstant::SetAppPtid(5);
    Zentho::Sys::LocalConfig::testPTID = 9;
    EXPECT_EQ(Zentho::util::ChannelConstant::appPtid(), 9);
    // Zero counts as no test value, so the value given to SetAppPtid shows through again.
    Zentho::Sys::LocalConfig::testPTID = 0;
    EXPECT_EQ(Zentho::util::ChannelConstant::appPtid(), 5);
    EXPECT_EQ(Zentho::util::ChannelConstant::pf, "default");
    EXPECT_EQ(Zentho::util::ChannelConstant::biPf(), "");
}

// Collects what the observer reports; at namespace scope it can be reached by a lambda without
// captures.
std::vector<std::pair<std::string, int>> gReminders;
TEST(ReminderList, SplitsItemsAndDropsExtraParts) {
    auto& n = Zentho::util::iOSNotificationMessage::Instance();
    gReminders.clear();
    n.observer = [](const std::string& m, int h) { gReminders.emplace_back(m, h); };
    n.resetiOSNotificationMessages("8:Good morning;20:Evening");
    // Items are split at ';' and their parts at ':', so the third part, "World", is dropped.
    n.resetiOSNotificationMessages("8:Hello:World");
    EXPECT_EQ(gReminders,
              (std::vector<std::pair<std::string, int>>{{"Good morning", 8}, {"Evening", 20}, {"Hello", 8}}));
    // An empty text or an hour that is not a number is an invalid argument, while a number that is
    // no hour of the day, such as 25, is out of range.
    EXPECT_THROW(n.resetiOSNotificationMessages(""), std::invalid_argument);
    EXPECT_THROW(n.resetiOSNotificationMessages("x:Hi"), std::invalid_argument);
    EXPECT_THROW(n.resetiOSNotificationMessages("25:Late"), std::out_of_range);
    // The text is stored even though parsing it threw.
    EXPECT_EQ(n.o_messages(), "25:Late");
    // The instance outlives the test, so its observer is removed here.
    n.observer = nullptr;
    gReminders.clear();
}

TEST(ScanMgr, MakesATextureOfTheAskedSizeWithDarkModules) {
    auto tex = Zentho::util::ScanMgr::CreateQR("abc", 256, 256);
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), 256);
    EXPECT_EQ(tex->height(), 256);
    EXPECT_EQ(tex->applyCount(), 1);
    int dark = 0;
    // Each comparison adds 1 for a pixel without red, and the count must fall strictly between
    // none and all of them.
    for (const auto& p : tex->pixels()) dark += p.r == 0;
    EXPECT_GT(dark, 0);
    EXPECT_LT(dark, 256 * 256);
    EXPECT_EQ(tex->GetPixel32(0, 0).r, 255);  // quiet zone
    // Even the largest QR code holds fewer than 3000 bytes, so 8000 letters cannot be encoded.
    EXPECT_THROW(Zentho::util::ScanMgr::CreateQR(std::string(8000, 'x'), 64, 64), std::runtime_error);
}

}  // namespace
