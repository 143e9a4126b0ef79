#pragma once
// The channel facade: the single component on the persistent scene object "BaseSDKRoot". Lua raises named
// events; the facade forwards each to the one active channel controller, and forwards the host's reply
// messages (sent by method name to "BaseSDKRoot") to it. Start-up calls Init and SendQQBI; the logger
// reaches ReportException through its reporter hook, CommonUtil reaches GetPermission through its hook.
// Main thread only.

#include <memory>
#include <string>

#include "platform/BaseHomeController.h"
#include "runtime/BaseClass.h"

namespace Zentho::Sys {

class HomeMgr : public Zentho::BaseMonoClass {
  public:
    static constexpr const char* kObjectName = "BaseSDKRoot";

    // Finds "BaseSDKRoot" or creates it (kept across scene loads), then finds or adds the facade on it.
    static HomeMgr* Instance();

    bool isLogin() const { return _isLogin; }
    // Also sets LocalConfig.isSDKLoginSuccess, which the login connection waits for.
    void setIsLogin(bool value);

    // With LocalConfig.useSDK: chooses the controller, registers the Lua events, starts the controller.
    void Init();
    // With useSDK and isQQPC: raises "QQ_HALL_BI" with the step as its shortest decimal text.
    static void SendQQBI(double val);

    void ReportException(const std::string& exceptionName, const std::string& exceptionMsg,
                         const std::string& stackTrace);
    bool GetPermission(const std::string& permission, const std::string& desc);
    void SetBuglyData(const std::string& key, const std::string& value);
    void ReleaseRes();
    std::string GetMetaValue(const std::string& key);

    // The active controller; null until Init has chosen one.
    std::shared_ptr<BaseHomeController> controller;

    void Awake() override;

  protected:
    void OnDestroy() override;

  private:
    void InitController();
    void InitListener();
    void StartInitSDK();
    // Forwards a host reply to the controller; a failure inside is logged and goes no further.
    template <class F>
    void OnHostReply(const char* method, F&& forward);

    bool _isLogin = false;
};

}  // namespace Zentho::Sys
