/*
 * Shows a centred logo whose opacity rises and falls while a coroutine requests the scene. Start
 * fixes the position and launches that coroutine, Update moves mAlpha by frame time according to
 * mStatus, and OnGUI draws the logo and detects the ends of the fade. With no logo, OnGUI returns
 * before those checks, so the component does not destroy itself.
 */
#include "foundation/SplashScreen.h"

#include <algorithm>

#include "engine/core/SceneManager.h"
#include "engine/gui/Gui.h"
#include "engine/loop/Time.h"
#include "engine/platform/Screen.h"

namespace Zentho::util {

void SplashScreen::Start() {
    if (SplashLogo) {
        float w = static_cast<float>(SplashLogo->width()), h = static_cast<float>(SplashLogo->height());
        // Centred once: a 400x200 logo on a 1920x1080 screen lands at 760, 440.
        mSplashLogoPos = {Engine::Screen::width() / 2.0f - w / 2, Engine::Screen::height() / 2.0f - h / 2, w,
                          h};
    }
    // A second scene to go to is the scene "main" being known to the engine.
    if (!LevelToLoad.empty() && Engine::SceneManager::HasScene("main")) StartRoutine(loadMainSence());
}

Engine::Routine SplashScreen::loadMainSence() {
    co_await Engine::WaitEndOfFrame{};
    // The fixed name, whatever LevelToLoad holds.
    async = Engine::SceneManager::LoadSceneAsync("main");
}

void SplashScreen::Update() {
    // At 0.8 per second, a 0.02 s frame moves the opacity by 0.016.
    float step = FadeSpeed * static_cast<float>(Engine::Time::deltaTime());
    switch (mStatus) {
        case FadeStatus::FadeIn:
            mAlpha += step;
            break;
        case FadeStatus::FadeOut:
            mAlpha -= step;
            break;
        case FadeStatus::FadeWait:
            if (!WaitForInput && Engine::Time::time() - mFadeInFinishedTime > WaitTime)
                mStatus = FadeStatus::FadeOut;
            break;
    }
}

void SplashScreen::OnGUI() {
    if (!SplashLogo) return;
    Engine::Color previous = Engine::Gui::color;
    // mAlpha can overshoot the range by a step, and OnGUI relies on that overshoot below, so only
    // the drawn value is clamped.
    Engine::Gui::color = {previous.r, previous.g, previous.b, std::clamp(mAlpha, 0.0f, 1.0f)};
    Engine::Gui::DrawTexture(mSplashLogoPos, SplashLogo.get());
    Engine::Gui::color = previous;
    if (mAlpha > 1) {
        mFadeInFinishedTime = static_cast<float>(Engine::Time::time());
        mAlpha = 1;
        mStatus = FadeStatus::FadeWait;
        mStatus = FadeStatus::FadeOut;
    } else if (mAlpha < 0) {
        if (Type == SplashType::FadeOutThenLoadLevel)
            mStatus = FadeStatus::FadeOut;
        else
            Engine::Object::Destroy(this);
    }
}

}  // namespace Zentho::util
