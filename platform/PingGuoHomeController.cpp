/*
 * Turns the host's JSON replies into login state and events, and Lua argument arrays into JSON
 * texts for the iOS host. Init completes without waiting for the host, and InitSDKCallBack reports
 * again if the host sends its own result. Login data is gathered in a local record and handed over
 * only once the whole reply has been read. Orders, role reports and extension calls leave through
 * IosHost::Send, while the tracking record stays in lastTracking_.
 */
#include "platform/PingGuoHomeController.h"

#include "engine/host/IosHost.h"
#include "foundation/CommonUtil.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"
#include "runtime/CSEventTool.h"

namespace Zentho::Sys {

using util::LoggerHelper;

void PingGuoHomeController::InitSDK(const std::string&, const std::string&, const std::string&,
                                    const std::string&) {
    // Nothing is sent to the host and LocalConfig::SDKInit is left as it was; InitSDKCallBack is
    // what writes that flag.
    SendInitComplete(true);
}

void PingGuoHomeController::InitSDKCallBack(const std::string& result) {
    LoggerHelper::Debug("initCallback:" + result);
    bool ok = false;
    try {
        // A reply that cannot be read leaves ok false, so it is reported as a failed init instead
        // of leaving the caller without an answer.
        ok = reply::Int(reply::ParseObject(result), "resultCode") == HomeResultType::Type_Init_Success;
    } catch (const ReplyError& e) {
        LogBadReply("initCallback", e);
    }
    if (!ok) LoggerHelper::Debug("init fail");
    LocalConfig::SDKInit = ok;
    SendInitComplete(ok);
}

// Code 3 returns without touching the session, 4 records a login, and any other readable code,
// such as 5, ends in RecordLogout. An unreadable reply is logged and changes nothing.
void PingGuoHomeController::OnLoginCallBack(const std::string& result) {
    std::int32_t code = 0;
    SDKInfo info;
    try {
        auto j = reply::ParseObject(result);
        code = reply::Int(j, "resultCode");
        if (code == HomeResultType::Type_Login_Fail) return;
        if (code == HomeResultType::Type_Login_Success) {
            const auto& data = reply::Object(j, "data");
            info.userName = reply::Text(data, "nickName");
            info.uid = reply::Text(data, "uid");
            info.channelUid = reply::Text(data, "channelUid");
            info.sessionId = reply::Text(data, "accessToken");
            // These three come from LocalConfig, not from the reply, so it must be filled before a
            // login arrives.
            info.channelId = LocalConfig::channelId;
            info.channel = LocalConfig::channelName;
            info.productId = LocalConfig::productId;
        }
    } catch (const ReplyError& e) {
        LogBadReply("loginCallback", e);
        return;
    }
    if (code == HomeResultType::Type_Login_Success)
        RecordLogin(std::move(info));
    else
        RecordLogout();
}

void PingGuoHomeController::ExitCallback(const std::string& result) {
    LoggerHelper::Debug("exitCallback result:" + result);
    bool channelExit = false;
    try {
        // The code picks only the log word. An unreadable reply counts as a game exit, and the
        // application is told to quit either way.
        channelExit =
            reply::Int(reply::ParseObject(result), "resultCode") == HomeResultType::Type_Exit_Channel;
    } catch (const ReplyError&) {
    }
    LoggerHelper::Debug(channelExit ? "onChannelExit" : "onGameExit");
    util::CommonUtil::ApplicationQuit();
}

void PingGuoHomeController::ZF(const ObjectArray& a) {
    // Every value is read before anything is formed; an amount Lua cannot mean refuses the order.
    auto checked = [&a](std::size_t i) {
        // An empty result is turned into invalid_argument, which the catch below logs before
        // returning, so no order reaches the host.
        auto v = args::TruncInt32(args::Number(a, i));
        if (!v)
            throw std::invalid_argument("PAY_SDK refused: argument " + std::to_string(i) + " is not int32");
        return *v;
    };
    std::int32_t totalFee = 0, number = 0, reta = 0;
    try {
        totalFee = checked(0);
        number = checked(9);
        reta = checked(10);
    } catch (const std::invalid_argument& e) {
        LoggerHelper::Error(e.what(), false);
        return;
    }
    // The order has no field for arguments 3 to 5; they are read and dropped before anything is
    // sent.
    for (std::size_t i = 3; i <= 5; ++i) (void)args::Text(a, i);
    nlohmann::ordered_json order;
    order["productId"] = args::Text(a, 6);
    order["productName"] = args::Text(a, 1);
    order["totalFee"] = totalFee;
    order["orderId"] = args::Text(a, 2);
    order["productDes"] = args::Text(a, 7);
    order["customInfo"] = args::Text(a, 8);
    order["number"] = number;
    order["reta"] = reta;
    Engine::IosHost::Current().Send("pay", args::Dump(order));
}

void PingGuoHomeController::OnZFCallBack(const std::string& result) {
    LoggerHelper::Debug("payCallback result:" + result);
    try {
        LoggerHelper::Debug(reply::Int(reply::ParseObject(result), "resultCode") ==
                                    HomeResultType::Type_MMZF_Success
                                ? "pay success"
                                : "pay fail");
    } catch (const ReplyError& e) {
        LogBadReply("payCallback", e);
    }
}

void PingGuoHomeController::ExtDataTV(const ObjectArray& a) {
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    map["ACTION"] = args::Text(a, 0);
    args::AddPairs(map, a, true);
    // Stored last, so an exception while the pairs are read leaves the previous record in place.
    lastTracking_ = std::move(map);
}

void PingGuoHomeController::ExtDataQZ(const ObjectArray& a) {
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    std::string action = args::Text(a, 0);
    map["action"] = action;
    args::AddPairs(map, a, false);
    args::AddUnique(map, "gameVersion", util::CommonUtil::GetAppVersionName());
    LoggerHelper::Debug("onQZExtData:" + action);
    Engine::IosHost::Current().Send("extDataQZ", args::Dump(map));
}

void PingGuoHomeController::CallExtMethod(const ObjectArray& a) {
    // The arguments travel as one array, so the host tells them apart by position; a call without
    // arguments sends an empty array.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& v : a) list.push_back(args::ToJson(v));
    Engine::IosHost::Current().Send("callExtMethod", args::Dump(list));
}

void PingGuoHomeController::OnCallExtMethodCallBack(const std::string& result) {
    CSEventTool::Send("EXTMOTHED_CALLBACK", {result});
}

}  // namespace Zentho::Sys
