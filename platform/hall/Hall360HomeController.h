#pragma once
// The 360 game hall edition: `SDK360Helper` calls the hall's native library (Engine::Hall360Library),
// `Hall360HomeController` is the channel controller. The boot starts the hall with Init360Hall before any
// controller exists; the controller reads the hall parameters when created, signs its requests like the QQ
// edition (Hall360WWWPostController) and shows the hall's mini pay window for an order. Main thread only.

#include <optional>
#include <string>

#include "engine/host/Hall360Library.h"
#include "platform/BaseHomeController.h"
#include "platform/hall/HallPost.h"

namespace Zentho::Sys {

class SDK360Helper {
  public:
    static bool GameEngine_Init_f(const std::string& chGkey, int gType, Engine::WindowHandle hWndGameHwnd) {
        return Engine::Hall360Library::Current().GameEngine_Init_f(chGkey, gType, hWndGameHwnd);
    }
    static void* GameEngine_GetInterface_f() {
        return Engine::Hall360Library::Current().GameEngine_GetInterface_f();
    }
    // The whole parameter text by the two-call read (length first, then the bytes).
    static std::string ReadGameParams(void* ge);
    static bool BShowMiniPayWnd_f(void* ge, const std::string& chUserID, const std::string& chSkey,
                                  const std::string& chAmount, const std::string& chRid,
                                  const std::string& chPid, const std::string& strExtscp,
                                  const std::optional<std::string>& strPayKey);
};

class Hall360HomeController : public BaseHomeController {
  public:
    // Settings of the edition: the hall's 6-letter game key and the 8-character order key. Never logged.
    static inline std::string gKey;
    static inline std::string orderKey;
    static inline bool hallInited = false;
    static inline void* m_pNativeObject = nullptr;

    // Starts the hall library with the game key and this process's window.
    static void Init360Hall();

    Hall360HomeController();
    ~Hall360HomeController() override;

    void InitSDK(const std::string& gameObjectName, const std::string& initCallBack,
                 const std::string& loginCallBack, const std::string& zfCallBack) override;
    void InitSDKCallBack(const std::string& result) override;
    void Login(const std::string& customParams) override;
    void Logout(const std::string& customParams) override;
    void OnLoginCallBack(const std::string& result) override;
    void ExitGame(const std::string&) override {}
    void ExitCallback(const std::string&) override {}
    void ZF(const ObjectArray& args) override;
    void OnZFCallBack(const std::string& result) override;
    void ExtDataTV(const ObjectArray&) override {}
    void ExtDataQZ(const ObjectArray& args) override;

    void OnSDKWWWResult(const ObjectArray& args);
    // Parses the order URL's pieces and shows the pay window.
    void TryCallZF(const std::string& url, const std::optional<std::string>& key);
    const ParamMap& commonParamDict();

    std::string sKey = "S1";
    std::string uid, isAdult, exts, micro;
    std::string gameId = "76";
    std::string channelId = "262";
    std::string subGameId = "1981";
    std::string sdkVersion = "1.0.0";
    std::string token;
    double sdkWWWListenId = -1, biListenId = -1;

  private:
    void ReadHallParams();
    void SendToSDK(const std::string& method, const ParamMap* args);
    void InitSDKFail();
    std::optional<ParamMap> _commonParamDict;
};

}  // namespace Zentho::Sys
