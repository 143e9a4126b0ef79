/*
 * Connects the game to the 360 hall's native library and to the aggregation server. The
 * constructor reads the player's parameters from the hall, so Init360Hall has to succeed first;
 * without it they stay empty. Requests go out through SendToSDK, and their answers come back on
 * the event bus to OnSDKWWWResult, which hands them to the init, login or order callback by key.
 * Login supplies the token that orders and role reports carry, and a successful order reply leads
 * to the hall's pay window.
 */
#include "platform/hall/Hall360HomeController.h"

#include <vector>

#include "engine/platform/DeviceInfo.h"
#include "foundation/CommonUtil.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"
#include "foundation/StringTools.h"
#include "platform/pc/WindowsHelper.h"
#include "runtime/CSEventTool.h"

namespace Zentho::Sys {

using util::LoggerHelper;

namespace {

// Empty pieces are kept: "a&&b" gives three pieces and an empty text gives one empty piece, so the
// result has at least one element.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(sep, start);
        out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return out;
}

std::string Trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

}  // namespace

std::string SDK360Helper::ReadGameParams(void* ge) {
    auto& lib = Engine::Hall360Library::Current();
    int size = lib.IGetGameParam_f(ge, nullptr, 0);
    if (size <= 0) return {};
    std::vector<char> buffer(static_cast<std::size_t>(size), '\0');
    int got = lib.IGetGameParam_f(ge, buffer.data(), size);
    if (got < 0) return {};
    // The reported count is capped at the buffer size: if size is 10 and got is 12, 10 bytes are
    // taken and nothing past the buffer is read.
    std::size_t n = std::min(static_cast<std::size_t>(got), buffer.size());
    std::string text(buffer.data(), n);
    // A count that includes the terminator would otherwise leave a NUL inside the last value.
    if (auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    return text;
}

bool SDK360Helper::BShowMiniPayWnd_f(void* ge, const std::string& chUserID, const std::string& chSkey,
                                     const std::string& chAmount, const std::string& chRid,
                                     const std::string& chPid, const std::string& strExtscp,
                                     const std::optional<std::string>& strPayKey) {
    // An absent pay key goes in as a null pointer, an empty one as an empty string. The text
    // pointers belong to the caller's strings and are only lent for this call.
    return Engine::Hall360Library::Current().BShowMiniPayWnd_f(
        ge, chUserID.c_str(), chSkey.c_str(), chAmount.c_str(), chRid.c_str(), chPid.c_str(),
        strExtscp.c_str(), strPayKey ? strPayKey->c_str() : nullptr);
}

void Hall360HomeController::Init360Hall() {
    // gKey is one of the environment settings, so they are applied before the engine starts.
    // hallInited becomes true only when the start succeeds and an interface pointer is returned,
    // which is why ReadHallParams tests the flag.
    ApplyHallSettingsFromEnvironment();
    hallInited = false;
    if (!SDK360Helper::GameEngine_Init_f(gKey, 2, WindowsHelper::GetProcessWnd())) return;
    m_pNativeObject = SDK360Helper::GameEngine_GetInterface_f();
    if (m_pNativeObject) hallInited = true;
}

Hall360HomeController::Hall360HomeController() {
    auto listen = [](double& id, const char* event, CSEventTool::EventBack fn) {
        if (id != -1) CSEventTool::Remove(event, id);
        id = CSEventTool::Add(event, std::move(fn));
    };
    listen(sdkWWWListenId, "QQHALL_WWWRESULT",
           CSEventTool::EventBack([this](const ObjectArray& a) { OnSDKWWWResult(a); }));
    // Registered like the QQ edition's, but this hall takes no progress reports.
    listen(biListenId, "QQ_HALL_BI", CSEventTool::EventBack([](const ObjectArray&) {}));
    // Created here so that the component whose Update polls the queue exists before the first
    // request.
    Hall360WWWPostController::Instance();
    ReadHallParams();
}

// The result handler captures this, so it has to leave the bus before the object is gone.
Hall360HomeController::~Hall360HomeController() {
    CSEventTool::Remove("QQHALL_WWWRESULT", sdkWWWListenId);
    CSEventTool::Remove("QQ_HALL_BI", biListenId);
}

void Hall360HomeController::ReadHallParams() {
    if (!hallInited) return;
    for (const auto& piece : Split(SDK360Helper::ReadGameParams(m_pNativeObject), '&')) {
        auto parts = Split(piece, '=');
        // For "uid=42&flag" the first piece sets uid to 42 and the second, having no value part,
        // is skipped. Names not listed below are ignored.
        if (parts.size() < 2) continue;
        const std::string& name = parts[0];
        const std::string& value = parts[1];
        if (name == "uid")
            uid = value;
        else if (name == "exts")
            exts = value;
        else if (name == "micro")
            micro = value;
        else if (name == "is_adult")
            isAdult = value;
    }
}

// Built on the first call and cached, so later changes to uid, the ids or LocalConfig::ver do not
// reach it. The hall parameters must therefore be read before that call, since imei and devId are
// taken from uid.
const ParamMap& Hall360HomeController::commonParamDict() {
    if (!_commonParamDict) {
        ParamMap m;
        m.Put("gameId", gameId);
        m.Put("channelId", channelId);
        m.Put("subGameId", subGameId);
        m.Put("platformId", "2");
        m.Put("imei", uid);
        m.Put("devId", util::CommonUtil::Md5Sum(uid));
        m.Put("sdkVersion", sdkVersion);
        m.Put("buildVersion", LocalConfig::ver);
        m.Put("os", "pc");
        m.Put("sysVersion", "pc");
        m.Put("resolution", "1080*1920");
        m.Put("memorySize", std::to_string(Engine::DeviceInfo::Get().systemMemorySize));
        m.Put("sim", "false");
        _commonParamDict = std::move(m);
    }
    return *_commonParamDict;
}

void Hall360HomeController::SendToSDK(const std::string& method, const ParamMap* args) {
    // A copy, so that the values of one request do not remain in the cache. Put replaces equal
    // names: a request's own value wins over a common one, and method, set last, wins over both.
    ParamMap val = commonParamDict();
    if (args)
        for (const auto& [k, v] : args->entries()) val.Put(k, v);
    val.Put("method", method);
    LoggerHelper::Debug("SendToSDK:" + method);
    Hall360WWWPostController::Send(method, val);
}

void Hall360HomeController::InitSDK(const std::string&, const std::string&, const std::string&,
                                    const std::string&) {
    SendToSDK("init", nullptr);
}

void Hall360HomeController::OnSDKWWWResult(const ObjectArray& a) {
    std::string key = args::Text(a, 0);
    // The type is tested first because any_cast throws on another type; a missing or non-bool flag
    // counts as failure.
    bool ok = a.size() > 1 && a[1].type() == typeid(bool) && std::any_cast<bool>(a[1]);
    std::string text = args::Text(a, 2);
    if (!ok) {
        LoggerHelper::Error("OnSDKWWWResult Fail:" + key + " " + text, false);
        // A failed init must still be answered; a failed login or order ends with the log line.
        if (key == "init") InitSDKFail();
        return;
    }
    if (key == "init")
        InitSDKCallBack(text);
    else if (key == "login")
        OnLoginCallBack(text);
    else if (key == "createAndroidOrder")
        OnZFCallBack(text);
}

void Hall360HomeController::InitSDKCallBack(const std::string& result) {
    std::optional<std::string> channelName;
    try {
        channelName = ReadHallInit(result);
    } catch (const ReplyError& e) {
        LogBadReply("init", e);
    }
    // Empty both for a server error code and for an unreadable reply. The LocalConfig fields below
    // are set before SendInitComplete so that its listeners find them filled.
    if (!channelName) return InitSDKFail();
    LocalConfig::channelName = *channelName;
    LocalConfig::channelId = channelId;
    LocalConfig::gameId = gameId;
    LocalConfig::subGameId = subGameId;
    LocalConfig::SDKInit = true;
    SendInitComplete(true);
}

void Hall360HomeController::InitSDKFail() {
    LoggerHelper::Debug("init fail");
    LocalConfig::SDKInit = false;
    SendInitComplete(false);
}

void Hall360HomeController::Login(const std::string&) {
    nlohmann::ordered_json ext;
    ext["uid"] = uid;
    ext["exts"] = exts;
    ParamMap p;
    p.Put("ext", args::Dump(ext));
    SendToSDK("login", &p);
}

void Hall360HomeController::Logout(const std::string&) {
    CSEventTool::Send("RETURN_TO_LOGIN");
}

void Hall360HomeController::OnLoginCallBack(const std::string& result) {
    HallLoginReply r;
    try {
        r = ReadHallLogin(result);
    } catch (const ReplyError& e) {
        LogBadReply("login", e);
        return;
    }
    if (r.errorCode != 0) {
        CSEventTool::Send("QQ_RETURN_ERROR", {r.errorCode, r.errorMsg});
        return;
    }
    // These ids are the controller's own; ReadHallLogin leaves them blank. The channel name is the
    // one the init reply stored.
    r.info.channelId = channelId;
    r.info.gameId = gameId;
    r.info.subGameId = subGameId;
    r.info.channel = LocalConfig::channelName;
    // Kept for ZF and ExtDataQZ, which put it into their requests.
    token = r.token;
    RecordLogin(std::move(r.info));
}

void Hall360HomeController::ZF(const ObjectArray& a) {
    static const char* names[] = {"cpOrderId", "serverId",  "serverName",  "roleId",     "roleLevel",
                                  "roleName",  "productId", "productName", "customInfo", "totalFee"};
    std::vector<std::string> v;
    for (std::size_t i = 0; i < 10; ++i) v.push_back(args::Text(a, i));
    ParamMap p;
    p.Put("token", token);
    // Arguments 0 to 9 follow the order of names. productDes has no argument of its own and
    // repeats the product name at index 7.
    for (std::size_t i = 0; i < 8; ++i) p.Put(names[i], v[i]);
    p.Put("productDes", v[7]);
    for (std::size_t i = 8; i < 10; ++i) p.Put(names[i], v[i]);
    nlohmann::ordered_json userInfo;
    userInfo["qid"] = uid;
    userInfo["micro"] = micro;
    p.Put("userInfo", args::Dump(userInfo));
    SendToSDK("createAndroidOrder", &p);
}

void Hall360HomeController::OnZFCallBack(const std::string& result) {
    std::string orderUrl, sig;
    try {
        auto j = reply::ParseObject(result);
        std::int32_t code = reply::Int(j, "errorCode");
        if (code != 0) {
            CSEventTool::Send("QQ_RETURN_ERROR", {code, reply::Text(j, "errorMsg")});
            return;
        }
        const auto& ext = reply::Object(reply::Object(j, "data"), "ext");
        orderUrl = reply::Text(ext, "order_url");
        sig = reply::Text(ext, "ext_sig");
    } catch (const ReplyError& e) {
        LogBadReply("createAndroidOrder", e);
        return;
    }
    auto payKey = ::StringTools::DecryptDES(sig, orderKey);
    TryCallZF(orderUrl, payKey);
}

void Hall360HomeController::TryCallZF(const std::string& url, const std::optional<std::string>& key) {
    void* ge = SDK360Helper::GameEngine_GetInterface_f();
    std::string amount, rid, pid, extsCp;
    // The pieces fill locals, except skey, which goes to the member sKey: a URL without it uses
    // the value already held there. Parsing comes before the null check, so sKey is updated even
    // when no engine is available.
    for (const auto& piece : Split(url, '&')) {
        if (piece.find('=') == std::string::npos) continue;
        auto parts = Split(piece, '=');
        if (parts.size() < 2) continue;
        std::string name = Trim(parts[0]);
        std::string value = Trim(parts[1]);
        if (name == "amount")
            amount = value;
        else if (name == "rid")
            rid = value;
        else if (name == "pid")
            pid = value;
        else if (name == "exts_cp")
            extsCp = value;
        else if (name == "skey")
            sKey = value;
    }
    if (!ge) return;
    (void)SDK360Helper::BShowMiniPayWnd_f(ge, uid, sKey, amount, rid, pid, extsCp, key);
}

void Hall360HomeController::ExtDataQZ(const ObjectArray& a) {
    if (auto report = BuildRoleReport(a, token)) SendToSDK("reportRole", &*report);
}

}  // namespace Zentho::Sys
