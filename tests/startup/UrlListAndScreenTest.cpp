// The URL-list reply, the start-up event manager's listeners and the version-check screen's transitions.

#include "StartupTestSupport.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "startup/CSEventMgr.h"
#include "startup/CSPHPCtrl.h"
#include "startup/ResUpdateMgr.h"
#include "startup/ResUpdateUI.h"

namespace startup_test {
namespace {

using Zentho::Sys::CSEventMgr;
using Zentho::Sys::CSPHPCtrl;
using Zentho::Sys::LocalConfig;
using Zentho::Sys::ResUpdateUI;
using Status = ResUpdateUI::Status;

// Both managers are process-wide and their listeners outlive a test, so they are disposed before
// the base fixture tears down. A test may dispose one itself first: the second DisposeClass call
// here must stay harmless.
class UrlListTest : public StartupTest {
  protected:
    void TearDown() override {
        CSPHPCtrl::DisposeClass();
        CSEventMgr::DisposeClass();
        StartupTest::TearDown();
    }
};

// Feeds replies straight to the callback, without the event road, and checks the one answer event
// together with what was written to LocalConfig.
TEST_F(UrlListTest, ReplyTable) {
    // A fragment without its outer braces, so a row can append its own keys. "cdnnum" is text here
    // and has to come out as the number 3.
    const std::string good =
        R"("apiUrl":"a","commurl":"c","other_url":"o","cdnUrl":"http://cdn/","cdnnum":"3")";
    struct Case {
        std::string error, content;
        bool ok;
        int auditing;
        bool force;
    };
    // A row passes when the error is empty and the body parses to an object whose data holds the
    // needed keys. The "HTTP 500" row has a good body and still fails, and "x3" fails although no
    // key is missing. "forceUpdate" splits three ways: "1" forces the update, while "2" and "true"
    // leave force off and set the auditing code to 1.
    const Case cases[] = {
        {"", R"({"errcode":0,"data":{)" + good + R"(,"forceUpdate":"1","zcdnnum":0}})", true, 0, true},
        {"", R"({"errcode":"0","stat":"1","data":{)" + good + R"(,"forceUpdate":"1"}})", false, 0, false},
        {"", R"({"data":{)" + good + R"(,"forceUpdate":"2"}})", true, 1, false},
        {"", R"({"data":{)" + good + R"(,"forceUpdate":"true"}})", true, 1, false},
        {"HTTP 500", R"({"data":{)" + good + R"(,"forceUpdate":"1"}})", false, 0, false},
        {"", "not json", false, 0, false},
        {"", "[1,2]", false, 0, false},
        {"", R"({"data":{"apiUrl":"a","forceUpdate":"1"}})", false, 0, false},
        {"",
         R"({"data":{"apiUrl":"a","commurl":"c","other_url":"o","cdnUrl":"u","cdnnum":"x3","forceUpdate":"1"}})",
         false, 0, false},
    };
    auto& done = Record("GET_ALL_URL_COMPLETE");
    for (const auto& c : cases) {
        // Back to the defaults before each row; otherwise the values of an earlier good row would
        // still stand and a failing row could not show that it wrote nothing.
        LocalConfig::ResetForTests();
        done.clear();
        CSPHPCtrl::Instance().OnGetAllUrlCallBack(c.error, c.content);
        // A failure has to answer as well, exactly once. This is an ASSERT because the next line
        // reads done[0].
        ASSERT_EQ(done.size(), 1u) << c.content;
        EXPECT_EQ(ArgAs<bool>(done[0], 0), c.ok) << c.content;
        EXPECT_EQ(LocalConfig::cdnUrl, c.ok ? "http://cdn/" : "") << c.content;  // a failure changes nothing
        EXPECT_EQ(LocalConfig::cdnNum, c.ok ? 3 : 0) << c.content;
        EXPECT_EQ(LocalConfig::isAuditingCode, c.auditing) << c.content;
        EXPECT_EQ(LocalConfig::forceUpdate, c.force) << c.content;
    }
}

TEST_F(UrlListTest, OtherKeysAreIgnored) {
    auto& done = Record("GET_ALL_URL_COMPLETE");
    // Called for its side effect: the instance has to exist to hear "WWW_CALL_BACK". Without it
    // the empty check below would pass with nobody listening.
    CSPHPCtrl::Instance();
    CSEventTool::Send("WWW_CALL_BACK", ObjectArray{std::string("Other"), std::string(), std::string("{}")});
    EXPECT_TRUE(done.empty());
    // The items are key, error and content. With the matching key, the error "down" becomes an
    // answer of false.
    CSEventTool::Send("WWW_CALL_BACK",
                      ObjectArray{std::string("GetAllUrl"), std::string("down"), std::string()});
    ASSERT_EQ(done.size(), 1u);
    EXPECT_FALSE(ArgAs<bool>(done[0], 0));
}

TEST_F(UrlListTest, EventManagerKeepsOneListenerPerEvent) {
    CSEventMgr::Instance().Init();
    // The second Init must not add listeners again, or one event would be handled twice.
    CSEventMgr::Instance().Init();
    EXPECT_EQ(CSEventTool::ListenerCount("START_SDK_INIT"), 1u);
    EXPECT_EQ(CSEventMgr::Instance().listenIds()->size(), 8u);
    auto& sdk = Record("SDK_INIT_COMPLETE");
    LocalConfig::useSDK = false;
    CSEventTool::Send("START_SDK_INIT");
    EXPECT_TRUE(sdk.empty());  // queued for the main thread
    CSEventTool::OnUpdate();
    ASSERT_EQ(sdk.size(), 1u);
    LocalConfig::useSDK = true;
    LocalConfig::isSDKLoginSuccess = false;
    // With the SDK on and no successful login, the request is turned back inside the send: no
    // OnUpdate runs before the count is read.
    auto& back = Record("RETURN_TO_LOGIN");
    CSEventTool::Send("START_LOGIN");
    EXPECT_EQ(back.size(), 1u);
    auto& qr = Record("RETURN_QR_TEX");
    CSEventTool::Send("REQUEST_SCAN_PARAM", ObjectArray{std::string("hello")});
    ASSERT_EQ(qr.size(), 1u);  // answered inside the send
    EXPECT_TRUE(ArgAs<bool>(qr[0], 0));
    CSEventMgr::DisposeClass();
    EXPECT_EQ(CSEventTool::ListenerCount("START_SDK_INIT"), 0u);
}

// The recheck adds its own "RESUPDATE_RESULT" listener and must drop it once answer 5 arrives,
// whether that answer is good or bad.
TEST_F(UrlListTest, LoginRecheckEndsOnlyOnTheCheckAnswer) {
    CSEventMgr::Instance().Init();
    auto& restart = Record("CHECK_HOT_RESTART_GAME");
    auto& fail = Record("CS_UPDATE_FAIL");
    CSEventTool::Send("CHECK_HOT_LOGIN");
    EXPECT_EQ(LocalConfig::gameLife, Zentho::Sys::GameLifeType::CHECKHOT);
    CSEventTool::Send("RESUPDATE_RESULT", ObjectArray{2, true, std::string()});
    EXPECT_EQ(CSEventTool::ListenerCount("RESUPDATE_RESULT"), 1u);  // still waiting
    CSEventTool::Send("RESUPDATE_RESULT", ObjectArray{5, true, std::string(), true});
    EXPECT_EQ(restart.size(), 1u);
    EXPECT_TRUE(LocalConfig::isCheckHotLogin);
    EXPECT_EQ(CSEventTool::ListenerCount("RESUPDATE_RESULT"), 0u);

    // A second round shows that the listener is added anew. The failure is read after OnUpdate,
    // and the restart count stays at the 1 left by the first round.
    CSEventTool::Send("CHECK_HOT_LOGIN");
    CSEventTool::Send("RESUPDATE_RESULT", ObjectArray{5, false, std::string("down")});
    CSEventTool::OnUpdate();
    EXPECT_EQ(fail.size(), 1u);
    EXPECT_EQ(restart.size(), 1u);
    // This fixture's TearDown does not dispose ResUpdateMgr, so the test does it here.
    Zentho::Sys::ResUpdateMgr::DisposeClass();
}

// Runs the shipped version-check screen without a real update behind it: tests hand answers to its
// handler and read the step it requests next. The recorder is attached before the screen is
// created, so requests made while it comes up are caught too. The pointer to its list is kept for
// the whole test, so later Record calls must not move that list.
class ScreenTest : public StartupTest {
  protected:
    void SetUp() override {
        StartupTest::SetUp();
        requests_ = &Record("REQUIRE_RESUPDATE");
        screen_ = ShippedVersionCheck();
        ASSERT_NE(screen_, nullptr);
        ui_ = screen_->GetComponent<ResUpdateUI>();
        ui_->OnReady = [this] { ++ready_; };
        player_.Step(0.01);
    }
    void TearDown() override {
        // The screen goes before the managers it uses. It is null when SetUp stopped at its
        // ASSERT, and TearDown still runs then.
        if (screen_) Engine::Object::DestroyImmediate(screen_);
        // The managers the screen brought up are the process's: the next test starts without them.
        Zentho::Sys::ResUpdateMgr::DisposeClass();
        CSPHPCtrl::DisposeClass();
        CSEventMgr::DisposeClass();
        player_.Step(0.01);
        StartupTest::TearDown();
    }
    void Answer(ObjectArray a) { ui_->OnResUpdateResult(a); }
    // 0 stands for no request; the tables expect nonzero steps, so a missing request cannot match.
    int LastRequest() { return requests_->empty() ? 0 : ArgAs<std::int32_t>(requests_->back(), 0); }

    std::vector<ObjectArray>* requests_ = nullptr;
    Engine::SceneObject* screen_ = nullptr;
    ResUpdateUI* ui_ = nullptr;
    int ready_ = 0;
};

TEST_F(ScreenTest, TransitionsForEveryAnswer) {
    using S = std::string;
    struct Case {
        ObjectArray answer;
        Status expect;
        int request;
    };
    // The sizes are written as std::int64_t because std::any keeps the exact type, and a bare 0
    // would be held as an int. Size 0 leaves nothing to download and goes straight to Success with
    // request 9, while 500 goes to Downloading with request 7.
    const Case cases[] = {
        {{1, true, S()}, Status::CheckVer, 2},
        {{3, true, S()}, Status::CheckVer, 2},
        {{4, true, S(), true}, Status::Success, 9},    // CheckHotURL with noUpdate set
        {{4, true, S()}, Status::Success, 9},          // no fourth item
        {{5, true, S()}, Status::GetDownloadSize, 6},  // no fourth item: something to fetch
        {{5, true, S(), false}, Status::Downloading, 7},
        {{6, true, S(), std::int64_t{0}}, Status::Success, 9},
        {{6, true, S(), std::int64_t{500}}, Status::Downloading, 7},
        {{7, true, S()}, Status::Success, 9},
    };
    LocalConfig::noUpdate = true;
    for (const auto& c : cases) {
        // Requests and status are both cleared, since neighbouring rows expect the same values and
        // a leftover 2 or CheckVer would hide an ignored answer.
        requests_->clear();
        ui_->checkStatus = Status::None;
        Answer(c.answer);
        EXPECT_EQ(ui_->checkStatus, c.expect) << ArgAs<int>(c.answer, 0);
        EXPECT_EQ(LastRequest(), c.request) << ArgAs<int>(c.answer, 0);
    }
    // One call for each of the four rows that end in Success.
    EXPECT_EQ(ready_, 4);
}

TEST_F(ScreenTest, ProgressMovesTheBarAndFailuresRetryFromTheVersionRead) {
    ui_->checkStatus = Status::Downloading;
    Answer({8, true, std::string("本次更新"), 0.75f});
    EXPECT_EQ(ui_->checkStatus, Status::Downloading);
    EXPECT_FLOAT_EQ(ui_->progressBar->value(), 0.75f);
    // The arrow sits at the same fraction between the markers as the bar: -800 + 0.75 * 1600 =
    // 400.
    EXPECT_FLOAT_EQ(ui_->arrowMoveGo->transform()->localPosition().x, 400.f);  // markers at -800 and 800
    // 999 is outside the steps of the table above, yet it takes the same road as a failed step 3:
    // the box opens and its button requests step 2.
    for (int type : {3, 999}) {
        requests_->clear();
        Answer({type, false, std::string("boom")});
        ASSERT_TRUE(ui_->tipsBox->shown());
        EXPECT_EQ(ui_->tipsBox->contentText->text, "boom");
        EXPECT_EQ(ui_->updateTipsText->text, "正在初始化数据：" + std::to_string(type) + ",boom");
        ui_->tipsBox->button->Click();  // the box's own button
        EXPECT_EQ(LastRequest(), 2);
        EXPECT_FALSE(ui_->tipsBox->shown());
    }
    // While auditing, showInfo blanks the text and hides both bar and arrow, whatever it is given.
    LocalConfig::isAuditing = true;
    ui_->showInfo("正在检查版本", 0.3f);
    EXPECT_EQ(ui_->updateTipsText->text, "");
    EXPECT_FALSE(ui_->progressBar->sceneObject()->activeSelf());
    EXPECT_FALSE(ui_->arrowMoveGo->activeSelf());
}

TEST_F(ScreenTest, TheShippedScreenResolvesEveryReferenceInsideItsCopy) {
    // A reference still pointing at the source the screen was copied from would be non-null but
    // have another root, so both conditions are needed.
    const auto inCopy = [this](const Engine::Component* c) {
        return c && c->transform()->root() == screen_->transform();
    };
    EXPECT_TRUE(inCopy(ui_->tipsBox));
    EXPECT_TRUE(inCopy(ui_->bg1));
    EXPECT_TRUE(inCopy(ui_->progressBar));
    EXPECT_TRUE(inCopy(ui_->tipsText));
    EXPECT_TRUE(inCopy(ui_->updateTipsText));
    EXPECT_TRUE(inCopy(ui_->RepairBtn));
    EXPECT_TRUE(inCopy(ui_->repairUI));
    EXPECT_TRUE(inCopy(ui_->tipsBox->contentText));
    for (auto* o : {ui_->arrawStarPos, ui_->arrawEndPos, ui_->arrowMoveGo})
        EXPECT_TRUE(o && o->transform()->root() == screen_->transform());
    EXPECT_FALSE(ui_->arrawStarPos->activeSelf());  // the markers hide, the arrow shows at the start
    EXPECT_TRUE(ui_->arrowMoveGo->activeSelf());

    // The repair button opens the panel; its OK asks for the repair, its cancel hides it.
    auto& repair = Record("REPAIR_CLIENT");
    EXPECT_FALSE(ui_->repairUI->sceneObject()->activeSelf());
    ui_->RepairBtn->Click();
    ASSERT_TRUE(ui_->repairUI->sceneObject()->activeSelf());
    ui_->repairUI->OK_btn->Click();
    EXPECT_EQ(repair.size(), 1u);
    ui_->repairUI->Cancel_btn->Click();
    EXPECT_FALSE(ui_->repairUI->sceneObject()->activeSelf());
}

// The third failure in a row opens the box and puts the count back to 0, so a retry from there
// starts with a full set of repeats.
TEST_F(ScreenTest, UrlListFailuresRepeatTwiceThenAsk) {
    for (int i = 0; i < 3; ++i) ui_->OnGetAllUrlComplete({false});
    EXPECT_TRUE(ui_->tipsBox->shown());
    EXPECT_EQ(ui_->tipsBox->contentText->text, "获取网络配置失败");
    EXPECT_EQ(ui_->getAllUrlFailCount, 0);
}

}  // namespace
}  // namespace startup_test
