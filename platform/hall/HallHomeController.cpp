/*
 * Routes finished requests to the init, login and order callbacks for the hall editions built on
 * it. The constructor registers one bus listener and the destructor removes it. A successful init
 * fills LocalConfig, which OnLoginCallBack later reads for the channel name, and a successful
 * login stores the token and records the session. Successful results under other keys go to the
 * edition's OnOtherResult.
 */
#include "platform/hall/HallHomeController.h"

#include <optional>
#include <utility>

#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"
#include "foundation/OutsideText.h"
#include "platform/hall/HallPost.h"

namespace Zentho::Sys {

using util::LoggerHelper;

HallHomeController::HallHomeController(std::string channel, std::string subGame)
    : channelId(std::move(channel)), subGameId(std::move(subGame)) {
    Listen(sdkWWWListenId, "QQHALL_WWWRESULT",
           CSEventTool::EventBack([this](const ObjectArray& a) { OnSDKWWWResult(a); }));
}

HallHomeController::~HallHomeController() {
    // A replaced controller must not stay on the bus.
    CSEventTool::Remove("QQHALL_WWWRESULT", sdkWWWListenId);
}

void HallHomeController::Listen(double& id, const char* event, CSEventTool::EventBack fn) {
    // Removing the old listener first keeps one event from being handled twice; -1 means none is
    // registered.
    if (id != -1) CSEventTool::Remove(event, id);
    id = CSEventTool::Add(event, std::move(fn));
}

void HallHomeController::OnSDKWWWResult(const ObjectArray& a) {
    std::string key = args::Text(a, 0);
    // A missing or non-bool flag counts as failure; any_cast would throw on another type.
    bool ok = a.size() > 1 && a[1].type() == typeid(bool) && std::any_cast<bool>(a[1]);
    std::string text = args::Text(a, 2);
    if (!ok) {
        LoggerHelper::Error("OnSDKWWWResult Fail:" + key + " " + Zentho::util::QuoteOutside(text), false);
        // Only init is answered on failure; for other keys the log line is the end.
        if (key == "init") InitSDKFail();
        return;
    }
    if (key == "init")
        InitSDKCallBack(text);
    else if (key == "login")
        OnLoginCallBack(text);
    else if (key == "createAndroidOrder")
        OnZFCallBack(text);
    else
        OnOtherResult(key, text);
}

void HallHomeController::InitSDKCallBack(const std::string& result) {
    std::optional<std::string> channelName;
    try {
        channelName = ReadHallInit(result);
    } catch (const ReplyError& e) {
        LogBadReply("init", e);
    }
    // No name means a server error code or an unreadable reply; both report a failed init and
    // leave the LocalConfig ids alone.
    if (!channelName) return InitSDKFail();
    LocalConfig::channelName = *channelName;
    LocalConfig::channelId = channelId;
    LocalConfig::gameId = gameId;
    LocalConfig::subGameId = subGameId;
    LocalConfig::SDKInit = true;
    SendInitComplete(true);
}

void HallHomeController::InitSDKFail() {
    LoggerHelper::Debug("init fail");
    LocalConfig::SDKInit = false;
    SendInitComplete(false);
}

void HallHomeController::Logout(const std::string&) {
    CSEventTool::Send("RETURN_TO_LOGIN");
}

void HallHomeController::RaiseError(std::int32_t code, const std::string& message) {
    CSEventTool::Send("QQ_RETURN_ERROR", {code, message});
}

void HallHomeController::OnLoginCallBack(const std::string& result) {
    HallLoginReply r;
    try {
        r = ReadHallLogin(result);
    } catch (const ReplyError& e) {
        LogBadReply("login", e);
        return;
    }
    // A refusal returns before the token and the session are touched.
    if (r.errorCode != 0) return RaiseError(r.errorCode, r.errorMsg);
    r.info.channelId = channelId;
    r.info.gameId = gameId;
    r.info.subGameId = subGameId;
    r.info.channel = LocalConfig::channelName;
    token = r.token;
    RecordLogin(std::move(r.info));
}

}  // namespace Zentho::Sys
