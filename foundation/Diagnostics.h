#pragma once
// On-device diagnostics: the frame-rate overlay (ShowFPS, switched by FpsMgr on the object "FPS"), the
// unused-asset unloading counter (CollectUtil), the device-information collector (SystemInfoUtil), the
// heap-size text (MemoryUsageLogger), a class-wide stopwatch (PerformUtil) and the profiler capture window
// (CollectProfilerData, in ProfilerCapture.h). Overlays draw with the immediate-mode GUI. Main thread,
// except the profiler's upload and zip threads.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Component.h"
#include "engine/gui/Gui.h"
#include "engine/loop/Stopwatch.h"

namespace Zentho::util {

// "{0:.#}": at most one decimal, no leading zero ("" for 0, ".5", "3", "2.5").
std::string FormatOneDecimal(double v);

class ShowFPS : public Engine::Component {
  public:
    float f_UpdateInterval = 0.5f;
    float f_LastInterval = 0;
    std::int32_t i_Frames = 0;
    float f_Fps = 0;
    Engine::GuiStyle bb;
    std::string info;
    std::int32_t oldW = 0;
    std::int32_t oldH = 0;

    // The Lua host's memory in kilobytes, or none without a host (the runtime installs it).
    static inline std::function<std::optional<int>()> luaMemKb;

    void Start() override;
    void Update() override;
    void OnGUI() override;
    // One measurement at real time `now` (seconds since start-up); Update calls it past the interval.
    void Measure(float now);
};

class FpsMgr {
  public:
    static FpsMgr& Instance();
    void ShowFps(bool isShow = true);
    void ShowOrHideFps();

  private:
    ShowFPS* Overlay();
};

class CollectUtil {
  public:
    static std::int32_t UnloadUnusedAssetsNum() { return unloadUnusedAssetsNum_; }
    // Counts, then starts the engine's unloading of unused assets (the asset layer installs `unloader`;
    // without one the operation completes at once).
    static std::shared_ptr<Engine::AsyncOperation> UnloadUnusedAssets();
    static void SystemGC();
    static inline std::function<std::shared_ptr<Engine::AsyncOperation>()> unloader;
    static inline std::function<void()> collector;  // a full collection (the Lua host installs one)

  private:
    static inline std::int32_t unloadUnusedAssetsNum_ = 0;
};

class SystemInfoUtil : public Engine::Component {
  public:
    std::string info;
    void Start() override;
    // Appends "label:value" and a line end when `pair` has exactly two elements.
    void GetMessage(const std::vector<std::string>& pair);
};

class MemoryUsageLogger : public Engine::Component {
  public:
    // The heap stand-in (the Lua state's memory when a host is there), in megabytes as a decimal text.
    static std::string getMemoryUsage();
    static inline std::function<std::int64_t()> heapBytes;
};

class PerformUtil {
  public:
    static void Start();
    static void End();
    static void Reset();
    static void ShowTime(const std::string& prefix = "") { (void)prefix; }
    static Engine::Stopwatch& watch();
};

}  // namespace Zentho::util
