/*
 * Checks that HomeMgr is a single instance on a persistent scene object, and that it passes calls
 * on to a controller once one is set. Each test builds its own player before asking for the
 * instance. The last test follows an error from the logger through HomeMgr to the controller.
 */
#include "platform/HomeMgr.h"

#include <gtest/gtest.h>

#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/platform/Log.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"

namespace {

using Zentho::Sys::HomeMgr;

struct RecordingController : Zentho::Sys::BaseHomeController {
    std::vector<std::string> reports;
    bool answer = false;
    void ReportException(const std::string& name, const std::string& msg, const std::string&) override {
        reports.push_back(name + " " + msg);
    }
    // Answers false by default, the opposite of what HomeMgr gives without a controller, so the
    // result shows who answered.
    bool GetPermission(const std::string&, const std::string&) override { return answer; }
};

class HomeMgrTest : public ::testing::Test {
  protected:
    Engine::FakeClock clock;
    Engine::Player player{clock};
};

TEST_F(HomeMgrTest, InstanceLivesOnAPersistentBaseSDKRoot) {
    HomeMgr* h = HomeMgr::Instance();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(HomeMgr::Instance(), h);
    Engine::SceneObject* root = Engine::SceneObject::Find("BaseSDKRoot");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(h->sceneObject(), root);
    EXPECT_TRUE(root->persistent());
    Engine::SceneManager::RegisterScene("Other", [] {});
    Engine::SceneManager::LoadScene("Other");
    player.Step(0.1);
    EXPECT_EQ(HomeMgr::Instance(), h) << "kept across scene loads";
}

TEST_F(HomeMgrTest, FindsAnExistingRootAndForwardsOnlyToAController) {
    // Created before the first Instance call, so that HomeMgr has to attach to this object instead
    // of making its own.
    Engine::SceneObject* root = Engine::SceneObject::Create("BaseSDKRoot");
    HomeMgr* h = HomeMgr::Instance();
    EXPECT_EQ(h->sceneObject(), root);
    EXPECT_TRUE(h->GetPermission("android.permission.CAMERA", ""));
    EXPECT_NO_THROW(h->ReportException("[ERROR]", "m", "s"));

    auto controller = std::make_shared<RecordingController>();
    h->controller = controller;
    EXPECT_FALSE(h->GetPermission("android.permission.CAMERA", ""));

    // The logger reaches the facade through its reporter, on the main thread only.
    Zentho::Sys::LocalConfig::noDebug = false;
    Engine::LogCapture console;
    Zentho::util::LoggerHelper::Start();
    Zentho::util::LoggerHelper::Error("bad frame", false);
    // The report is expected at once, with no frame stepped: name [ERROR] and message bad frame,
    // joined by a blank.
    EXPECT_EQ(controller->reports, (std::vector<std::string>{"[ERROR] bad frame"}));
}

}  // namespace
