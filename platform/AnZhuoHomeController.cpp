/*
 * Turns the game's channel operations into named host calls and turns the host's JSON answers back
 * into configuration, login state and events. Outgoing methods only pass arguments on; the result
 * arrives later through the matching callback method. The common and the publisher's controller
 * share the init and login handlers, told apart by a flag. A successful init fills the channel and
 * ids in LocalConfig, and the login handler copies them into SDKInfo, so init has to be answered
 * before login. Argument lists from events become ordered JSON records before they are sent.
 */
#include "platform/AnZhuoHomeController.h"

#include "foundation/AndroidUtil.h"
#include "foundation/CommonUtil.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"
#include "runtime/CSEventTool.h"

namespace Zentho::Sys {

using util::LoggerHelper;

void AnZhuoHomeController::InitSDK(const std::string& gameObjectName, const std::string& initCallBack,
                                   const std::string& loginCallBack, const std::string& zfCallBack) {
    // The call carries six texts; this controller has no value for the last two and sends them
    // empty.
    CallHost("doInit",
             {gameObjectName, initCallBack, loginCallBack, zfCallBack, std::string(), std::string()});
}

void AnZhuoHomeController::InitSDKCallBack(const std::string& result) {
    HandleInitReply(result, false);
}

// A result code other than success and a malformed reply both leave `ok` false, so they end in the
// same failure event and leave the LocalConfig names and ids as they were.
void AnZhuoHomeController::HandleInitReply(const std::string& result, bool publisher) {
    LoggerHelper::Debug("initCallback:" + result);
    std::string channel;
    bool ok = false;
    try {
        auto j = reply::ParseObject(result);
        if (reply::Int(j, "resultCode") == HomeResultType::Type_Init_Success) {
            // Here `data` is a JSON text inside the JSON reply, so it is parsed a second time:
            // {"resultCode":…,"data":"{\"channel\":\"x\",…}"}. The login reply differs, since its
            // `data` is a nested object.
            auto data = reply::ParseObject(reply::Text(j, "data"));
            // Not used, but the host must send it: a reply without it is malformed.
            reply::Text(data, "biChannel");
            channel = reply::Text(data, "channel");
            ok = true;
        }
    } catch (const ReplyError& e) {
        // A malformed init reply is an init failure, never a silent stop.
        LogBadReply("initCallback", e);
    }
    if (!ok) {
        LoggerHelper::Debug("init fail");
        LocalConfig::SDKInit = false;
        SendInitComplete(false);
        return;
    }
    // The host is asked for all values before the first write below, so a host call that throws
    // leaves LocalConfig unchanged.
    std::string channelId = GetMetaValue("game_php_channel_id");
    std::string gameId, subGameId;
    if (publisher) {
        // Valid only because QZHomeController alone passes `publisher` as true; passing true from
        // another class would make this cast undefined behaviour.
        auto* qz = static_cast<QZHomeController*>(this);
        gameId = qz->GetQZGameId();
        subGameId = qz->GetQZSubGameId();
    }
    LocalConfig::channelName = channel;
    LocalConfig::channelId = channelId;
    if (publisher) {
        LocalConfig::gameId = gameId;
        LocalConfig::subGameId = subGameId;
    }
    // The flag follows the names and ids, and the event follows the flag, so a listener of the
    // event can already read all of them.
    LocalConfig::SDKInit = true;
    SendInitComplete(true);
}

void AnZhuoHomeController::Login(const std::string& customParams) {
    CallHost("doLogin", {customParams});
}

void AnZhuoHomeController::Logout(const std::string& customParams) {
    CallHost("doLogout", {customParams});
}

void AnZhuoHomeController::OnLoginCallBack(const std::string& result) {
    HandleLoginReply(result, false);
}

// Three outcomes: a failed login or a malformed reply changes nothing, success records the login,
// and any other result code counts as a logout.
void AnZhuoHomeController::HandleLoginReply(const std::string& result, bool publisher) {
    std::int32_t code = 0;
    SDKInfo info;
    try {
        auto j = reply::ParseObject(result);
        code = reply::Int(j, "resultCode");
        // The two texts are read only as a check: if one is missing, the reply is logged as
        // malformed. Either way the current login state stays.
        if (code == HomeResultType::Type_Login_Fail) {
            const auto& data = reply::Object(j, "data");
            (void)reply::Text(data, "detail");
            (void)reply::Text(data, "customParams");
            return;
        }
        if (code == HomeResultType::Type_Login_Success) {
            const auto& data = reply::Object(j, "data");
            info.userName = reply::Text(data, "nickName");
            info.uid = reply::Text(data, "uid");
            info.sessionId = reply::Text(data, "accessToken");
            // Not part of the reply; HandleInitReply stored it from the host's metadata.
            info.channelId = LocalConfig::channelId;
            info.channel = reply::Text(data, "channel");
            info.productId = reply::Text(data, "productId");
            info.channelUid = reply::Text(data, "channelUid");
            // May be of any JSON type, null included, but the key has to be there.
            info.extendInfo = reply::Value(data, "extendInfo");
            if (publisher) {
                info.gameId = LocalConfig::gameId;
                info.subGameId = LocalConfig::subGameId;
            }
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

// The amount is cut to a whole number: 6.9 is sent as 6, while 3000000000 exceeds int32 and is
// refused with an error line.
void AnZhuoHomeController::ZF(const ObjectArray& a) {
    double amount = args::Number(a, 0);
    auto fee = args::TruncInt32(amount);
    if (!fee) {
        LoggerHelper::Error("PAY_SDK refused: the amount " + args::Text(a, 0) + " is not an int32 value",
                            false);
        return;
    }
    Engine::HostArgs hostArgs{*fee};
    // All four texts are required. args::Text throws on a gap, and that happens before the host
    // call, so no payment starts with part of its data.
    for (std::size_t i = 1; i <= 4; ++i) hostArgs.emplace_back(args::Text(a, i));
    CallHost("doPay", hostArgs);
}

void AnZhuoHomeController::OnZFCallBack(const std::string& result) {
    LoggerHelper::Debug("payCallback result:" + result);
    try {
        auto j = reply::ParseObject(result);
        // The outcome is only logged; no event is raised and no state changes.
        LoggerHelper::Debug(reply::Int(j, "resultCode") == HomeResultType::Type_MMZF_Success ? "pay success"
                                                                                             : "pay fail");
    } catch (const ReplyError& e) {
        LogBadReply("payCallback", e);
    }
}

void AnZhuoHomeController::ExitGame(const std::string& gameObjectName) {
    CallHost("doExit", {gameObjectName, std::string("ExitCallBack")});
}

void AnZhuoHomeController::ExitCallback(const std::string& result) {
    LoggerHelper::Debug("exitCallback result:" + result);
    std::int32_t code = 0;
    try {
        code = reply::Int(reply::ParseObject(result), "resultCode");
    } catch (const ReplyError& e) {
        LogBadReply("exitCallback", e);
        return;
    }
    // On a channel exit the resources are released before the quit, while the application still
    // runs to make the call. Other codes leave the decision to the exit prompt. A malformed reply
    // does neither.
    if (code == HomeResultType::Type_Exit_Channel) {
        LoggerHelper::Debug("onChannelExit");
        ReleaseRes();
        util::CommonUtil::ApplicationQuit();
    } else {
        LoggerHelper::Debug("onGameExit");
        util::AndroidUtil::ShowExit();
    }
}

void AnZhuoHomeController::ReleaseRes() {
    CallHost("releaseResource");
}

// "ACTION" goes in first, so a pair that repeats this key is refused as a duplicate. Example:
// "login", "LEVEL", "10", "PARTY_NAME", "nil" gives
// {"ACTION":"login","LEVEL":"10","PARTY_NAME":"无帮派"}.
nlohmann::ordered_json AnZhuoHomeController::TrackingRecord(const ObjectArray& a) {
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    map["ACTION"] = args::Text(a, 0);
    args::AddPairs(map, a, true);
    return map;
}

void TVHomeController::ExtDataTV(const ObjectArray& a) {
    CallHost("setExtData", {args::Dump(TrackingRecord(a))});
}

// More lenient than AddPairs: a repeated key overwrites the earlier value, and a last key without
// value is dropped. Argument 0 is still required and throws when missing.
void TVHomeController::SendBI(const std::string& gameObjectName, const ObjectArray& a) {
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    std::size_t i = 1;
    while (i + 1 < a.size()) {
        if (args::Present(a, i) && args::Present(a, i + 1)) {
            std::string value = args::Text(a, i + 1);
            if (value == "nil") value.clear();
            map[args::Text(a, i)] = std::move(value);
            i += 2;
        } else {
            // Moving by one instead of two looks for the next complete pair. With arguments type,
            // "k1", (empty), "k2", "v2" the index goes 1, 2, 3 and only k2 is recorded.
            i += 1;
        }
    }
    CallHost("doSendBIData",
             {gameObjectName, std::string("SendBIDataCallback"), args::Text(a, 0), args::Dump(map)});
}

void QZHomeController::InitSDKCallBack(const std::string& result) {
    HandleInitReply(result, true);
}

void QZHomeController::OnLoginCallBack(const std::string& result) {
    HandleLoginReply(result, true);
}

void QZHomeController::ExitGame(const std::string&) {
    CallHost("doExit", {std::string("ExitCallBack")});
}

// Quits on whatever reply arrives; the text is logged but not parsed, so a malformed one quits
// too.
void QZHomeController::ExitCallback(const std::string& result) {
    LoggerHelper::Debug("exitCallback result:" + result);
    util::CommonUtil::ApplicationQuit();
}

// The action is sent twice, as an argument of its own and inside the record. The record is built
// first, so a bad argument list throws before the host is called.
void QZHomeController::ExtDataTV(const ObjectArray& a) {
    std::string json = args::Dump(TrackingRecord(a));
    CallHost("setBIData", {args::Text(a, 0), json});
}

// The party rule is off here, so an empty "PARTY_NAME" stays empty. "metric" and "gameVersion" are
// reserved: a pair using either name throws.
void QZHomeController::ExtDataQZ(const ObjectArray& a) {
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    std::string metric = args::Text(a, 0);
    map["metric"] = metric;
    LoggerHelper::Debug("onQZExtData:" + metric);
    args::AddPairs(map, a, false);
    args::AddUnique(map, "gameVersion", util::CommonUtil::GetAppVersionName());
    CallHost("setQZExtData", {args::Dump(map)});
}

// Unlike the tracking records, this keeps the type and place of the arguments: "a", 1.0 and an
// empty value become ["a",1,null].
void QZHomeController::CallExtMethod(const ObjectArray& a) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& v : a) list.push_back(args::ToJson(v));
    CallHost("CallExtMethodQZ", {args::Dump(list)});
}

// The reply goes on to the event's listeners as raw text, with no parsing here.
void QZHomeController::OnCallExtMethodCallBack(const std::string& result) {
    CSEventTool::Send("EXTMOTHED_CALLBACK", {result});
}

void QZHomeController::ReportException(const std::string& exceptionName, const std::string& exceptionMsg,
                                       const std::string& stackTrace) {
    CallHost("ReportException", {exceptionName, exceptionMsg, stackTrace});
}

std::string QZHomeController::GetQZGameId() {
    if (!LocalConfig::useSDK) return "76";
    return HostText("GetQZGameId");
}

std::string QZHomeController::GetQZSubGameId() {
    return HostText("GetQZSubGameId");
}

}  // namespace Zentho::Sys
