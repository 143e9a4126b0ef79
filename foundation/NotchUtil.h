#pragma once
// Screen notch and cutout queries. NotchUtil forwards to one implementation: NotchUtil_Android asks the
// host's notch helper class through static calls; NotchUtil_Dummy reports no notch and needs no host.
// Values are screen pixels as the host reports them (origin top-left, y down). Main thread.

#include <memory>
#include <vector>

#include "engine/core/Math.h"

namespace Zentho::util {

class NotchUtilInterface {
  public:
    virtual ~NotchUtilInterface() = default;
    virtual bool IsNotchSupported() = 0;
    virtual bool HasNotchInScreen() = 0;
    virtual bool HasCutout() = 0;
    virtual Engine::Vec2 GetNotchSize() = 0;
    virtual bool SetFullScreen(bool bFull) = 0;
    virtual std::vector<Engine::Rect> GetInsetRects() = 0;
    virtual Engine::Rect GetSafeInsetRect() = 0;
};

class NotchUtil_Dummy : public NotchUtilInterface {
  public:
    bool IsNotchSupported() override { return false; }
    bool HasNotchInScreen() override { return false; }
    bool HasCutout() override { return false; }
    Engine::Vec2 GetNotchSize() override { return {0, 0}; }
    bool SetFullScreen(bool) override { return false; }
    std::vector<Engine::Rect> GetInsetRects() override { return {}; }
    Engine::Rect GetSafeInsetRect() override { return {0, 0, 0, 0}; }
};

// Host failures (a missing helper class, a short "getNotchSize" answer) reach the caller as exceptions.
class NotchUtil_Android : public NotchUtilInterface {
  public:
    static constexpr const char* kHelperClass = "HostNotchHelper";
    bool IsNotchSupported() override;
    bool HasNotchInScreen() override;
    bool HasCutout() override;
    Engine::Vec2 GetNotchSize() override;
    bool SetFullScreen(bool bFull) override;
    std::vector<Engine::Rect> GetInsetRects() override;
    Engine::Rect GetSafeInsetRect() override;
};

class NotchUtil {
  public:
    static bool IsNotchSupported() { return Impl().IsNotchSupported(); }
    static bool HasNotchInScreen() { return Impl().HasNotchInScreen(); }
    static bool HasCutout() { return Impl().HasCutout(); }
    static Engine::Vec2 GetNotchSize() { return Impl().GetNotchSize(); }
    static bool SetFullScreen(bool bFull) { return Impl().SetFullScreen(bFull); }
    static std::vector<Engine::Rect> GetInsetRects() { return Impl().GetInsetRects(); }
    static Engine::Rect GetSafeInsetRect() { return Impl().GetSafeInsetRect(); }

    // Created on first use: the Android implementation on Android, the dummy elsewhere.
    static NotchUtilInterface& Impl();
    // Replaces the implementation (tests); null goes back to the first-use choice.
    static void SetImplementation(std::unique_ptr<NotchUtilInterface> impl);
};

}  // namespace Zentho::util
