/*
 * Finds this process's own top-level window by walking the window list, and shows it maximised or
 * minimised. Start settles the handle first, since the first-start check and the three event
 * handlers all act on it through ShowSelfWindow.
 */
#include "platform/pc/WindowsHelper.h"

#include <filesystem>

#include "foundation/FileUtilNew.h"

namespace Zentho::Sys {

Engine::WindowHandle WindowsHelper::GetProcessWnd() {
    auto& ws = Engine::WindowSystem::Current();
    Engine::WindowHandle found = 0;
    auto pid = static_cast<std::intptr_t>(ws.GetCurrentProcessId());
    bool finished = ws.EnumWindows(
        [&ws, &found](Engine::WindowHandle hwnd, std::intptr_t lParam) {
            if (ws.GetParent(hwnd) != 0) return true;
            std::uint32_t owner = 0;
            ws.GetWindowThreadProcessId(hwnd, &owner);
            if (static_cast<std::intptr_t>(owner) != lParam) return true;
            found = hwnd;
            // Returning false stops the walk, which makes EnumWindows report false just as a
            // failure would. Clearing the last error here lets the check below tell a match from a
            // failed walk.
            ws.SetLastError(0);
            return false;
        },
        pid);
    if (!finished && ws.GetLastError() == 0) return found;
    return 0;
}

void AutoMaxScreen::Start() {
    auto& ws = Engine::WindowSystem::Current();
    // The foreground window may belong to another program: only this process's window is ever moved.
    Engine::WindowHandle front = ws.GetForegroundWindow();
    std::uint32_t owner = 0;
    if (front != 0) ws.GetWindowThreadProcessId(front, &owner);
    // With no foreground window, or one of another process, the walk decides; it may give 0, and
    // ShowSelfWindow then does nothing.
    selfWindow = front != 0 && owner == ws.GetCurrentProcessId() ? front : WindowsHelper::GetProcessWnd();
    if (CheckNeedMaxWin()) ShowSelfWindow(SW_SHOWMAXIMIZED);
    AddEventListen("CHECK_MAX_WINDOW", CSEventTool::EventBack([this](const ObjectArray&) {
                       if (CheckNeedMaxWin()) ShowSelfWindow(SW_SHOWMAXIMIZED);
                   }));
    AddEventListen("FORCE_MAX_WINDOW",
                   CSEventTool::EventBack([this](const ObjectArray&) { ShowSelfWindow(SW_SHOWMAXIMIZED); }));
    AddEventListen("FORCE_MIN_WINDOW",
                   CSEventTool::EventBack([this](const ObjectArray&) { ShowSelfWindow(SW_SHOWMINIMIZED); }));
    checkMaxListenId = Listeners().IdOf("CHECK_MAX_WINDOW");
    forceMaxListenId = Listeners().IdOf("FORCE_MAX_WINDOW");
    minListenId = Listeners().IdOf("FORCE_MIN_WINDOW");
}

void AutoMaxScreen::ShowSelfWindow(int nCmdShow) {
    if (selfWindow == 0) return;
    (void)Engine::WindowSystem::Current().ShowWindow(selfWindow, nCmdShow);
}

bool AutoMaxScreen::CheckNeedMaxWin() {
    std::error_code ec;
    // The error_code overload does not throw on a file system error but returns false, so a path
    // that cannot be checked counts as missing and the window is maximised.
    return !std::filesystem::exists(
        std::filesystem::path(util::FileUtilNew::GetPersisitPath()) / "config" / "qqFirst.txt", ec);
}

}  // namespace Zentho::Sys
