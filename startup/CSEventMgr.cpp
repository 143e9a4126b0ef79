/*
 * Subscribes handlers to named bus events and forwards each to the SDK loader, the update manager,
 * the server handler or the QR helpers. Subscription ids are kept per event name, so a handler can
 * be replaced or dropped on its own or with all the others. The login re-check is the one flow
 * with several steps: it adds a temporary result listener, starts the check, and then either asks
 * for a restart, reports failure or goes on to login.
 */
#include "startup/CSEventMgr.h"

#include <charconv>
#include <stdexcept>

#include "engine/render/Texture.h"
#include "foundation/AndroidUtil.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"
#include "foundation/ScanMgr.h"
#include "net/ServerHandler.h"
#include "startup/GameLoader.h"
#include "startup/ResUpdateMgr.h"

namespace Zentho::Sys {

using Zentho::util::LoggerHelper;

namespace {
// The pointer form of any_cast gives null on a type mismatch instead of throwing, so an absent
// argument and one of another type both read as empty text. Only a std::string matches; a stored
// const char* does not.
std::string TextArg(const ObjectArray& args, std::size_t i) {
    if (i >= args.size()) return {};
    if (auto* s = std::any_cast<std::string>(&args[i])) return *s;
    return {};
}

// Unlike TextArg, this lets the caller tell "absent or wrong type" from a real value. The type
// must match exactly: a 5 stored as a 64-bit integer is not found as std::int32_t.
template <class T>
std::optional<T> Arg(const ObjectArray& args, std::size_t i) {
    if (i >= args.size()) return std::nullopt;
    if (auto* v = std::any_cast<T>(&args[i])) return *v;
    return std::nullopt;
}
}  // namespace

CSEventMgr& CSEventMgr::Instance() {
    if (!instance_) instance_ = std::make_unique<CSEventMgr>();
    return *instance_;
}

// Listeners capture the raw this pointer, so they have to leave the bus before the object is
// destroyed.
void CSEventMgr::DisposeClass() {
    if (!instance_) return;
    instance_->RemoveListener();
    instance_.reset();
}

void CSEventMgr::AddToListenDict(const std::string& key, CSEventTool::EventBack func) {
    if (!listenIds_) listenIds_.emplace();
    // The old subscription goes first; overwriting its id would leave a listener on the bus that
    // could no longer be removed.
    if (listenIds_->count(key)) RemoveOneKey(key);
    (*listenIds_)[key] = CSEventTool::Add(key, std::move(func));
}

void CSEventMgr::RemoveOneKey(const std::string& key) {
    if (!listenIds_) return;
    auto it = listenIds_->find(key);
    if (it == listenIds_->end()) return;
    CSEventTool::Remove(key, it->second);
    listenIds_->erase(it);
}

void CSEventMgr::RemoveListener() {
    if (!listenIds_) return;
    for (const auto& [key, id] : *listenIds_) CSEventTool::Remove(key, id);
    listenIds_.reset();
}

void CSEventMgr::AddListener() {
    // Makes a repeated call start clean, which also drops a RESUPDATE_RESULT listener still
    // waiting for its answer.
    RemoveListener();
    AddToListenDict("START_SDK_INIT", [](const ObjectArray&) {
        if (LocalConfig::useSDK)
            GameLoader::StartChannelSdk();
        else
            CSEventTool::SendMain("SDK_INIT_COMPLETE", ObjectArray{true});
    });
    AddToListenDict("CHECK_HOT_LOGIN", [this](const ObjectArray&) { SelectZoneCheckCDN(); });
    AddToListenDict("START_LOGIN", [this](const ObjectArray&) { StartLoginFun(); });
    AddToListenDict("START_LOGIN_GATEWAY", [](const ObjectArray& args) {
        std::string why;
        const auto endpoint = Zentho::net::Endpoint::Parse(TextArg(args, 0), TextArg(args, 1), &why);
        // A bad endpoint ends here with the parser's reason, before a connection is tried.
        if (!endpoint) throw std::invalid_argument("START_LOGIN_GATEWAY: " + why);
        Zentho::net::ServerHandler::Instance().connectGateway(*endpoint);
    });
    AddToListenDict("CLOSE_LOGIN_SOCKET",
                    [](const ObjectArray&) { Zentho::net::ServerHandler::Instance().CloseLoginSocket(); });
    AddToListenDict("CLOSE_GATEWAY_SOCKET",
                    [](const ObjectArray&) { Zentho::net::ServerHandler::Instance().CloseGatewaySocket(); });
    AddToListenDict("REQUEST_SCAN_PARAM", [](const ObjectArray& args) {
        auto tex = Zentho::util::ScanMgr::CreateQR(TextArg(args, 0), 256, 256);
        if (tex)
            CSEventTool::Send("RETURN_QR_TEX", ObjectArray{true, tex});
        else
            CSEventTool::Send("RETURN_QR_TEX", ObjectArray{false});
    });
    AddToListenDict("OPEN_SCAN_QR", [](const ObjectArray&) { Zentho::util::AndroidUtil::ScanQrCode(); });
}

void CSEventMgr::SelectZoneCheckCDN() {
    if (LocalConfig::noUpdate) {
        StartLoginFun();
        return;
    }
    LocalConfig::gameLife = GameLifeType::CHECKHOT;
    // Subscribed before the check starts, so a result sent from inside that call is not missed.
    AddToListenDict("RESUPDATE_RESULT", [this](const ObjectArray& args) { OnCheckHotResult(args); });
    ResUpdateMgr::Instance()->LoadLocalVerAndCheckHot();
}

void CSEventMgr::OnCheckHotResult(const ObjectArray& args) {
    auto type = Arg<std::int32_t>(args, 0);
    // Results of other kinds share this event; they are passed over and the listener stays for the
    // right one.
    if (!type || *type != ResUpdateResultType::CHECK_HOT) return;
    RemoveOneKey("RESUPDATE_RESULT");
    // An absent or mistyped flag counts as failure, and login does not go on.
    if (!Arg<bool>(args, 1).value_or(false)) {
        CSEventTool::SendMain("CS_UPDATE_FAIL");
        return;
    }
    // Here an absent flag means no download. Arguments CHECK_HOT, true, anything, true lead to the
    // restart; with false last, login continues.
    const bool needDownload = Arg<bool>(args, 3).value_or(false);
    LoggerHelper::Debug(std::string("----OnCheckHotResult---") + (needDownload ? "True" : "False"));
    if (needDownload) {
        LocalConfig::isCheckHotLogin = true;
        CheckHotRestart();
    } else {
        LocalConfig::isCheckHotLogin = false;
        LocalConfig::gameLife = GameLifeType::LOGIN;
        StartLoginFun();
    }
}

void CSEventMgr::CheckHotRestart() {
    LoggerHelper::Debug("-----ShowVersionCheck------");
    CSEventTool::Send("CHECK_HOT_RESTART_GAME", ObjectArray{});
}

void CSEventMgr::StartLoginFun() {
    // With the SDK in use, the connection waits for a successful SDK login; until then the player
    // is sent back to the login screen.
    if (!LocalConfig::useSDK || LocalConfig::isSDKLoginSuccess)
        Zentho::net::ServerHandler::Instance().start();
    else
        CSEventTool::Send("RETURN_TO_LOGIN", ObjectArray{});
}

}  // namespace Zentho::Sys
