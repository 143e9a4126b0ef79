#pragma once
// The PC editions' window helpers: the process's own top-level window (the 360 hall library is started
// with it) and `AutoMaxScreen`, the component that maximises or minimises the game window on the boss key
// and on a first start. Both go through Engine::WindowSystem. Main thread only.

#include <string>

#include "engine/host/WindowSystem.h"
#include "runtime/BaseClass.h"

namespace Zentho::Sys {

class WindowsHelper {
  public:
    // The top-level window of this process, or the null handle.
    static Engine::WindowHandle GetProcessWnd();
};

class AutoMaxScreen : public Zentho::BaseMonoClass {
  public:
    static constexpr int SW_SHOWRESTORE = 1;
    static constexpr int SW_SHOWMINIMIZED = 2;
    static constexpr int SW_SHOWMAXIMIZED = 3;

    void Start() override;
    void ShowSelfWindow(int nCmdShow);
    // True while "/config/qqFirst.txt" under the data root is missing.
    static bool CheckNeedMaxWin();

    Engine::WindowHandle selfWindow = 0;
    double checkMaxListenId = -1, forceMaxListenId = -1, minListenId = -1;
};

}  // namespace Zentho::Sys
