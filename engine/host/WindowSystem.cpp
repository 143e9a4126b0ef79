/*
 * Keeps the current window system in one shared slot and answers window queries by searching the
 * fake's scripted list from front to back. The slot and the list have no lock.
 */
#include "engine/host/WindowSystem.h"

namespace Engine {
namespace {
std::shared_ptr<WindowSystem>& Slot() {
    static std::shared_ptr<WindowSystem> current;
    return current;
}
}  // namespace

WindowSystem& WindowSystem::Current() {
    auto& slot = Slot();
    if (!slot) slot = std::make_shared<FakeWindowSystem>();
    return *slot;
}

void WindowSystem::SetCurrent(std::shared_ptr<WindowSystem> system) {
    Slot() = std::move(system);
}

std::shared_ptr<FakeWindowSystem> InstallFakeWindowSystem() {
    auto fake = std::make_shared<FakeWindowSystem>();
    WindowSystem::SetCurrent(fake);
    return fake;
}

bool FakeWindowSystem::EnumWindows(const WNDENUMPROC& lpEnumFunc, std::intptr_t lParam) {
    for (const auto& w : windows)
        if (!lpEnumFunc(w.handle, lParam)) return false;
    if (enumFailure) {
        lastError = *enumFailure;
        return false;
    }
    return true;
}

WindowHandle FakeWindowSystem::GetParent(WindowHandle hWnd) {
    for (const auto& w : windows)
        if (w.handle == hWnd) return w.parent;
    return 0;
}

std::uint32_t FakeWindowSystem::GetWindowThreadProcessId(WindowHandle hWnd, std::uint32_t* lpdwProcessId) {
    for (const auto& w : windows)
        if (w.handle == hWnd) {
            // The process id pointer is optional; every listed window reports thread 1, and 0
            // means an unknown handle.
            if (lpdwProcessId) *lpdwProcessId = w.processId;
            return 1;
        }
    if (lpdwProcessId) *lpdwProcessId = 0;
    return 0;
}

bool FakeWindowSystem::ShowWindow(WindowHandle hwnd, int nCmdShow) {
    // Recorded even for the null handle, which then returns false.
    shown.emplace_back(hwnd, nCmdShow);
    return hwnd != 0;
}

}  // namespace Engine
