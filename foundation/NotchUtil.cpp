/*
 * Turns notch queries into static calls on the host's helper class and converts the variant
 * answers to engine types. The Android queries go through Ask, directly or by way of AskBool, and
 * throw when the answer holds the wrong type. The implementation in use sits in one function-local
 * slot, which Impl fills when it finds it empty and SetImplementation overwrites.
 */
#include "foundation/NotchUtil.h"

#include "engine/host/HostActivity.h"
#include "engine/platform/Application.h"

namespace Zentho::util {
namespace {

std::unique_ptr<NotchUtilInterface>& Slot() {
    static std::unique_ptr<NotchUtilInterface> impl;
    return impl;
}

Engine::HostValue Ask(const char* method, Engine::HostArgs args = {}) {
    return Engine::HostActivity::Current().CallStatic(NotchUtil_Android::kHelperClass, method, args);
}

// An answer of another type, including no value, throws instead of counting as false, so a failed
// call cannot pass for a real "no".
bool AskBool(const char* method, Engine::HostArgs args = {}) {
    auto v = Ask(method, std::move(args));
    if (auto* b = std::get_if<bool>(&v)) return *b;
    throw Engine::HostException(std::string(method) + ": the host answered no boolean");
}

// The host gives edges while the engine wants position and size: left 10, top 0, right 110, bottom
// 80 becomes {10, 0, 100, 80}.
Engine::Rect ToRect(const Engine::HostRect& r) {
    return {static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right - r.left),
            static_cast<float>(r.bottom - r.top)};
}

}  // namespace

bool NotchUtil_Android::IsNotchSupported() {
    return AskBool("isNotchSupported");
}
bool NotchUtil_Android::HasNotchInScreen() {
    return AskBool("hasNotchInScreen");
}
bool NotchUtil_Android::HasCutout() {
    return AskBool("hasCutout");
}
bool NotchUtil_Android::SetFullScreen(bool bFull) {
    return AskBool("setFullScreen", {bFull});
}

Engine::Vec2 NotchUtil_Android::GetNotchSize() {
    auto v = Ask("getNotchSize");
    auto* a = std::get_if<std::vector<std::int32_t>>(&v);
    if (!a || a->size() < 2)
        throw Engine::HostException("getNotchSize: the host answered fewer than two values");
    return {static_cast<float>((*a)[0]), static_cast<float>((*a)[1])};
}

std::vector<Engine::Rect> NotchUtil_Android::GetInsetRects() {
    auto v = Ask("getInsetRects");
    std::vector<Engine::Rect> out;
    // No value means no insets and gives an empty list; a value of any other type is an error.
    if (std::holds_alternative<std::monostate>(v)) return out;
    auto* list = std::get_if<std::vector<Engine::HostRect>>(&v);
    if (!list) throw Engine::HostException("getInsetRects: the host answered no list");
    for (const auto& r : *list) out.push_back(ToRect(r));
    return out;
}

Engine::Rect NotchUtil_Android::GetSafeInsetRect() {
    auto v = Ask("getSafeInsetRect");
    if (std::holds_alternative<std::monostate>(v)) return {0, 0, 0, 0};
    auto* r = std::get_if<Engine::HostRect>(&v);
    if (!r) throw Engine::HostException("getSafeInsetRect: the host answered no rectangle");
    return ToRect(*r);
}

NotchUtilInterface& NotchUtil::Impl() {
    auto& slot = Slot();
    if (!slot) {
        if (Engine::Application::platform() == Engine::RuntimePlatform::Android)
            slot = std::make_unique<NotchUtil_Android>();
        else
            slot = std::make_unique<NotchUtil_Dummy>();
    }
    return *slot;
}

// The previous implementation is destroyed here, so a reference kept from Impl() dangles
// afterwards.
void NotchUtil::SetImplementation(std::unique_ptr<NotchUtilInterface> impl) {
    Slot() = std::move(impl);
}

}  // namespace Zentho::util
