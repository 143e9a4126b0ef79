#pragma once
// The function table of the 360 game hall's native library as the client calls it: init with the game key
// and the game window, the game-engine interface, the two-call parameter read and the mini pay window.
// Linux has no hall library: FakeHall360Library answers from scripted values and records every call.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/host/WindowSystem.h"

namespace Engine {

class Hall360Library {
  public:
    virtual ~Hall360Library() = default;
    virtual bool GameEngine_Init_f(const std::string& chGkey, int gType, WindowHandle hWndGameHwnd) = 0;
    // Null when the hall gives no interface.
    virtual void* GameEngine_GetInterface_f() = 0;
    // The parameter text's length; with a buffer, also copies up to iSize bytes of it.
    virtual int IGetGameParam_f(void* ge, char* chParam, int iSize) = 0;
    // Texts may be null (an absent pay key).
    virtual bool BShowMiniPayWnd_f(void* ge, const char* chUserID, const char* chSkey, const char* chAmount,
                                   const char* chRid, const char* chPid, const char* strExtscp,
                                   const char* strPayKey) = 0;

    // Never null: a fake whose init fails is installed on first use.
    static Hall360Library& Current();
    static void SetCurrent(std::shared_ptr<Hall360Library> library);
};

class FakeHall360Library : public Hall360Library {
  public:
    struct PayCall {
        void* ge = nullptr;
        std::vector<std::optional<std::string>> texts;  // user, skey, amount, rid, pid, extscp, paykey
    };
    bool initAnswer = false;
    bool giveInterface = true;
    std::string params;
    std::vector<std::string> initKeys;
    std::vector<WindowHandle> initWindows;
    std::vector<PayCall> pays;
    int getInterfaceCalls = 0;

    bool GameEngine_Init_f(const std::string& chGkey, int gType, WindowHandle hWndGameHwnd) override;
    void* GameEngine_GetInterface_f() override;
    int IGetGameParam_f(void* ge, char* chParam, int iSize) override;
    bool BShowMiniPayWnd_f(void* ge, const char* chUserID, const char* chSkey, const char* chAmount,
                           const char* chRid, const char* chPid, const char* strExtscp,
                           const char* strPayKey) override;

    void* interfaceToken() { return &token_; }

  private:
    int token_ = 0;
};

std::shared_ptr<FakeHall360Library> InstallFakeHall360Library();

}  // namespace Engine
