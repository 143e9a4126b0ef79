/*
 * Keeps one current hall library for the process and provides a scripted one that answers from
 * public fields. Current() hands out whatever SetCurrent stored and installs a fake when the slot
 * is empty, so callers need no null check. The fake appends its init and pay arguments to lists
 * that the owner of the installed pointer can read afterwards.
 */
#include "engine/host/Hall360Library.h"

#include <algorithm>
#include <cstring>

namespace Engine {
namespace {
std::shared_ptr<Hall360Library>& Slot() {
    static std::shared_ptr<Hall360Library> current;
    return current;
}
}  // namespace

Hall360Library& Hall360Library::Current() {
    auto& slot = Slot();
    if (!slot) slot = std::make_shared<FakeHall360Library>();
    return *slot;
}

void Hall360Library::SetCurrent(std::shared_ptr<Hall360Library> library) {
    Slot() = std::move(library);
}

// The slot and the caller share ownership, so the returned fake can still be read after another
// library replaces it.
std::shared_ptr<FakeHall360Library> InstallFakeHall360Library() {
    auto fake = std::make_shared<FakeHall360Library>();
    Hall360Library::SetCurrent(fake);
    return fake;
}

bool FakeHall360Library::GameEngine_Init_f(const std::string& chGkey, int gType, WindowHandle hWndGameHwnd) {
    (void)gType;
    initKeys.push_back(chGkey);
    initWindows.push_back(hWndGameHwnd);
    return initAnswer;
}

void* FakeHall360Library::GameEngine_GetInterface_f() {
    ++getInterfaceCalls;
    return giveInterface ? interfaceToken() : nullptr;
}

// Returns the full length even when less was copied: with 10 bytes of params and iSize 4, four
// bytes are written and 10 comes back. No terminating NUL is added.
int FakeHall360Library::IGetGameParam_f(void* ge, char* chParam, int iSize) {
    if (ge != interfaceToken()) return 0;
    if (chParam && iSize > 0)
        std::memcpy(chParam, params.data(),
                    std::min<std::size_t>(params.size(), static_cast<std::size_t>(iSize)));
    return static_cast<int>(params.size());
}

bool FakeHall360Library::BShowMiniPayWnd_f(void* ge, const char* chUserID, const char* chSkey,
                                           const char* chAmount, const char* chRid, const char* chPid,
                                           const char* strExtscp, const char* strPayKey) {
    PayCall call{ge, {}};
    for (const char* t : {chUserID, chSkey, chAmount, chRid, chPid, strExtscp, strPayKey})
        call.texts.push_back(t ? std::optional<std::string>(t) : std::nullopt);
    pays.push_back(std::move(call));
    return true;
}

}  // namespace Engine
