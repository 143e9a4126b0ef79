/*
 * Checks the on-screen frame-rate overlay, the number format for its text and the counter of asset
 * unloads. A fixture builds a Player on a fake clock and resets the static engine state around
 * each test. Most overlay tests reach the component through FpsMgr, then set its frame count and
 * call Measure with a chosen time, so rates come out exact without waiting. The drawing test
 * instead steps the player and reads the recorded GUI calls.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/SceneObject.h"
#include "engine/gui/Gui.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/loop/Time.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/Screen.h"
#include "foundation/Diagnostics.h"
#include "foundation/LocalConfig.h"

namespace {

using Zentho::util::FpsMgr;
using Zentho::util::ShowFPS;

class FpsOverlayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Engine::PreferenceStore::Reset();
        Engine::Screen::Reset();
        Engine::Screen::SetSize(1080, 1920);
        Engine::RecordingGui::Reset();
        ShowFPS::luaMemKb = nullptr;
        Zentho::Sys::LocalConfig::isLowMemroy = false;
        player_ = std::make_unique<Engine::Player>(clock_);
        Engine::Time::SetTargetFrameRate(60);
    }
    void TearDown() override {
        player_.reset();
        Engine::Time::SetTargetFrameRate(-1);
        ShowFPS::luaMemKb = nullptr;
        Engine::PreferenceStore::Reset();
    }
    // Showing the overlay creates the "FPS" object if needed, so the lookup comes second. The
    // result is null if the object or its component is missing, and callers that use it assert on
    // that.
    ShowFPS* Overlay() {
        FpsMgr::Instance().ShowFps(true);
        auto* obj = Engine::SceneObject::Find("FPS");
        return obj ? obj->GetComponent<ShowFPS>() : nullptr;
    }
    // Declared before player_, which is built on it, so it is also destroyed after it.
    Engine::FakeClock clock_{0};
    std::unique_ptr<Engine::Player> player_;
};

// With a target of 60 the limit is 59.5. 594 frames in 10 s are 59.4, red and shown as 59; 596 are
// 59.6, green and rounded up to 60. A rate of 5 is padded to "05".
TEST_F(FpsOverlayTest, ColourFollowsTheTargetRateLessHalfAFrame) {
    struct Case {
        int frames;  // over 10 s
        Engine::Color colour;
        const char* fpsLine;
    } cases[] = {
        {594, {1, 0, 0, 1}, "FPS:59\n"}, {596, {0, 1, 0, 1}, "FPS:60\n"}, {50, {1, 0, 0, 1}, "FPS:05\n"}};
    ShowFPS* fps = Overlay();
    ASSERT_NE(fps, nullptr);
    for (const auto& c : cases) {
        fps->f_LastInterval = 0;
        fps->i_Frames = c.frames;
        fps->Measure(10);
        EXPECT_EQ(fps->bb.textColor, c.colour) << c.frames;
        // rfind from position 0 can only match at the start, so this is a prefix test.
        EXPECT_EQ(fps->info.rfind(c.fpsLine, 0), 0u) << fps->info;
    }
}

TEST_F(FpsOverlayTest, TextHasItsLinesInOrderAndOptionalOnesOnlyWhenKnown) {
    ShowFPS* fps = Overlay();
    fps->f_LastInterval = 0;
    fps->i_Frames = 300;
    fps->Measure(10);
    EXPECT_EQ(fps->info, "FPS:30\nQuality:2\nwh:1080,1920\nlowMem:False\nUSS:0");

    Engine::PreferenceStore::SetInt("Install_Resoultions_width", 720);
    Engine::PreferenceStore::SetInt("Install_Resoultions_height", 1280);
    Zentho::Sys::LocalConfig::isLowMemroy = true;
    ShowFPS::luaMemKb = [] { return std::optional<int>(2560); };
    fps->Start();
    fps->i_Frames = 300;
    // Adding 10 to the stored time keeps the interval at 10 s whatever Start left there, so 300
    // frames are again 30 per second. The 2560 KB of Lua memory show as 2560 / 1024 = 2.5 MB.
    fps->Measure(fps->f_LastInterval + 10);
    EXPECT_EQ(fps->info, "FPS:30\nQuality:2\nwh:1080,1920\nowh:720,1280\nlowMem:True\nlua:2.5MB\nUSS:0");
}

TEST_F(FpsOverlayTest, DrawsOneLabelTopRightEachPass) {
    Overlay();
    player_->Step(0.1);
    auto pass = Engine::RecordingGui::LastPass();
    ASSERT_FALSE(pass.empty());
    const auto& label = pass.back();
    EXPECT_EQ(label.kind, Engine::GuiCall::Kind::Label);
    // The label is 200 wide and ends at the right edge: 1080 - 200 = 880.
    EXPECT_EQ(label.rect, (Engine::Rect{880, 10, 200, 25}));
    EXPECT_EQ(label.style.fontSize, 30);
    EXPECT_TRUE(label.style.noBackground);
}

TEST_F(FpsOverlayTest, ShowFpsFalseStillCreatesTheObjectDisabled) {
    FpsMgr::Instance().ShowFps(false);
    auto* obj = Engine::SceneObject::Find("FPS");
    ASSERT_NE(obj, nullptr);
    EXPECT_FALSE(obj->GetComponent<ShowFPS>()->enabled());
    FpsMgr::Instance().ShowOrHideFps();
    EXPECT_TRUE(obj->GetComponent<ShowFPS>()->enabled());
}

TEST(DiagnosticsText, OneDecimalWithoutLeadingZero) {
    // Rounding to one decimal comes first, then zeros that carry nothing are dropped: 9.96 becomes
    // 10.0 and prints "10", 0.5 loses its leading zero, and 0 leaves no text at all.
    struct Case {
        double v;
        const char* text;
    } cases[] = {{0, ""}, {0.5, ".5"}, {3, "3"}, {2.5, "2.5"}, {2.04, "2"}, {9.96, "10"}};
    for (const auto& c : cases) EXPECT_EQ(Zentho::util::FormatOneDecimal(c.v), c.text) << c.v;
}

TEST(CollectUtil, CountsEveryUnloadAndCompletesWithoutAnUnloader) {
    // The counter is static and may already have been raised by other tests, so only the
    // difference is checked.
    int before = Zentho::util::CollectUtil::UnloadUnusedAssetsNum();
    auto op = Zentho::util::CollectUtil::UnloadUnusedAssets();
    EXPECT_EQ(Zentho::util::CollectUtil::UnloadUnusedAssetsNum(), before + 1);
    EXPECT_TRUE(op->isDone());
}

}  // namespace
