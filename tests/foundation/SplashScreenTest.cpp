/*
 * Drives the splash screen frame by frame on a fake clock and checks its fade, its drawing and its
 * end. With a logo it fades in, starts a scene load, fades out and removes itself. Without one it
 * draws nothing and stays in the fade-in state. GUI calls are recorded, so the tests can look at
 * the last pass.
 */
#include <gtest/gtest.h>

#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/gui/Gui.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/platform/Screen.h"
#include "foundation/SplashScreen.h"

namespace {

using Zentho::util::SplashScreen;

TEST(SplashScreen, FadesInOverOneAndAQuarterSecondsThenOutAndRemovesItself) {
    Engine::FakeClock clock{0};
    Engine::Player player(clock);
    Engine::Screen::SetSize(1000, 800);
    Engine::RecordingGui::Reset();
    Engine::SceneManager::RegisterScene("main", [] {});
    auto* obj = Engine::SceneObject::Create("Splash");
    obj->DontDestroyOnLoad();  // the scene load it starts must not take the logo with it
    // Kept inactive while the component is set up, so that it first runs with its logo already in
    // place.
    obj->SetActive(false);
    auto* splash = obj->AddComponent<SplashScreen>();
    splash->SplashLogo = Engine::Texture::Create(200, 100);
    obj->SetActive(true);

    Engine::WeakRef<SplashScreen> ref(splash);
    player.Step(0.05);
    ASSERT_TRUE(ref.alive());
    // Centred on the 1000 by 800 screen: (1000 - 200) / 2 = 400 and (800 - 100) / 2 = 350.
    EXPECT_EQ(splash->logoRect(), (Engine::Rect{400, 350, 200, 100}));
    int frames = 1;
    // The frame limit turns a fade that never ends into a failure instead of a hang.
    while (splash->status() == SplashScreen::FadeStatus::FadeIn && frames < 100) {
        player.Step(0.05);
        ++frames;
    }
    // 0.8 per second: full opacity after 1.25 s, give or take the frame that crosses it.
    EXPECT_NEAR(frames * 0.05, 1.25, 0.051);
    EXPECT_EQ(splash->alpha(), 1.0f);
    ASSERT_TRUE(splash->loadOperation());
    auto pass = Engine::RecordingGui::LastPass();
    ASSERT_FALSE(pass.empty());
    EXPECT_EQ(pass.back().kind, Engine::GuiCall::Kind::DrawTexture);
    EXPECT_EQ(pass.back().textureId, splash->SplashLogo->GetInstanceID());

    // Thirty frames are 1.5 s, enough for the fade-out; the loop stops as soon as the component is
    // gone.
    for (int i = 0; i < 30 && ref.alive(); ++i) player.Step(0.05);
    EXPECT_FALSE(ref.alive());
}

TEST(SplashScreen, WithoutALogoItDrawsNothingAndKeepsFadingIn) {
    Engine::FakeClock clock{0};
    Engine::Player player(clock);
    Engine::RecordingGui::Reset();
    auto* splash = Engine::SceneObject::Create("Splash")->AddComponent<SplashScreen>();
    // Two seconds at 0.8 per second would bring alpha to about 1.6. It passes 1 because the state
    // never leaves the fade-in.
    for (int i = 0; i < 40; ++i) player.Step(0.05);
    EXPECT_EQ(splash->status(), SplashScreen::FadeStatus::FadeIn);
    EXPECT_GT(splash->alpha(), 1.0f);
    EXPECT_TRUE(Engine::RecordingGui::LastPass().empty());
}

}  // namespace
