/*
 * Routes traffic both ways between the program and one channel controller. Instance attaches the
 * facade to a persistent scene object, and Awake hooks up the logger, the permission query and the
 * host's replies. Init later picks the controller, subscribes to the named events and starts the
 * SDK, in that order. Events and replies then go to whatever the shared controller pointer holds
 * at that moment, and are dropped while it is null.
 */
#include "platform/HomeMgr.h"

#include "engine/core/SceneObject.h"
#include "engine/platform/Application.h"
#include "foundation/CommonUtil.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"
#include "foundation/StringTools.h"
#include "platform/AnZhuoHomeController.h"
#include "platform/PingGuoHomeController.h"
#include "platform/hall/Hall360HomeController.h"
#include "platform/hall/QQHallHomeController.h"
#include "platform/lua/PlatformBindings.h"

namespace Zentho::Sys {

namespace {
// Does not keep the facade alive. The hooks set in Awake look the facade up here on each call
// instead of capturing `this`, so they find null once it is gone.
Engine::WeakRef<HomeMgr> g_instance;
}

// The first lookup is the quick path. Everything below it runs when no live facade is known, so
// also again after one was destroyed.
HomeMgr* HomeMgr::Instance() {
    if (HomeMgr* h = g_instance.get()) return h;
    InstallLuaBindings();
    Engine::SceneObject* root = Engine::SceneObject::Find(kObjectName);
    if (!root) {
        root = Engine::SceneObject::Create(kObjectName);
        root->DontDestroyOnLoad();
    }
    HomeMgr* h = root->GetOrAddComponent<HomeMgr>();
    g_instance = h;
    return h;
}

template <class F>
void HomeMgr::OnHostReply(const char* method, F&& forward) {
    // The handler owns its copy of `forward` and looks at the controller when a reply arrives, so
    // binding in Awake works although Init chooses the controller later.
    BindMethod(method, [this, method, forward = std::forward<F>(forward)](const std::any& arg) {
        if (!controller) return;
        std::string text;
        // The pointer form of any_cast gives null on a type mismatch instead of throwing, so a
        // reply that carries no std::string still reaches the controller, as empty text.
        if (auto* s = std::any_cast<std::string>(&arg)) text = *s;
        try {
            forward(*controller, text);
        } catch (const std::exception& e) {
            util::LoggerHelper::Error(std::string(method) + " failed: " + e.what(), false);
        }
    });
}

void HomeMgr::Awake() {
    // The logger and CommonUtil sit below this layer: they reach the facade only through their hooks.
    util::LoggerHelper::SetReporter(
        [](const std::string& title, const std::string& message, const std::string& stack) {
            if (HomeMgr* h = g_instance.get()) h->ReportException(title, message, stack);
        });
    util::CommonUtil::hooks().getPermission = [](const std::string& permission, const std::string& desc) {
        // Without a facade the answer is true, the same as GetPermission gives without a
        // controller.
        HomeMgr* h = g_instance.get();
        return h ? h->GetPermission(permission, desc) : true;
    };
    OnHostReply("InitCallBack", [](BaseHomeController& c, const std::string& r) { c.InitSDKCallBack(r); });
    OnHostReply("LoginCallBack", [](BaseHomeController& c, const std::string& r) { c.OnLoginCallBack(r); });
    OnHostReply("ZFCallBack", [](BaseHomeController& c, const std::string& r) { c.OnZFCallBack(r); });
    OnHostReply("ExitCallBack", [](BaseHomeController& c, const std::string& r) { c.ExitCallback(r); });
    OnHostReply("OnCallExtMethodResult",
                [](BaseHomeController& c, const std::string& r) { c.OnCallExtMethodCallBack(r); });
    BindMethod("SendBIDataCallback", [](const std::any&) {});
}

void HomeMgr::OnDestroy() {
    // The hooks are global, so they are cleared only if this is the registered facade or none is
    // alive. A duplicate being destroyed leaves the hooks of the live one in place.
    if (g_instance.get() == this || !g_instance.alive()) {
        util::LoggerHelper::SetReporter({});
        util::CommonUtil::hooks().getPermission = nullptr;
    }
    BaseMonoClass::OnDestroy();
}

void HomeMgr::setIsLogin(bool value) {
    _isLogin = value;
    LocalConfig::isSDKLoginSuccess = value;
}

void HomeMgr::Init() {
    // Without useSDK no controller is ever created here, so the forwarding methods do nothing and
    // GetPermission answers true.
    if (!LocalConfig::useSDK) return;
    StartInitSDK();
}

void HomeMgr::StartInitSDK() {
    // Every branch of InitController assigns a controller, which is why the InitSDK call below
    // needs no null check.
    InitController();
    InitListener();
    // These names must match the strings bound in Awake exactly, since the host addresses its
    // replies by method name.
    controller->InitSDK(kObjectName, "InitCallBack", "LoginCallBack", "ZFCallBack");
}

void HomeMgr::InitController() {
    LocalConfig::sdkPlatform = GetMetaValue("sdk_platform");
    // The PC halls and iOS cannot be told apart by a manifest: their flags and the platform decide first.
    // Both hall editions use the request object "QQHallWWWPostController", so one runs per process.
    if (LocalConfig::isQQPC || LocalConfig::is360PC) ApplyHallSettingsFromEnvironment();
    // The first match wins: with isQQPC set, an sdk_platform of "qz" still gives the QQ hall
    // controller. An empty or unknown value on a platform other than iOS ends at the plain
    // BaseHomeController.
    if (LocalConfig::isQQPC) {
        if (LocalConfig::is360PC)
            util::LoggerHelper::Warning("both isQQPC and is360PC are set: running the QQ hall edition",
                                        false);
        controller = std::make_shared<QQHallHomeController>();
    } else if (LocalConfig::is360PC) {
        controller = std::make_shared<Hall360HomeController>();
    } else if (Engine::Application::platform() == Engine::RuntimePlatform::IPhonePlayer) {
        controller = std::make_shared<PingGuoHomeController>();
    } else if (LocalConfig::sdkPlatform == "tavok") {
        controller = std::make_shared<TVHomeController>();
    } else if (LocalConfig::sdkPlatform == "qz") {
        controller = std::make_shared<QZHomeController>();
    } else {
        controller = std::make_shared<BaseHomeController>();
    }
}

void HomeMgr::InitListener() {
    // Wraps a controller call as an event callback. It captures the facade, not the controller, so
    // a controller assigned later is used without subscribing again.
    auto with = [this](auto fn) {
        return CSEventTool::EventBack([this, fn](const ObjectArray& a) {
            if (controller) fn(*controller, a);
        });
    };
    AddEventListen("LOGIN_SDK",
                   with([](BaseHomeController& c, const ObjectArray& a) { c.Login(args::Text(a, 0)); }));
    AddEventListen("LOGOUT_SDK",
                   with([](BaseHomeController& c, const ObjectArray& a) { c.Logout(args::Text(a, 0)); }));
    AddEventListen("EXIT_GAME_SDK",
                   with([](BaseHomeController& c, const ObjectArray&) { c.ExitGame(kObjectName); }));
    AddEventListen("PAY_SDK", with([](BaseHomeController& c, const ObjectArray& a) { c.ZF(a); }));
    AddEventListen("EXTDATA_TV", with([](BaseHomeController& c, const ObjectArray& a) { c.ExtDataTV(a); }));
    AddEventListen("EXTDATA_QZ", with([](BaseHomeController& c, const ObjectArray& a) { c.ExtDataQZ(a); }));
    AddEventListen("SEND_BI",
                   with([](BaseHomeController& c, const ObjectArray& a) { c.SendBI(kObjectName, a); }));
    AddEventListen("CALL_EXTMOTHED",
                   with([](BaseHomeController& c, const ObjectArray& a) { c.CallExtMethod(a); }));
    // Subscribed with an empty handler, so the event is accepted and nothing happens.
    AddEventListen("CALL_PROJECT_MOTHED", CSEventTool::EventBack([](const ObjectArray&) {}));
}

void HomeMgr::SendQQBI(double val) {
    if (!LocalConfig::useSDK || !LocalConfig::isQQPC) return;
    // Sent as an event, not through the controller pointer, so this static method works without a
    // facade instance.
    CSEventTool::Send("QQ_HALL_BI", {::StringTools::ToText(val)});
}

void HomeMgr::ReportException(const std::string& exceptionName, const std::string& exceptionMsg,
                              const std::string& stackTrace) {
    // Errors logged before Init has chosen a controller are not reported.
    if (!controller) return;
    // An error line here would come straight back: a failing report is dropped.
    try {
        controller->ReportException(exceptionName, exceptionMsg, stackTrace);
    } catch (const std::exception&) {
    }
}

bool HomeMgr::GetPermission(const std::string& permission, const std::string& desc) {
    return controller ? controller->GetPermission(permission, desc) : true;
}

void HomeMgr::SetBuglyData(const std::string& key, const std::string& value) {
    if (controller) controller->SetBuglyData(key, value);
}

void HomeMgr::ReleaseRes() {
    if (controller) controller->ReleaseRes();
}

std::string HomeMgr::GetMetaValue(const std::string& key) {
    Engine::HostValue v = Engine::HostActivity::Current().Call("GetMetaDataValue", {key});
    // A reply of another type than string becomes empty text, which InitController treats like an
    // unknown channel.
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return {};
}

}  // namespace Zentho::Sys
