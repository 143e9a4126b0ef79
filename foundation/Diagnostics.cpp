/*
 * Measures the frame rate and gathers device, memory and timing figures as text. ShowFPS counts
 * frames in Update, rebuilds its text in Measure once an interval has passed, and OnGUI draws the
 * stored text; FpsMgr finds or creates the object that carries it. The installable hooks are
 * tested before each call, so the code also runs while none is set.
 */
#include "foundation/Diagnostics.h"

#include <cmath>
#include <cstdio>

#include "engine/core/SceneObject.h"
#include "engine/loop/Time.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/Screen.h"
#include "foundation/AndroidUtil.h"
#include "foundation/LocalConfig.h"

namespace Zentho::util {

// Rounds the magnitude to tenths, then splits it into whole and tenth: 2.46 becomes 2.5, giving 2
// and 5. The sign is added only if a digit remains, so -0.04 gives an empty text and not a lone
// minus.
std::string FormatOneDecimal(double v) {
    double r = std::round(std::fabs(v) * 10.0) / 10.0;
    long whole = static_cast<long>(std::floor(r));
    int tenth = static_cast<int>(std::lround((r - static_cast<double>(whole)) * 10.0));
    if (tenth == 10) {
        ++whole;
        tenth = 0;
    }
    std::string out = (v < 0 && (whole || tenth)) ? "-" : "";
    if (whole) out += std::to_string(whole);
    if (tenth) {
        out += '.';
        out += std::to_string(tenth);
    }
    return out;
}

void ShowFPS::Start() {
    bb.noBackground = true;
    bb.textColor = {1, 1, 1, 1};
    bb.fontSize = 30;
    f_LastInterval = static_cast<float>(Engine::Time::realtimeSinceStartup());
    i_Frames = 0;
    // Without the stored width both old sizes stay 0, and Measure then leaves out the "owh" line.
    if (Engine::PreferenceStore::HasKey("Install_Resoultions_width")) {
        oldW = Engine::PreferenceStore::GetInt("Install_Resoultions_width");
        oldH = Engine::PreferenceStore::GetInt("Install_Resoultions_height");
    }
}

void ShowFPS::Update() {
    ++i_Frames;
    float now = static_cast<float>(Engine::Time::realtimeSinceStartup());
    if (now > f_LastInterval + f_UpdateInterval) Measure(now);
}

void ShowFPS::Measure(float now) {
    // Divides by the time that really passed, not the nominal interval: 31 frames in 0.52 s give
    // about 59.6. A direct caller must pass a time later than f_LastInterval.
    f_Fps = static_cast<float>(i_Frames) / (now - f_LastInterval);
    i_Frames = 0;
    f_LastInterval = now;
    // Half a frame of tolerance: with a target of 60, 59.6 stays green and 59.4 turns red. A
    // target of -1 never counts as slow.
    bool slow = static_cast<float>(Engine::Time::targetFrameRate()) - 0.5f > f_Fps;
    bb.textColor = slow ? Engine::Color{1, 0, 0, 1} : Engine::Color{0, 1, 0, 1};
    char fps[32];
    std::snprintf(fps, sizeof fps, "%02ld", std::lround(f_Fps));
    info = "FPS:" + std::string(fps) + "\n";
    info += "Quality:" + std::to_string(Engine::Screen::qualityLevel()) + "\n";
    info += "wh:" + std::to_string(Engine::Screen::width()) + "," + std::to_string(Engine::Screen::height()) +
            "\n";
    if (oldW > 0 && oldH > 0) info += "owh:" + std::to_string(oldW) + "," + std::to_string(oldH) + "\n";
    info += std::string("lowMem:") + (Zentho::Sys::LocalConfig::isLowMemroy ? "True" : "False") + "\n";
    if (luaMemKb) {
        // Kilobytes become megabytes here, so 2560 prints as "lua:2.5MB".
        if (auto kb = luaMemKb()) info += "lua:" + FormatOneDecimal(*kb / 1024.0) + "MB\n";
    }
    info += "USS:" + std::to_string(AndroidUtil::GetUSS() / 1024);
}

void ShowFPS::OnGUI() {
    Engine::Gui::Label({static_cast<float>(Engine::Screen::width() - 200), 10, 200, 25}, info, bb);
}

FpsMgr& FpsMgr::Instance() {
    static FpsMgr instance;
    return instance;
}

// Looks the object up afresh on each call, so no pointer to a destroyed one is kept. If several
// live objects are named "FPS", the last one found wins. A new one is marked to survive scene
// loads.
ShowFPS* FpsMgr::Overlay() {
    Engine::SceneObject* obj = nullptr;
    for (Engine::SceneObject* o : Engine::SceneObject::All())
        if (o->name() == "FPS" && !o->destroyed()) obj = o;
    if (!obj) {
        obj = Engine::SceneObject::Create("FPS");
        obj->DontDestroyOnLoad();
    }
    return obj->GetOrAddComponent<ShowFPS>();
}

void FpsMgr::ShowFps(bool isShow) {
    Overlay()->SetEnabled(isShow);
}

void FpsMgr::ShowOrHideFps() {
    ShowFPS* overlay = Overlay();
    overlay->SetEnabled(!overlay->enabled());
}

std::shared_ptr<Engine::AsyncOperation> CollectUtil::UnloadUnusedAssets() {
    ++unloadUnusedAssetsNum_;
    if (unloader) return unloader();
    // Hands back a finished operation instead of null, so callers can wait on the result either
    // way.
    auto op = std::make_shared<Engine::AsyncOperation>();
    op->Complete();
    return op;
}

void CollectUtil::SystemGC() {
    if (collector) collector();
}

void SystemInfoUtil::GetMessage(const std::vector<std::string>& pair) {
    if (pair.size() != 2) return;
    info += pair[0] + ":" + pair[1] + "\n";
}

// Appends to the collected text without clearing it, so running this twice would list the device
// twice.
void SystemInfoUtil::Start() {
    const auto& d = Engine::DeviceInfo::Get();
    info += "设备与系统信息:\n";
    auto b = [](bool v) { return std::string(v ? "True" : "False"); };
    GetMessage({"设备模型", d.deviceModel});
    GetMessage({"设备名称", d.deviceName});
    GetMessage({"设备类型（PC电脑，掌上型）", Engine::DeviceInfo::DeviceTypeName(d.deviceType)});
    GetMessage({"系统内存大小MB", std::to_string(d.systemMemorySize)});
    GetMessage({"操作系统", d.operatingSystem});
    GetMessage({"设备唯一标识符", d.deviceUniqueIdentifier});
    GetMessage({"显卡ID", std::to_string(d.graphicsDeviceID)});
    GetMessage({"显卡名称", d.graphicsDeviceName});
    GetMessage({"显卡类型", d.graphicsDeviceType});
    GetMessage({"显卡供应商", d.graphicsDeviceVendor});
    GetMessage({"显卡供应唯一ID", std::to_string(d.graphicsDeviceVendorID)});
    GetMessage({"显卡版本号", d.graphicsDeviceVersion});
    GetMessage({"显存大小MB", std::to_string(d.graphicsMemorySize)});
    GetMessage({"显卡是否支持多线程渲染", b(d.graphicsMultiThreaded)});
    GetMessage({"支持的渲染目标数量", std::to_string(d.supportedRenderTargetCount)});
}

std::string MemoryUsageLogger::getMemoryUsage() {
    // Divides bytes by 1024 * 1024: 1572864 bytes give "1.5", and without a hook the text is "0".
    // The format keeps up to seven significant digits.
    double mb = static_cast<double>(heapBytes ? heapBytes() : 0) / 1048576.0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.7g", mb);
    return buf;
}

Engine::Stopwatch& PerformUtil::watch() {
    static Engine::Stopwatch w;
    return w;
}

void PerformUtil::Start() {
    // Cleared before starting, so time from an earlier run is not added to the new one.
    watch().Reset();
    watch().Start();
}
void PerformUtil::End() {
    watch().Stop();
}
void PerformUtil::Reset() {
    watch().Reset();
}

}  // namespace Zentho::util
