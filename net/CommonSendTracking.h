#pragma once
// Turns launch milestones (server-list request, version check start/ok/fail, Lua start) into tracking actions
// for the channel SDK by raising "EXTDATA_TV" on the bus; the channel facade passes them on.

#include <cstdint>
#include <string>

namespace Zentho::net {

enum class SDKUpdateCheckType : int32_t { start = 0, ok = 1, fail = 2 };

enum class SendBIType : int32_t {
    gameReqGm = 0,
    updateCheck = 1,
    updateCheckOK = 2,
    updateCheckFail = 3,
    gameInitLua = 4,
    updateCheckSec = 5,
    updateCheckSecOK = 6,
    updateCheckSecFail = 7,
};

class CommonSendTracking {
  public:
    static inline bool needForceDown = false;
    static inline std::string PlatformName;
    static inline std::string TVExtra;

    static void SendUpdateCheck(SDKUpdateCheckType type);
    static void Send(SendBIType type);
    // The device's OS description; on Android only the part before the first "/".
    static std::string GetOperatingSystem();
    // "ram:{0},GPU:{1},download_from:{2}", built once and cached.
    static std::string GetTVExtra();

  private:
    static void SendEXDataTV(const std::string& action, const std::string& actionStatus);
};

}  // namespace Zentho::net
