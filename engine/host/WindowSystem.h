#pragma once
// The Windows window functions the PC editions use (top-level enumeration, parent, owning process, last
// error, foreground window, show command) behind one interface. Linux has no window system:
// FakeWindowSystem answers from a scripted window list and records every show command. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Engine {

using WindowHandle = std::uintptr_t;  // 0 is the null handle

class WindowSystem {
  public:
    // Returns true to go on, false to stop.
    using WNDENUMPROC = std::function<bool(WindowHandle, std::intptr_t lParam)>;
    virtual ~WindowSystem() = default;
    // False when the callback stopped the walk or the walk failed (the last error tells which).
    virtual bool EnumWindows(const WNDENUMPROC& lpEnumFunc, std::intptr_t lParam) = 0;
    virtual WindowHandle GetParent(WindowHandle hWnd) = 0;
    virtual std::uint32_t GetWindowThreadProcessId(WindowHandle hWnd, std::uint32_t* lpdwProcessId) = 0;
    virtual void SetLastError(std::uint32_t dwErrCode) = 0;
    virtual std::uint32_t GetLastError() = 0;
    virtual WindowHandle GetForegroundWindow() = 0;
    virtual bool ShowWindow(WindowHandle hwnd, int nCmdShow) = 0;
    virtual std::uint32_t GetCurrentProcessId() = 0;

    // Never null: a fake with no windows is installed on first use.
    static WindowSystem& Current();
    static void SetCurrent(std::shared_ptr<WindowSystem> system);
};

class FakeWindowSystem : public WindowSystem {
  public:
    struct Window {
        WindowHandle handle = 0;
        WindowHandle parent = 0;
        std::uint32_t processId = 0;
    };
    std::vector<Window> windows;
    WindowHandle foreground = 0;
    std::uint32_t processId = 4242;
    std::uint32_t lastError = 0;
    // When set, the walk fails after the windows with this error.
    std::optional<std::uint32_t> enumFailure;
    std::vector<std::pair<WindowHandle, int>> shown;

    bool EnumWindows(const WNDENUMPROC& lpEnumFunc, std::intptr_t lParam) override;
    WindowHandle GetParent(WindowHandle hWnd) override;
    std::uint32_t GetWindowThreadProcessId(WindowHandle hWnd, std::uint32_t* lpdwProcessId) override;
    void SetLastError(std::uint32_t dwErrCode) override { lastError = dwErrCode; }
    std::uint32_t GetLastError() override { return lastError; }
    WindowHandle GetForegroundWindow() override { return foreground; }
    bool ShowWindow(WindowHandle hwnd, int nCmdShow) override;
    std::uint32_t GetCurrentProcessId() override { return processId; }
};

std::shared_ptr<FakeWindowSystem> InstallFakeWindowSystem();

}  // namespace Engine
