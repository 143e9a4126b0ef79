// The facade's controller choice, its start-up report and its host-reply routing; the iOS controller.

#include <gtest/gtest.h>

#include <algorithm>
#include <typeinfo>

#include "engine/core/SceneObject.h"
#include "engine/host/HostActivity.h"
#include "engine/host/IosHost.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/platform/Application.h"
#include "engine/platform/PreferenceStore.h"
#include "foundation/AndroidUtil.h"
#include "foundation/CommonUtil.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"
#include "platform/AnZhuoHomeController.h"
#include "platform/HomeMgr.h"
#include "platform/PingGuoHomeController.h"
#include "platform/hall/Hall360HomeController.h"
#include "platform/hall/QQHallHomeController.h"
#include "runtime/CSEventTool.h"

namespace {

using namespace Zentho::Sys;

// Gives each test reset configuration, fake Android and iOS hosts and a player on a fake clock.
// TearDown disposes of the event listeners, because the tests register lambdas that hold
// references to their own local variables.
class FacadeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        LocalConfig::ResetForTests();
        Engine::Application::Reset();
        Engine::PreferenceStore::Reset();
        host = Engine::InstallFakeHost();
        Zentho::util::AndroidUtil::ResetForTests();
        ios = Engine::InstallFakeIosHost();
    }
    void TearDown() override {
        CSEventTool::Dispose();
        LocalConfig::ResetForTests();
        Engine::Application::Reset();
        Engine::HostActivity::SetCurrent(nullptr);
        Engine::IosHost::SetCurrent(nullptr);
    }
    // Members are built in declaration order, so the clock has to stand before the player that is
    // constructed from it.
    Engine::FakeClock clock;
    Engine::Player player{clock};
    std::shared_ptr<Engine::FakeHostActivity> host;
    std::shared_ptr<Engine::FakeIosHost> ios;
};

TEST_F(FacadeTest, ChoosesOneControllerPerRun) {
    struct Case {
        const char* sdkPlatform;
        bool qq, h360;
        Engine::RuntimePlatform platform;
        // type_info objects cannot be copied, so the case holds a reference; the objects named by
        // typeid live as long as the program.
        const std::type_info& type;
    };
    const Case cases[] = {
        {"tavok", false, false, Engine::RuntimePlatform::Android, typeid(TVHomeController)},
        {"qz", false, false, Engine::RuntimePlatform::Android, typeid(QZHomeController)},
        {"", false, false, Engine::RuntimePlatform::Android, typeid(BaseHomeController)},
        {"other", false, false, Engine::RuntimePlatform::LinuxPlayer, typeid(BaseHomeController)},
        {"tavok", false, false, Engine::RuntimePlatform::IPhonePlayer, typeid(PingGuoHomeController)},
        // The hall flags come before the platform and the manifest; the QQ edition wins when both are set.
        {"tavok", true, false, Engine::RuntimePlatform::IPhonePlayer, typeid(QQHallHomeController)},
        {"tavok", false, true, Engine::RuntimePlatform::IPhonePlayer, typeid(Hall360HomeController)},
        {"", true, true, Engine::RuntimePlatform::LinuxPlayer, typeid(QQHallHomeController)},
    };
    std::vector<std::string> warnings;
    Zentho::util::LoggerHelper::OnLog = [&](const std::string& line, Zentho::util::LogLevel level) {
        if (level == Zentho::util::LogLevel::WARNING) warnings.push_back(line);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sdkPlatform) + (c.qq ? " qq" : "") + (c.h360 ? " 360" : ""));
        warnings.clear();
        // The manifest value, the hall flags and the platform all have to be set before Init,
        // which makes the choice from them.
        host->SetMetaData("sdk_platform", c.sdkPlatform);
        LocalConfig::isQQPC = c.qq;
        LocalConfig::is360PC = c.h360;
        Engine::Application::SetPlatform(c.platform);
        // The same facade is initialised once per case without being torn down in between, which
        // is what gives the listener count at the end of the loop its meaning.
        HomeMgr* h = HomeMgr::Instance();
        h->Init();
        ASSERT_NE(h->controller, nullptr);
        // Through a reference to the polymorphic base, typeid reports the class of the object
        // actually made, so a derived controller does not pass for BaseHomeController.
        const BaseHomeController& made = *h->controller;
        EXPECT_EQ(typeid(made), c.type);
        const bool warned = std::any_of(warnings.begin(), warnings.end(), [](const std::string& w) {
            return w.find("both isQQPC and is360PC are set") != std::string::npos;
        });
        // The warning belongs to the case with both flags set; a single flag overrides the
        // manifest silently.
        EXPECT_EQ(warned, c.qq && c.h360);
        // The manifest value is recorded even when it did not decide: with isQQPC set and "tavok"
        // in the manifest, the QQ hall controller is made and sdkPlatform is still "tavok".
        EXPECT_EQ(LocalConfig::sdkPlatform, c.sdkPlatform);
        // Listeners were replaced, not added.
        EXPECT_EQ(CSEventTool::ListenerCount("LOGIN_SDK"), 1u);
    }
}

TEST_F(FacadeTest, WithoutTheSdkInitDoesNothingAndPermissionsAreGranted) {
    LocalConfig::useSDK = false;
    HomeMgr* h = HomeMgr::Instance();
    // With useSDK off, Init returns without a controller and without even reading the manifest.
    h->Init();
    EXPECT_EQ(h->controller, nullptr);
    EXPECT_EQ(host->CallCount("GetMetaDataValue"), 0);
    EXPECT_TRUE(Zentho::util::CommonUtil::GetPermission("android.permission.CAMERA"));
    EXPECT_EQ(host->CallCount("GetPermission"), 0);

    // With a controller, CommonUtil reaches the host through the facade.
    LocalConfig::useSDK = true;
    h->Init();
    // The answer is false on purpose: the path without a controller yields true, so a false result
    // can only have come from the host.
    host->SetAnswer("GetPermission", Engine::HostValue{false});
    EXPECT_FALSE(Zentho::util::CommonUtil::GetPermission("android.permission.CAMERA"));
    ASSERT_EQ(host->CallCount("GetPermission"), 1);
    EXPECT_EQ(host->calls().back().args, Engine::HostArgs{std::string("android.permission.CAMERA")});
}

TEST_F(FacadeTest, SendQQBIOnlyInTheQQHallWithTheSdk) {
    std::vector<std::string> got;
    // The any_cast requires text, so a value forwarded as a number would throw here instead of
    // being recorded.
    CSEventTool::Add("QQ_HALL_BI", CSEventTool::EventBack([&](const ObjectArray& a) {
                         got.push_back(std::any_cast<std::string>(a.at(0)));
                     }));
    struct Case {
        bool useSDK, qq;
        double val;
        const char* expected;
    };
    // The value comes in as a double and goes out as whole-number text, 1001.0 as "1001". The last
    // two rows switch off one condition each, showing that both the SDK and the QQ flag are
    // needed.
    const Case cases[] = {{true, true, 3001, "3001"},
                          {true, true, 1001.0, "1001"},
                          {true, true, 1, "1"},
                          {false, true, 3001, nullptr},
                          {true, false, 3001, nullptr}};
    for (const auto& c : cases) {
        got.clear();
        LocalConfig::useSDK = c.useSDK;
        LocalConfig::isQQPC = c.qq;
        HomeMgr::SendQQBI(c.val);
        // A null expectation means that no event is raised. It needs its own branch, because a
        // std::string must not be built from a null pointer.
        if (c.expected)
            EXPECT_EQ(got, std::vector<std::string>{c.expected});
        else
            EXPECT_TRUE(got.empty());
    }
}

TEST_F(FacadeTest, AMalformedInitReplyIsAnInitFailure) {
    host->SetMetaData("sdk_platform", "tavok");
    std::vector<bool> done;
    CSEventTool::Add("SDK_INIT_COMPLETE", CSEventTool::EventBack([&](const ObjectArray& a) {
                         done.push_back(std::any_cast<bool>(a.at(0)));
                     }));
    std::vector<std::string> errors;
    Zentho::util::LoggerHelper::OnLog = [&](const std::string& line, Zentho::util::LogLevel level) {
        if (level == Zentho::util::LogLevel::ERROR) errors.push_back(line);
    };
    HomeMgr* h = HomeMgr::Instance();
    h->Init();
    struct Case {
        const char* reply;
        const char* field;  // named by the error line; null when the reply is well formed but not a success
    };
    // A success needs the number 2 in resultCode and, in data, a string that is itself JSON with
    // the texts channel and biChannel. So an object in data and the text "2" in resultCode both
    // fail. When both names are missing, as in "{}", the one error line names biChannel.
    const Case cases[] = {
        {"not json", nullptr},
        {R"({"resultCode":2,"data":"{}"})", "biChannel"},
        {R"({"resultCode":2,"data":{}})", "data"},
        {R"({"resultCode":"2","data":"{\"channel\":\"c\",\"biChannel\":\"b\"}"})", "resultCode"},
        {R"({"resultCode":2,"data":"{\"channel\":\"c\"}"})", "biChannel"},
        {R"({"resultCode":2,"data":"{\"channel\":\"c\",\"biChannel\":7}"})", "biChannel"},
        {R"({"resultCode":2,"data":"{\"biChannel\":\"b\"}"})", "channel"},
        {R"({"resultCode":1})", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        done.clear();
        errors.clear();
        // Both values start opposite to what a careless failure would leave: the reply has to
        // switch SDKInit off and leave the channel name alone. With a good channel "c" but
        // biChannel 7, the name is still "kept", so a half-valid reply stores no channel.
        LocalConfig::SDKInit = true;
        LocalConfig::channelName = "kept";
        // The reply is wrapped as a std::string, since an any made from the bare literal would
        // hold a const char pointer, a different type to the receiver.
        h->sceneObject()->SendMessage("InitCallBack", std::any(std::string(c.reply)));
        EXPECT_EQ(done, std::vector<bool>{false});
        EXPECT_FALSE(LocalConfig::SDKInit);
        EXPECT_EQ(LocalConfig::channelName, "kept");
        if (c.field) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find(c.field), std::string::npos) << errors[0];
        }
    }
    // The same facade then accepts a good reply, so the failures before it leave no lasting
    // refusal.
    done.clear();
    h->sceneObject()->SendMessage(
        "InitCallBack",
        std::any(std::string(R"({"resultCode":2,"data":"{\"channel\":\"c\",\"biChannel\":\"b\"}"})")));
    EXPECT_EQ(done, std::vector<bool>{true});
    EXPECT_EQ(LocalConfig::channelName, "c");
    // The hook refers to the local errors list, so it is removed before that list goes out of
    // scope.
    Zentho::util::LoggerHelper::OnLog = nullptr;
}

TEST_F(FacadeTest, IosControllerInitsAtOnceFormsOrdersAndQuitsOnEveryExit) {
    Engine::Application::SetPlatform(Engine::RuntimePlatform::IPhonePlayer);
    std::vector<bool> done;
    // The listener has to be registered before Init, because this controller raises the event
    // during that call, with no host reply and no frame in between.
    CSEventTool::Add("SDK_INIT_COMPLETE", CSEventTool::EventBack([&](const ObjectArray& a) {
                         done.push_back(std::any_cast<bool>(a.at(0)));
                     }));
    HomeMgr* h = HomeMgr::Instance();
    h->Init();
    EXPECT_EQ(done, std::vector<bool>{true});

    // The order is read by position: 0 is the fee, 1 the name, 2 the order id, 6 the product id, 7
    // the description, 8 the custom info, 9 the number and 10 reta. Positions 3 to 5 do not appear
    // in the message. Fractions are cut toward zero: 6.99 becomes 6, 2.5 becomes 2 and -1.9
    // becomes -1.
    ObjectArray order{6.99,
                      std::string("gems"),
                      std::string("o1"),
                      std::string("r3"),
                      std::string("r4"),
                      std::string("r5"),
                      std::string("pid"),
                      std::string("des"),
                      std::string("ci"),
                      2.5,
                      -1.9};
    CSEventTool::Send("PAY_SDK", order);
    ASSERT_EQ(ios->sent.size(), 1u);
    EXPECT_EQ(ios->sent[0].kind, "pay");
    // The text is compared as a whole, so the order of the keys and the absence of quotes around
    // the numbers are fixed as well.
    EXPECT_EQ(ios->sent[0].json, R"({"productId":"pid","productName":"gems","totalFee":6,"orderId":"o1",)"
                                 R"("productDes":"des","customInfo":"ci","number":2,"reta":-1})");
    order[0] = std::numeric_limits<double>::quiet_NaN();
    CSEventTool::Send("PAY_SDK", order);
    // The first amount is made valid again so that the second refusal can only come from position
    // 10, where 4e9 exceeds the int32 maximum of 2147483647.
    order[0] = 1.0;
    order[10] = 4e9;
    CSEventTool::Send("PAY_SDK", order);
    EXPECT_EQ(ios->sent.size(), 1u) << "an amount outside int32 refuses the order";

    // Codes 8 and 9 both have to end the game. Clearing the calls first makes the count of 1
    // belong to this reply alone.
    for (const char* r : {R"({"resultCode":8})", R"({"resultCode":9})"}) {
        host->ClearCalls();
        h->sceneObject()->SendMessage("ExitCallBack", std::any(std::string(r)));
        EXPECT_EQ(host->CallCount("ExitGame"), 1) << r;
    }
}

}  // namespace
