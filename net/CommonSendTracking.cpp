/*
 * Maps launch milestones to tracking actions and raises them as EXTDATA_TV events. SendUpdateCheck
 * picks one of two type families by needForceDown, Send looks the type up in kActions, and
 * SendEXDataTV raises the event. needForceDown is read at each call, so it must be set before the
 * check is reported. The two getters at the end supply device text.
 */
#include "net/CommonSendTracking.h"

#include <ctime>

#include "engine/loop/Clock.h"
#include "engine/platform/Application.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/Log.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"
#include "runtime/CSEventTool.h"

namespace Zentho::net {

namespace {

const char* kTypeNames[] = {"gameReqGm",   "updateCheck",    "updateCheckOK",    "updateCheckFail",
                            "gameInitLua", "updateCheckSec", "updateCheckSecOK", "updateCheckSecFail"};
const char* kCheckNames[] = {"start", "ok", "fail"};

struct Action {
    const char* action;
    const char* status;
};
// Indexed by the SendBIType value, so the rows must keep the enum's order, as in kTypeNames. Value
// 2 gives updateCheck with status 1; value 7 gives updateCheckSec with status 2.
const Action kActions[] = {{"gameReqGm", ""},       {"updateCheck", ""},    {"updateCheck", "1"},
                           {"updateCheck", "2"},    {"gameInitLua", ""},    {"updateCheckSec", ""},
                           {"updateCheckSec", "1"}, {"updateCheckSec", "2"}};

}  // namespace

void CommonSendTracking::SendUpdateCheck(SDKUpdateCheckType type) {
    const auto v = static_cast<int32_t>(type);
    if (!Zentho::Sys::LocalConfig::noDebug) {
        const std::time_t now = std::chrono::system_clock::to_time_t(Engine::Clock::Current().WallNow());
        std::tm tm{};
        localtime_r(&now, &tm);
        // With a four-digit year the pattern yields 20 characters plus the terminator, which fits.
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d||%H:%M:%S", &tm);
        const std::string name = v >= 0 && v <= 2 ? kCheckNames[v] : std::to_string(v);
        Engine::Log::Info("CommonSendTracking.SendUpdateCheck(SDKUpdateCheckType type)||" + name + "||" +
                          stamp);
    }
    switch (type) {
        case SDKUpdateCheckType::start:
            Send(needForceDown ? SendBIType::updateCheck : SendBIType::updateCheckSec);
            break;
        case SDKUpdateCheckType::ok:
            Send(needForceDown ? SendBIType::updateCheckOK : SendBIType::updateCheckSecOK);
            break;
        case SDKUpdateCheckType::fail:
            Send(needForceDown ? SendBIType::updateCheckFail : SendBIType::updateCheckSecFail);
            break;
        default:
            break;
    }
}

void CommonSendTracking::Send(SendBIType type) {
    const auto v = static_cast<int32_t>(type);
    // Tested before either table is indexed; an unknown value is logged as its number and raises
    // no event.
    const bool known = v >= 0 && v <= 7;
    Zentho::util::LoggerHelper::Debug(std::string("CommonSendTracking.Send:") +
                                      (known ? kTypeNames[v] : std::to_string(v)));
    if (!known) return;
    SendEXDataTV(kActions[v].action, kActions[v].status);
}

void CommonSendTracking::SendEXDataTV(const std::string& action, const std::string& actionStatus) {
    if (action.empty()) return;
    // Without a status the event carries the action alone, not an empty status.
    if (actionStatus.empty())
        CSEventTool::Send("EXTDATA_TV", ObjectArray{action});
    else
        CSEventTool::Send("EXTDATA_TV", ObjectArray{action, std::string("actionStatus"), actionStatus});
}

std::string CommonSendTracking::GetOperatingSystem() {
    const std::string& os = Engine::DeviceInfo::Get().operatingSystem;
    if (Engine::Application::platform() != Engine::RuntimePlatform::Android) return os;
    // Without a slash, find gives npos and the whole text is returned. A blank before the slash
    // stays: "Android OS 9 / API-28" gives "Android OS 9 ".
    return os.substr(0, os.find('/'));
}

std::string CommonSendTracking::GetTVExtra() {
    // Empty means not built yet. Once built, the text does not follow later changes to channelId.
    if (TVExtra.empty()) {
        const auto& d = Engine::DeviceInfo::Get();
        TVExtra = "ram:" + std::to_string(d.systemMemorySize) + ",GPU:" + d.processorType +
                  ",download_from:" + Zentho::Sys::LocalConfig::channelId;
    }
    return TVExtra;
}

}  // namespace Zentho::net
