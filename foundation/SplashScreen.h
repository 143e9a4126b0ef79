#pragma once
// A logo that fades in and out with the immediate-mode GUI while the scene "main" starts loading. The GUI
// pass ends the hold at full opacity in the same pass that reaches it, so the logo fades in over
// 1 / FadeSpeed seconds and straight out again; WaitTime and WaitForInput only shape the per-frame step.

#include <memory>
#include <string>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace Zentho::util {

class SplashScreen : public Engine::Component {
  public:
    enum class SplashType { LoadLevelThenFadeOut = 0, FadeOutThenLoadLevel = 1 };
    enum class FadeStatus { FadeIn = 0, FadeWait = 1, FadeOut = 2 };

    std::string LevelToLoad = "main";
    std::shared_ptr<Engine::Texture> SplashLogo;
    float FadeSpeed = 0.8f;
    float WaitTime = 2;
    SplashType Type = SplashType::LoadLevelThenFadeOut;
    bool WaitForInput = true;

    void Start() override;
    void Update() override;
    void OnGUI() override;

    FadeStatus status() const { return mStatus; }
    float alpha() const { return mAlpha; }
    Engine::Rect logoRect() const { return mSplashLogoPos; }
    const std::shared_ptr<Engine::AsyncOperation>& loadOperation() const { return async; }

  private:
    Engine::Routine loadMainSence();
    FadeStatus mStatus = FadeStatus::FadeIn;
    float mAlpha = 0;
    Engine::Rect mSplashLogoPos{};
    float mFadeInFinishedTime = 0;
    std::shared_ptr<Engine::AsyncOperation> async;
};

}  // namespace Zentho::util
