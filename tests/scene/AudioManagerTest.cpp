// The audio manager driven by bus events on a fake clock, against the recording mixer and sources.

#include <gtest/gtest.h>

#include <string>

#include "engine/audio/Audio.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "runtime/CSEventTool.h"
#include "runtime/TimerManager2.h"
#include "scene/AudioManager.h"

namespace {

using Zentho::AudioManager;

// Drives the audio singleton by sending named bus events, then reads back mixer values, recorded
// source calls and pooled children. SetUp starts the manager with five clips and no mixer; a test
// that checks volumes builds one here and hands it to LoadGameMixerOverHandler, the point at which
// waiting volume changes are written. Time passes only through Frames, which steps the player on
// its fake clock and then ticks the timers that end sounds and dialogs. TearDown disposes the
// manager, the bus and the timers, since their state would otherwise reach the next test.
std::shared_ptr<Engine::AudioMixer> Mixer() {
    auto m = std::make_shared<Engine::AudioMixer>();
    for (const char* n : {"Master", "BGM", "SoundEffect", "SE", "UI", "Dialog_UI"})
        m->groups.push_back(std::make_shared<Engine::AudioMixerGroup>(n));
    return m;
}

class AudioManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Zentho::util::TimerManager::Reset();
        audio().Start();
        // Clip lengths are in seconds and the frame counts in the tests depend on them: no test
        // steps far enough to finish 60 s of music, while the 0.5 s and 2 s clips run out.
        audio().audioClipDic["theme"] = Engine::AudioClip::Create("theme", 60);
        audio().audioClipDic["town"] = Engine::AudioClip::Create("town", 60);
        audio().audioClipDic["hit"] = Engine::AudioClip::Create("hit", 0.5f);
        audio().audioClipDic["line1"] = Engine::AudioClip::Create("line1", 2);
        audio().audioClipDic["line2"] = Engine::AudioClip::Create("line2", 2);
    }
    void TearDown() override {
        AudioManager::DisposeClass();
        CSEventTool::Dispose();
        Zentho::util::TimerManager::Reset();
    }
    static AudioManager& audio() { return AudioManager::Instance(); }
    // Each frame moves the clock 0.1 s before the timers are ticked, so Frames(7) is 0.7 s with a
    // timer check after every step.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            player_.Step(0.1);
            Zentho::util::TimerManager::Tick();
        }
    }
    static float Value(const Engine::AudioMixer& m, const std::string& name) {
        float v = 0;
        EXPECT_TRUE(m.GetFloat(name, v)) << name;
        return v;
    }
    Engine::FakeClock clock_{0};
    Engine::Player player_{clock_};
};

TEST_F(AudioManagerTest, TheLatestMixerValueBeforeLoadingWins) {
    // Both requests arrive before there is a mixer, so they have to wait; -20 replaces -10, and
    // nothing is left waiting once the mixer is loaded.
    CSEventTool::Send("CHANGE_MIXER_VOLUME", {std::string("BGM"), -10.0});
    CSEventTool::Send("CHANGE_MIXER_VOLUME", {std::string("BGM"), -20.0});
    auto mixer = Mixer();
    audio().LoadGameMixerOverHandler(mixer);
    EXPECT_EQ(Value(*mixer, "BGM"), -20.f);
    EXPECT_TRUE(audio().minxerUnloadedVolumeInfos.empty());
    CSEventTool::Send("audio.silence.lua", {std::string("SoundEffect"), false});
    EXPECT_FLOAT_EQ(Value(*mixer, "SoundEffect"), 0.4f);
    CSEventTool::Send("audio.silence.lua", {std::string("BGM"), true});
    EXPECT_EQ(Value(*mixer, "BGM"), -80.f);
    EXPECT_TRUE(audio().isSlientBgm);
    // Counting writes catches a stray write under whatever name it was made.
    const auto writes = mixer->writes.size();
    CSEventTool::Send("CHANGE_MIXER_VOLUME", {std::string("Nope"), 1.0});  // logged, not written
    EXPECT_EQ(mixer->writes.size(), writes);
}

TEST_F(AudioManagerTest, MusicDoesNotRestartAndItsLoopFlagWaitsForTheNext) {
    auto* bg = audio().m_BGMusic.get();
    ASSERT_NE(bg, nullptr);
    CSEventTool::Send("audio.play.bg", {std::string("theme")});
    // The clip is already playing, so neither the play nor the false flag takes effect. If the
    // flag were kept for later, town would start unlooped below.
    CSEventTool::Send("audio.play.bg", {std::string("theme"), false});
    EXPECT_EQ(bg->calls, (std::vector<std::string>{"Play theme"}));
    EXPECT_TRUE(bg->loop);
    CSEventTool::Send("audio.play.bg", {std::string("town")});
    EXPECT_TRUE(bg->loop);  // the flag given with a play request applies to that request
    CSEventTool::Send("audio.play.bg", {std::string("theme"), false});
    EXPECT_FALSE(bg->loop);
    EXPECT_EQ(audio().CurrentBgMusicFileName(), std::optional<std::string>("theme"));
    // SetUp registered none of these as a clip, and such a request must not leave an idle source
    // under effectroot.
    for (const char* bad : {"", "0", "missing"}) CSEventTool::Send("audio.play.sound", {std::string(bad)});
    EXPECT_EQ(audio().effectroot.get()->transform()->childCount(), 0);
}

TEST_F(AudioManagerTest, SoundsReturnToThePoolWhenTheirTimerFires) {
    CSEventTool::Send("audio.play.sound", {std::string("hit")});
    auto* effects = audio().effectroot.get()->transform();
    ASSERT_EQ(effects->childCount(), 1);
    auto* src = effects->Child(0)->sceneObject()->GetComponent<Engine::AudioSource>();
    EXPECT_TRUE(src->isPlaying());
    EXPECT_NE(src->sceneObject()->name(), "sound");  // named after its timer
    // 0.7 s is past the 0.5 s of the clip, with a frame or two to spare.
    Frames(7);
    EXPECT_FALSE(src->isPlaying());
    EXPECT_FALSE(src->enabled());
    CSEventTool::Send("audio.play.sound", {std::string("hit")});
    EXPECT_EQ(effects->childCount(), 1);  // the pooled source is used again
    // A source whose name is no timer id is still returned, without a timer to remove.
    src->sceneObject()->SetName("ambient");
    // std::any remembers the exact pointer type it was given, so without the cast it would hold an
    // AudioSource pointer and a read as Object pointer would fail.
    CSEventTool::Send("ONPOOL_ROLE_SKILL_SOUND", {std::any(static_cast<Engine::Object*>(src))});
    EXPECT_FALSE(src->enabled());
}

TEST_F(AudioManagerTest, ADialogReplacesThePreviousOneAndItsTimer) {
    auto mixer = Mixer();
    audio().LoadGameMixerOverHandler(mixer);
    CSEventTool::Send("audio.play.dialog", {std::string("line1")});
    auto* dialog = audio().dialogSource.get();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FLOAT_EQ(Value(*mixer, "BGM"), 0.1f);
    EXPECT_EQ(Value(*mixer, "UI"), 20.f);
    Frames(10);  // 1 s into the first line
    CSEventTool::Send("audio.play.dialog", {std::string("line2")});
    EXPECT_EQ(dialog->calls.back(), "PlayOneShot line2");
    EXPECT_EQ(dialog->calls[dialog->calls.size() - 2], "Stop");
    Frames(15);  // 2.5 s: the first line's timer would have ended it
    EXPECT_TRUE(dialog->enabled());
    // Now 2.5 s into the second line, past its 2 s, so its own timer has ended it and the music
    // comes back from 0.1 to 0.4.
    Frames(10);
    EXPECT_FALSE(dialog->enabled());
    EXPECT_FLOAT_EQ(Value(*mixer, "BGM"), 0.4f);
}

}  // namespace
