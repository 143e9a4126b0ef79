// Video plays from a Lua screen on the media player's scripted timeline.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "assets/AssetLoader2.h"
#include "engine/core/SceneObject.h"
#include "engine/media/MediaPlayer.h"
#include "engine/platform/Log.h"
#include "runtime/lua/LuaValues.h"
#include "scene/VideoPlayCtrl.h"
#include "scene/lua/SceneLua.h"
#include "tests/runtime/lua/LuaTestSupport.h"
#include "ui/lua/UILua.h"

namespace {

using Engine::MediaPlayer;
using Zentho::VideoPlayCtrl;

// Tests steer the control through the Lua globals ctrl, player and plane, move time on with
// Frames, and read back with Take what the screen script heard, as one text of events joined by
// semicolons.
class VideoLuaTest : public lua_test::LuaHostTest {
  protected:
    void SetUp() override {
        LuaHostTest::SetUp();
        Zentho::ui::RegisterLuaBindings(lua());
        Zentho::scene::RegisterLuaBindings(lua());
        // The resolver is static, so this replacement stays in force until TearDown. "Intro"
        // becomes /videos/movie/intro.mp4, the path scripted below, while "gone" gives an empty
        // location.
        VideoPlayCtrl::videoUrlResolver() = [](std::string_view name) -> std::optional<std::string> {
            std::string lower(name);
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            if (lower == "gone") return std::string();
            return "/videos/movie/" + lower + ".mp4";
        };
        MediaPlayer::Timeline intro;
        intro.duration = 1.0;
        intro.subtitles = {{0.0, ""}, {0.5, "hello"}};
        MediaPlayer::Script("/videos/movie/intro.mp4", intro);
        MediaPlayer::Timeline broken;
        broken.duration = 2.0;
        broken.errorAt = 0.3;
        MediaPlayer::Script("/videos/movie/broken.mp4", broken);
        MediaPlayer::Script("/pc/openCG.mp4", intro);

        auto* obj = Engine::SceneObject::Create("Video");
        plane_ = obj->AddComponent<Engine::RectTransform>();
        player_ = obj->AddComponent<MediaPlayer>();
        ctrl_ = obj->AddComponent<VideoPlayCtrl>();
        // A start size that is neither zero nor a size some test plays at, so an untouched plane
        // can be told from a shrunk or a resized one.
        plane_->SetSizeDelta({5, 5});
        manager_->Require("scene.VideoScreen");
        // The three globals must be set before Open runs, because its arguments are looked up by
        // name and an unset one would arrive as nil.
        Global("ctrl", ctrl_);
        Global("player", player_);
        Global("plane", plane_);
        Run("VideoScreen.Open(ctrl, player, plane)");
    }
    // The resolver and the scripted timelines are static and would otherwise leak into the next
    // test.
    void TearDown() override {
        VideoPlayCtrl::videoUrlResolver() = VideoPlayCtrl::DefaultVideoUrlResolver();
        MediaPlayer::ClearScripts();
        LuaHostTest::TearDown();
    }
    // The push leaves the object on the Lua stack and lua_setglobal pops it, so the stack ends as
    // it began.
    void Global(const char* name, Engine::Object* o) {
        ZenthoLua::PushEngineObject(lua().L(), o);
        lua_setglobal(lua().L(), name);
    }
    // The text is copied before the pop, since Lua's pointer holds only while the value is on the
    // stack. Taking also empties the record, which lets a test call this several times and see
    // just the new events.
    std::string Take() {
        Run("heard = VideoScreen.Take()");
        lua_getglobal(lua().L(), "heard");
        std::string s = lua_tostring(lua().L(), -1);
        lua_pop(lua().L(), 1);
        return s;
    }
    void Frames(int n) {
        // A frame lasts 0.1 seconds, so Frames(5) moves the timeline on by half a second.
        for (int i = 0; i < n; ++i) Frame(0.1);
    }
    // Borrowed pointers to components of the one scene object made in SetUp; the fixture never
    // deletes them itself.
    Engine::RectTransform* plane_ = nullptr;
    MediaPlayer* player_ = nullptr;
    VideoPlayCtrl* ctrl_ = nullptr;
};

TEST_F(VideoLuaTest, EmptyNamesAndLocationsCompleteAtOnce) {
    struct Case {
        const char* call;
        const char* heard;
        bool stopped;  // the player was told to close and the plane shrank
    };
    const Case cases[] = {
        {"ctrl:Play('', '', 100, 50)", "COMPLETE ", true},
        {"ctrl:PlayLoop('gone', '', 100, 50)", "COMPLETE gone", false},
        {"ctrl:PlayByUrl(nil, '', 100, 50, false)", "COMPLETE nil", true},
    };
    for (const auto& c : cases) {
        // The first case leaves the plane at 0, and the second expects an untouched 5.
        plane_->SetSizeDelta({5, 5});
        // The player's call list grows across the cases, so only the calls made after this mark
        // are compared.
        const auto before = player_->calls().size();
        Run(c.call);
        EXPECT_EQ(Take(), c.heard) << c.call;
        EXPECT_EQ(plane_->sizeDelta().x, c.stopped ? 0.f : 5.f) << c.call;
        const std::vector<std::string> closed{"Close"};
        EXPECT_EQ(std::vector<std::string>(player_->calls().begin() + before, player_->calls().end()),
                  c.stopped ? closed : std::vector<std::string>{})
            << c.call;
    }
}

TEST_F(VideoLuaTest, APlayRunsFirstFrameSubtitleAndCompletionOnce) {
    Engine::LogCapture log;
    Run("ctrl:Play('Intro', '', 320, 180)");
    Run("ctrl:Play('Intro', '', 320, 180)");  // a second play registers no second handler
    EXPECT_EQ(player_->listenerCount(), 1u);
    // 1.2 seconds, past the one-second end. The empty subtitle at 0.0 raises no event, and the
    // events carry the name as it was passed, "Intro", not the lower-case file name.
    Frames(12);
    EXPECT_EQ(Take(), "FIRST Intro;SUB hello Intro;COMPLETE Intro");
    EXPECT_EQ(plane_->sizeDelta().x, 0.f);  // sized at the first frame, shrunk at the end
    EXPECT_FALSE(player_->isOpen());
    EXPECT_TRUE(log.Contains("Event: ReadyToPlay"));
    EXPECT_TRUE(log.Contains("Event: FinishedPlaying"));
}

TEST_F(VideoLuaTest, PausedOpenWaitsForPlay) {
    Run("ctrl:SetPlayOrPause(false)");
    Run("ctrl:Play('intro', '', 320, 180)");
    // Half a second passes with the player open but paused, so neither the first frame nor the
    // subtitle at 0.5 is heard.
    Frames(5);
    EXPECT_TRUE(player_->isOpen());
    EXPECT_FALSE(player_->isPlaying());
    EXPECT_EQ(Take(), "");
    Run("ctrl:SetPlayOrPause(true)");
    Frame(0.1);
    EXPECT_EQ(Take(), "FIRST intro");
    EXPECT_EQ(plane_->sizeDelta().x, 320.f);
    EXPECT_EQ(plane_->sizeDelta().y, 180.f);
}

TEST_F(VideoLuaTest, DecodeErrorClosesAndReportsTheCode) {
    Run("ctrl:PlayLoop('broken', '', 320, 180)");
    // The scripted error at 0.3 falls within these 0.6 seconds, after the first frame. It ends
    // even a looping play, with the code as a third word.
    Frames(6);
    EXPECT_EQ(Take(), "FIRST broken;COMPLETE broken 200");
    EXPECT_FALSE(player_->isOpen());
    EXPECT_EQ(plane_->sizeDelta().x, 0.f);
}

TEST_F(VideoLuaTest, OpenFailuresAndUrlNames) {
    Run("ctrl:Play('missing', '', 1, 1)");  // resolves, but nothing lies there
    EXPECT_EQ(Take(), "COMPLETE missing 100");
    // For a URL the reported name is what follows the last slash. The bare name below has no slash
    // and is reported as nil.
    Run("ctrl:PlayByUrl('/nowhere/clip.mp4', '', 1, 1, false)");
    EXPECT_EQ(Take(), "COMPLETE clip.mp4");
    Run("ctrl:PlayByUrl('bare.mp4', '', 1, 1, false)");
    EXPECT_EQ(Take(), "COMPLETE nil");
    // The doubled backslash leaves the newline escape to Lua, which turns it into the line break
    // between the two subtitles.
    Run("ctrl:PlayByUrl('/pc/openCG.mp4', '0|one\\n0.5|two', 64, 36, true)");
    // 1.4 seconds of a one-second loop: "one" at 0, "two" at 0.5, "one" again at 1.0, and the next
    // "two" at 1.5 is not reached.
    Frames(14);
    // Looping: no completion; the subtitle text given replaces the timeline's.
    EXPECT_EQ(Take(), "FIRST openCG.mp4;SUB one openCG.mp4;SUB two openCG.mp4;SUB one openCG.mp4");
    EXPECT_TRUE(player_->looping());
    Run("ctrl:Stop()");
    EXPECT_FALSE(player_->isOpen());
    EXPECT_EQ(plane_->sizeDelta().x, 0.f);
}

TEST_F(VideoLuaTest, VolumeMuteAndMixerNames) {
    Run("ctrl:SetAudioMute(true) ctrl:SetAudioVol(0.25)");
    EXPECT_TRUE(player_->muted());
    EXPECT_FLOAT_EQ(player_->volume(), 0.25f);
    // Lua's assert raises an error on false or nil, so the result of Names is checked as well as
    // the call.
    EXPECT_NO_THROW(Run("assert(VideoScreen.Names())"));
}

}  // namespace

namespace {

TEST_F(VideoLuaTest, ByDefaultTheAssetLoaderResolvesTheMovieFolder) {
    // SetUp put the fixed path mapping in place, so the default has to be restored before the
    // play.
    VideoPlayCtrl::videoUrlResolver() = VideoPlayCtrl::DefaultVideoUrlResolver();
    const std::string want = Zentho::Sys::AssetLoader2::Instance()->GetVideoUrl("Intro");
    ASSERT_FALSE(want.empty());  // the version database maps "movie/intro" to its stored name
    // The location needs a script before the play, since opening an unscripted one fails, as
    // "missing" does above.
    MediaPlayer::Script(want, MediaPlayer::Timeline{});
    ctrl_->Play("Intro", "", 4, 3);
    EXPECT_EQ(player_->location(), want);
}

}  // namespace
