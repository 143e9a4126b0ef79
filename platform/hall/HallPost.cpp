/*
 * Forms, signs, queues and reports the halls' form posts, and reads the init and login replies the
 * editions share. Send makes sure the polling component exists and adds the request to that
 * edition's queue; the component's Update then polls the queue and raises "QQHALL_WWWRESULT" with
 * key, success flag and text. Each of the two queues has its own address and key settings, while
 * the signing and the scene object are shared. Settings have to be applied before the first Send,
 * because address and key are read at that moment.
 */
#include "platform/hall/HallPost.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/SceneObject.h"
#include "foundation/CommonUtil.h"
#include "foundation/CultureSort.h"
#include "foundation/LoggerHelper.h"
#include "platform/hall/Hall360HomeController.h"
#include "platform/hall/QQHallHomeController.h"
#include "runtime/CSEventTool.h"

namespace Zentho::Sys {

using util::LoggerHelper;

// A repeated key changes its value in place and keeps its position, so each key occurs once in the
// body and in the signed text.
void ParamMap::Put(const std::string& key, std::string value) {
    for (auto& [k, v] : entries_)
        if (k == key) {
            v = std::move(value);
            return;
        }
    entries_.emplace_back(key, std::move(value));
}

// The pointer leads into the map's own storage, so use it before the next Put.
const std::string* ParamMap::Find(std::string_view key) const {
    for (const auto& [k, v] : entries_)
        if (k == key) return &v;
    return nullptr;
}

// ASCII letters, digits and - _ . ~ stay as they are; other bytes become a percent sign and two
// hex digits. A space gives %20, and the two UTF-8 bytes of é give %C3%A9.
std::string EscapeDataString(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (char ch : text) {
        // Without the cast a byte above 127 could be negative, and c >> 4 would index outside hex.
        auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// The sort follows culture rules rather than byte values, and GetSign depends on it: another order
// gives another signature.
std::vector<std::string> RootCollatedKeys(const ParamMap& args) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : args.entries()) keys.push_back(k);
    return Zentho::util::CultureSortedKeys(std::move(keys));
}

namespace {

template <class T>
T* FindOrCreate() {
    // Both post components sit on one object, so whichever is needed first creates it, and
    // destroying it ends both.
    Engine::SceneObject* go = Engine::SceneObject::Find(QQHallWWWPostController::kObjectName);
    if (!go) {
        go = Engine::SceneObject::Create(QQHallWWWPostController::kObjectName);
        go->DontDestroyOnLoad();
    }
    return go->GetOrAddComponent<T>();
}

Engine::WeakRef<QQHallWWWPostController> g_qq;
Engine::WeakRef<Hall360WWWPostController> g_360;
// The transfer engine is started first so that it outlives the queues at exit.
HallPostQueue& QQQueue() {
    static HallPostQueue q = (Engine::WebRequest::Poll(), HallPostQueue{});
    return q;
}
HallPostQueue& Queue360() {
    static HallPostQueue q = (Engine::WebRequest::Poll(), HallPostQueue{});
    return q;
}

}  // namespace

void ApplyHallSettingsFromEnvironment() {
    auto set = [](const char* name, std::string& field) {
        // An unset variable keeps the field's present value; one set to an empty text overwrites
        // it.
        if (const char* v = std::getenv(name)) field = v;
    };
    set("ZENTHO_QQ_SDK_URL", QQHallWWWPostController::sdkURL);
    set("ZENTHO_QQ_API_KEY", QQHallWWWPostController::apiKey);
    set("ZENTHO_QQ_FILTER_URL", QQHallWWWPostController::filterWordURL);
    set("ZENTHO_QQ_PAY_URL", QQHallHomeController::payPageURL);
    set("ZENTHO_360_SDK_URL", Hall360WWWPostController::sdkURL);
    set("ZENTHO_360_API_KEY", Hall360WWWPostController::apiKey);
    set("ZENTHO_360_GAME_KEY", Hall360HomeController::gKey);
    set("ZENTHO_360_ORDER_KEY", Hall360HomeController::orderKey);
}

HallLoginReply ReadHallLogin(const std::string& text) {
    HallLoginReply r;
    auto j = reply::ParseObject(text);
    r.errorCode = reply::Int(j, "errorCode");
    if (r.errorCode != 0) {
        r.errorMsg = reply::Text(j, "errorMsg");
        return r;
    }
    const auto& data = reply::Object(j, "data");
    r.info.userName = reply::Text(data, "username");
    r.info.uid = reply::ScalarText(reply::Value(data, "userId"), "userId");
    r.info.sessionId = reply::Text(data, "accessToken");
    r.info.channelUid = reply::Text(data, "channelUid");
    r.info.extendInfo = reply::Value(data, "ext");
    r.token = reply::Text(data, "token");
    return r;
}

std::optional<std::string> ReadHallInit(const std::string& text) {
    auto j = reply::ParseObject(text);
    // A server error gives nullopt, an unreadable reply throws ReplyError; the callers turn both
    // into a failed init.
    if (reply::Int(j, "errorCode") != 0) return std::nullopt;
    return reply::Text(reply::Object(j, "data"), "channelName");
}

std::optional<ParamMap> BuildRoleReport(const ObjectArray& a, const std::string& token) {
    static const std::pair<const char*, const char*> codes[] = {
        {"startGame", "1"}, {"levelUp", "2"},      {"createRole", "3"},
        {"logout", "4"},    {"selectServer", "5"}, {"changeAccount", "6"}};
    std::string action = args::Text(a, 0);
    const char* code = nullptr;
    for (const auto& [name, c] : codes)
        if (action == name) code = c;
    // For example levelUp gives code 2; an action outside the table gives no report.
    if (!code) return std::nullopt;
    nlohmann::ordered_json pairs = nlohmann::ordered_json::object();
    args::AddPairs(pairs, a, false);
    auto pick = [&pairs](const char* key, const char* fallback) {
        auto it = pairs.find(key);
        // A missing pair takes the fallback. A present one has to be a JSON string, since get
        // throws on another type.
        return it == pairs.end() ? std::string(fallback) : it->get<std::string>();
    };
    ParamMap m;
    m.Put("token", token);
    m.Put("serverId", pick("serverID", "0"));
    m.Put("serverName", pick("serverName", ""));
    m.Put("roleId", pick("roleID", "0"));
    m.Put("roleName", pick("roleName", ""));
    m.Put("createRoleTime", pick("createRoleTime", "0"));
    m.Put("jhMNum", pick("coinNum", "0"));
    m.Put("roleChangeTime", "0");
    m.Put("roleLevel", pick("roleLevel", "0"));
    m.Put("vipLevel", pick("vipLevel", "0"));
    m.Put("uploadRoleAction", code);
    return m;
}

void HallPostQueue::Post(const std::string& key, const std::string& url, const ParamMap& val,
                         const std::string& md5) {
    std::string body;
    for (const auto& [k, v] : val.entries()) {
        if (!body.empty()) body += '&';
        // Names and values are escaped here, while the signature below covers the unescaped ones.
        // A single pair a with the value "1 2" goes out as a=1%202&sign= followed by the
        // signature.
        body += EscapeDataString(k) + "=" + EscapeDataString(v);
    }
    if (!body.empty()) body += '&';
    body += "sign=" + QQHallWWWPostController::GetSign(val, md5);
    auto request = Engine::WebRequest::Post(url, std::move(body), "application/x-www-form-urlencoded");
    for (auto& [k, r] : pending_)
        if (k == key) {
            r = std::move(request);  // the older request is aborted and never reported
            return;
        }
    pending_.emplace_back(key, std::move(request));
}

void HallPostQueue::Poll(const char* logPrefix) {
    if (pending_.empty()) return;
    // Finished requests are moved out before any event is sent, because a listener that posts a
    // new request or clears the queue would otherwise change pending_ during the walk.
    std::vector<std::pair<std::string, std::unique_ptr<Engine::WebRequest>>> done;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->second->isDone()) {
            done.push_back(std::move(*it));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [key, request] : done) {
        if (logPrefix) LoggerHelper::Debug(std::string(logPrefix) + key);
        if (!request->error().empty())
            CSEventTool::Send("QQHALL_WWWRESULT", {key, false, request->error()});
        else
            CSEventTool::Send("QQHALL_WWWRESULT", {key, true, request->text()});
    }
}

QQHallWWWPostController* QQHallWWWPostController::Instance() {
    if (auto* c = g_qq.get()) return c;
    auto* c = FindOrCreate<QQHallWWWPostController>();
    g_qq = c;
    return c;
}

void QQHallWWWPostController::Send(const std::string& key, const ParamMap& val) {
    // Without the component nothing would poll the queue, and the result would not be reported.
    Instance();
    QQQueue().Post(key, sdkURL, val, apiKey);
}

void QQHallWWWPostController::SendFilterWord(const std::string& key, const ParamMap& val) {
    Instance();
    static bool warned = false;
    if (!warned && filterWordURL.rfind("http://", 0) == 0) {
        warned = true;
        LoggerHelper::Warning("the word-filter endpoint is plain http: the open key travels in clear", false);
    }
    QQQueue().Post(key, filterWordURL, val, apiKey);
}

std::string QQHallWWWPostController::GetSign(const ParamMap& args, const std::string& md5) {
    // Without a key the sign field goes out empty.
    if (md5.empty()) return {};
    // The server's scheme: pairs without separators and unescaped, the key appended.
    std::string text;
    // With b=2 and a=1 in the map and the key K, the hashed text is a=1b=2K. The keys come from
    // args itself, so Find has an entry for each.
    for (const auto& key : RootCollatedKeys(args)) text += key + "=" + *args.Find(key);
    return util::CommonUtil::Md5Sum(text + md5);
}

void QQHallWWWPostController::DisposeClass() {
    // The component goes first, then the reference is reset so that the next Instance builds a new
    // one; requests still pending are dropped without an event.
    if (auto* c = g_qq.get()) Engine::Object::Destroy(c->sceneObject());
    g_qq = nullptr;
    QQQueue().Clear();
}

std::size_t QQHallWWWPostController::pendingCount() {
    return QQQueue().pendingCount();
}

void QQHallWWWPostController::Update() {
    QQQueue().Poll(nullptr);
}

void QQHallWWWPostController::OnDestroy() {
    // Pending requests end with the component that would have reported them.
    QQQueue().Clear();
}

Hall360WWWPostController* Hall360WWWPostController::Instance() {
    if (auto* c = g_360.get()) return c;
    auto* c = FindOrCreate<Hall360WWWPostController>();
    g_360 = c;
    return c;
}

void Hall360WWWPostController::Send(const std::string& key, const ParamMap& val) {
    Instance();
    Queue360().Post(key, sdkURL, val, apiKey);
}

void Hall360WWWPostController::DisposeClass() {
    if (auto* c = g_360.get()) Engine::Object::Destroy(c->sceneObject());
    g_360 = nullptr;
    Queue360().Clear();
}

void Hall360WWWPostController::Update() {
    // The prefix turns on a log line for each finished request, which the QQ queue leaves out.
    Queue360().Poll("Post SendWWWResult:");
}

void Hall360WWWPostController::OnDestroy() {
    Queue360().Clear();
}

}  // namespace Zentho::Sys
