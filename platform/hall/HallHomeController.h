#pragma once
// What the PC hall editions share: the aggregation server's ids, the routing of "QQHALL_WWWRESULT" and the
// init and login replies. Each edition forms its own requests and sends them through its own post
// component. Main thread only.

#include <cstdint>
#include <string>

#include "platform/BaseHomeController.h"
#include "runtime/CSEventTool.h"

namespace Zentho::Sys {

class HallHomeController : public BaseHomeController {
  public:
    ~HallHomeController() override;

    void InitSDKCallBack(const std::string& result) override;
    void Logout(const std::string& customParams) override;
    void OnLoginCallBack(const std::string& result) override;

    // A finished request [key, ok, text] of the edition's post component.
    void OnSDKWWWResult(const ObjectArray& args);

    std::string gameId = "76";
    std::string channelId;
    std::string subGameId;
    std::string sdkVersion = "1.0.0";
    std::string token;
    double sdkWWWListenId = -1;

  protected:
    HallHomeController(std::string channelId, std::string subGameId);

    // A successful reply under a key other than init, login and createAndroidOrder.
    virtual void OnOtherResult(const std::string& key, const std::string& text) { (void)key, (void)text; }
    void InitSDKFail();
    void RaiseError(std::int32_t code, const std::string& message);
    // Puts `fn` on the bus for `event`, replacing the listener `id` held before.
    static void Listen(double& id, const char* event, CSEventTool::EventBack fn);
};

}  // namespace Zentho::Sys
