/*
 * Takes the player's identity from the command line, then uses it both to open the hall's local
 * WebSocket and to fill the signed requests to the aggregation server. InitSDK has to come first,
 * because the shared parameter set is built once, on first use, and keeps the openId it finds
 * then. Requests leave through SendToSDK or the word filter's own sender, and their replies come
 * back later as text to OnZFCallBack and OnOtherResult. The socket handlers act on the game
 * through bus events; one of these, QQ_QUIT_BACK, is also listened to here and closes the socket.
 */
#include "platform/hall/QQHallHomeController.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/loop/Time.h"
#include "engine/platform/Application.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/SafeFile.h"
#include "foundation/CommonUtil.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"
#include "foundation/OutsideText.h"
#include "foundation/Regex.h"
#include "runtime/CSEventTool.h"

namespace Zentho::Sys {

using util::LoggerHelper;

namespace {

// Returns the whole match, not a capture group, so the callers' patterns keep the "name=" prefix
// out with a lookbehind. No match gives nullopt, which Has treats like an empty value.
std::optional<std::string> FirstMatch(const std::string& text, const char* pattern) {
    auto m = util::Regex::FirstMatch(text, pattern);
    if (!m) return std::nullopt;
    return m->value;
}

// Replaces the first occurrence only; a text without the mark comes back unchanged.
std::string Replace(std::string text, std::string_view mark, const std::string& value) {
    if (auto at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), value);
    return text;
}

bool Has(const std::optional<std::string>& v) {
    return v && !v->empty();
}

// A hall frame is quoted in a log line up to this many bytes (byte frames as hex), with its full size when
// cut, so a hostile hall cannot fill the log.
constexpr std::size_t kQuoteBytes = 160;

// A short frame of printable text keeps its line as it came; anything else is quoted (control bytes escaped).
std::string QuoteText(const std::string& text) {
    // The cast to unsigned keeps UTF-8 bytes from 0x80 up from comparing as negative and being
    // taken for control bytes, so Chinese text still counts as plain.
    const bool plain = text.size() <= kQuoteBytes && std::none_of(text.begin(), text.end(), [](char c) {
                           return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
                       });
    return plain ? text : Zentho::util::QuoteOutside(text, kQuoteBytes);
}

std::string QuoteHex(const std::vector<std::uint8_t>& data) {
    static constexpr char kDigits[] = "0123456789abcdef";
    // Each byte takes two digits, so half the limit in bytes fills it: a 100-byte frame shows its
    // first 80 bytes as 160 digits and then "...", which is the 163 characters reserved below.
    const std::size_t n = std::min(data.size(), kQuoteBytes / 2);
    std::string out;
    out.reserve(2 * n + 3);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(kDigits[data[i] >> 4]);
        out.push_back(kDigits[data[i] & 0xF]);
    }
    if (n < data.size()) out += "...";
    return out;
}

}  // namespace

// Each handler captures this, so the ids stored by Listen are needed again in the destructor to
// take exactly these handlers off the bus.
QQHallHomeController::QQHallHomeController() : HallHomeController("235", "1978") {
    Listen(filterWordListenId, "CHECK_QQ_FILTER_WORD",
           CSEventTool::EventBack([this](const ObjectArray& a) { CheckFilterWord(a); }));
    Listen(qqbiListenId, "QQ_HALL_BI", CSEventTool::EventBack([this](const ObjectArray& a) { SendQQBI(a); }));
    Listen(qqExitListenId, "QQ_QUIT_BACK",
           CSEventTool::EventBack([this](const ObjectArray&) { OnAppQuit(); }));
    QQHallWWWPostController::Instance();
}

QQHallHomeController::~QQHallHomeController() {
    // A replaced controller must not stay on the bus.
    CSEventTool::Remove("CHECK_QQ_FILTER_WORD", filterWordListenId);
    CSEventTool::Remove("QQ_HALL_BI", qqbiListenId);
    CSEventTool::Remove("QQ_QUIT_BACK", qqExitListenId);
    // The listeners are already gone here, so a QQ_QUIT_BACK raised while the socket closes can't
    // call back into this half-destroyed object.
    if (socket) socket->Close();
}

// Built on the first call and then reused, so a later change of openId, channelId or the other
// fields doesn't show in it. The first call therefore has to follow ReadCommandArgs. Callers get a
// reference to the cached set and must copy it before adding their own parameters, as SendToSDK
// does.
const ParamMap& QQHallHomeController::commonParamDict() {
    if (!_commonParamDict) {
        ParamMap m;
        std::string id = openId.value_or("");
        m.Put("gameId", gameId);
        m.Put("channelId", channelId);
        m.Put("subGameId", subGameId);
        m.Put("platformId", "2");
        m.Put("imei", id);
        m.Put("devId", util::CommonUtil::Md5Sum(id));
        m.Put("sdkVersion", sdkVersion);
        m.Put("buildVersion", LocalConfig::ver);
        m.Put("os", "pc");
        _commonParamDict = std::move(m);
    }
    return *_commonParamDict;
}

// Each argument is tested by its prefix, so "pfkey=" isn't taken for "key=". The port's pattern
// also stops at a comma: "port=8080,x" gives "8080". All four values must be present and not
// empty, or the method logs an error and returns false; values already read stay in their fields.
bool QQHallHomeController::ReadCommandArgs() {
    const auto& argv = Engine::Application::commandLine();
    std::string whole;
    for (const auto& a : argv) whole += (whole.empty() ? "" : " ") + a;
    if (whole.empty()) {
        LoggerHelper::Error("启动命令行参数为空! 请检查测试环境", false);
        return false;
    }
    for (const auto& arg : argv) {
        if (arg.starts_with("id=")) openId = FirstMatch(arg, R"((?<=id\=)[^ ]+)");
        if (arg.starts_with("key=")) openKey = FirstMatch(arg, R"((?<=^key\=)[^ ]+)");
        if (arg.starts_with("pfkey=")) pfKey = FirstMatch(arg, R"((?<=pfkey\=)[^ ]+)");
        if (arg.starts_with("port=")) Port = FirstMatch(arg, R"((?<=port\=)[^ ,]+)");
    }
    if (!Has(openId) || !Has(openKey) || !Has(pfKey) || !Has(Port)) {
        LoggerHelper::Error("没检查到有输入的openId信息", false);
        return false;
    }
    return true;
}

void QQHallHomeController::ConnectToQQHall() {
    if (socket && socket->state() != Engine::HallWebSocket::State::Closed) return;
    address = Replace(Replace(url, "{0}", Port.value_or("")), "{1}", openId.value_or(""));
    Engine::HallWebSocket::Handlers h;
    h.onOpen = [this] { LoggerHelper::Debug("Connected: " + address); };
    // Byte frames are only logged. They share the per-frame log allowance with the text frames
    // below.
    h.onBytes = [this](const std::vector<std::uint8_t>& data) {
        if (NoteDetail())
            LoggerHelper::Debug("Receive Bytes (" + std::to_string(data.size()) + "): " + QuoteHex(data));
    };
    h.onText = [this](const std::string& text) {
        if (NoteDetail()) LoggerHelper::Debug("Receive: " + QuoteText(text));
        // Only the "boss_key" command has an effect: show 1 brings the window up and any other
        // number minimises it. The event is sent after the try block, so an exception from a
        // listener isn't logged as a bad hall message.
        std::int32_t show = 0;
        try {
            auto j = reply::ParseObject(text);
            if (reply::Text(j, "cmd") != "boss_key") return;
            show = reply::Int(j, "show");
        } catch (const ReplyError& e) {
            LogBadReply("hall message", e);
            return;
        }
        CSEventTool::Send(show == 1 ? "FORCE_MAX_WINDOW" : "FORCE_MIN_WINDOW");
    };
    // The hall's end quits the game: its line is kept in release log mode too.
    h.onClose = [this](int code, const std::string& reason) {
        // Ends the pass first, so the count of suppressed messages is logged before the closing
        // line rather than lost.
        EndDetailPass();
        LoggerHelper::Critical("Closed: StatusCode: " + std::to_string(code) +
                               ", Reason: " + QuoteText(reason) + "; the hall closed, the game quits");
        CSEventTool::Send("QQ_QUIT_BACK");
    };
    h.onError = [this](const std::string& message) {
        EndDetailPass();
        LoggerHelper::Critical("Error: " + QuoteText(message) +
                               "; the hall connection failed, the game quits");
        CSEventTool::Send("QQ_QUIT_BACK");
    };
    // The handlers are complete before Connect runs, so no early event is missed. When Create
    // throws, socket keeps its former value and InitSDK still goes on to send its request.
    try {
        socket = Engine::HallWebSocket::Create(address, std::move(h));
    } catch (const std::invalid_argument& e) {
        // Only this machine on a port 1-65535: anything else from the command line is refused.
        LoggerHelper::Error(std::string("hall address refused: ") + e.what(), false);
        return;
    }
    LoggerHelper::Debug("Connecting...");
    socket->Connect();
}

void QQHallHomeController::InitSDK(const std::string&, const std::string&, const std::string&,
                                   const std::string&) {
    if (!ReadCommandArgs()) {
        // Without the hall's identity no request can be formed: the init fails.
        InitSDKFail();
        return;
    }
    // The init request is sent without waiting for the socket to open; the two connections are
    // independent.
    ConnectToQQHall();
    SendToSDK("init", nullptr);
}

// Merges in order of priority: the common parameters first, then the caller's, which replace equal
// keys, then the method, which wins over both. The method is also the request key, so a second
// "login" aborts one still pending, while a "reportRole" leaves it alone.
void QQHallHomeController::SendToSDK(const std::string& method, const ParamMap* args) {
    ParamMap val = commonParamDict();
    if (args)
        for (const auto& [k, v] : args->entries()) val.Put(k, v);
    val.Put("method", method);
    QQHallWWWPostController::Send(method, val);
}

void QQHallHomeController::OnOtherResult(const std::string& key, const std::string& text) {
    if (key == "filterWord") OnFilterWordResult(text);
}

void QQHallHomeController::Login(const std::string&) {
    // The three identity values travel as one JSON text in "ext", so the signature covers them as
    // a single value.
    nlohmann::ordered_json ext;
    ext["openid"] = openId.value_or("");
    ext["openkey"] = openKey.value_or("");
    ext["pfkey"] = pfKey.value_or("");
    ParamMap p;
    p.Put("ext", args::Dump(ext));
    SendToSDK("login", &p);
}

// Reads 14 values by position; the order of names must match the order in which the sender fills
// the array. The product name at index 7 is sent twice, as productName and as productDes. The
// insertion order doesn't affect the signature, which sorts the keys.
void QQHallHomeController::ZF(const ObjectArray& a) {
    static const char* names[] = {"cpOrderId", "serverId",  "serverName",   "roleId",     "roleLevel",
                                  "roleName",  "productId", "productName",  "customInfo", "totalFee",
                                  "isBlue",    "number",    "productCount", "reta"};
    std::vector<std::string> v;
    for (std::size_t i = 0; i < 14; ++i) v.push_back(args::Text(a, i));
    ParamMap p;
    p.Put("token", token);
    for (std::size_t i = 0; i < 8; ++i) p.Put(names[i], v[i]);
    p.Put("productDes", v[7]);
    for (std::size_t i = 8; i < 14; ++i) p.Put(names[i], v[i]);
    p.Put("openid", openId.value_or(""));
    p.Put("openkey", openKey.value_or(""));
    p.Put("pfkey", pfKey.value_or(""));
    SendToSDK("createAndroidOrder", &p);
}

// Turns the order reply into one of three outcomes. A non-zero errorCode is raised at once with
// the server's own message. A reply that can't be read is only logged, with no error raised to the
// game.
void QQHallHomeController::OnZFCallBack(const std::string& result) {
    enum class Outcome { Open, LoginLost, AccountBad };
    Outcome outcome = Outcome::AccountBad;
    std::string dialogUrl;
    try {
        auto j = reply::ParseObject(result);
        std::int32_t code = reply::Int(j, "errorCode");
        if (code != 0) return RaiseError(code, reply::Text(j, "errorMsg"));
        // "ext" may be an object, null, or a refusal given as boolean false or as text in any
        // letter case, such as "False". Null and false both keep the default AccountBad; only
        // false is logged.
        const auto& ext = reply::Value(reply::Object(j, "data"), "ext");
        std::string extText;
        if (ext.is_boolean())
            extText = ext.get<bool>() ? "true" : "false";
        else if (ext.is_string())
            extText = ext.get<std::string>();
        for (char& c : extText) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!ext.is_null() && extText != "false") {
            std::string goods = reply::Text(ext, "url_params");
            std::string checkToken = reply::Text(ext, "token");
            const auto& sandBox = reply::Value(ext, "sand_box");
            bool sandbox = !sandBox.is_null() && reply::ScalarText(sandBox, "sand_box") == "2";
            // Either value alone is enough to open the dialog; only when both are empty is the
            // login taken as lost.
            if (goods.empty() && checkToken.empty()) {
                LoggerHelper::Error("order reply without goods url and token, status " +
                                        reply::ScalarText(reply::Value(ext, "status"), "status"),
                                    false);
                outcome = Outcome::LoginLost;
            } else {
                nlohmann::ordered_json p;
                p["goodstokenurl"] = goods;
                p["action"] = "buy";
                p["appid"] = reply::Text(ext, "appid");
                p["openid"] = openId.value_or("");
                p["openkey"] = openKey.value_or("");
                p["sandbox"] = sandbox;
                // The JSON is percent-encoded whole, so { becomes %7B and a quote %22. Unescaped
                // quotes, spaces or ampersands would break up the page's query or the
                // space-separated dialog options.
                dialogUrl =
                    "qqgameprotocol:///openembedwebdialog Caption=支付 Width=800 Height=500 New=1 Url=" +
                    payPageURL + EscapeDataString(args::Dump(p));
                outcome = Outcome::Open;
            }
        } else if (!ext.is_null()) {
            LoggerHelper::Error("extStr is false", false);
        }
    } catch (const ReplyError& e) {
        LogBadReply("createAndroidOrder", e);
        return;
    }
    switch (outcome) {
        case Outcome::Open:
            Engine::Application::OpenURL(dialogUrl);
            break;
        case Outcome::LoginLost:
            RaiseError(1000001, "您的登录态已经失效，请重新登录游戏！");
            break;
        case Outcome::AccountBad:
            RaiseError(1000001, "支付账号信息有误");
            break;
    }
}

void QQHallHomeController::ExtDataQZ(const ObjectArray& a) {
    if (auto report = BuildRoleReport(a, token)) SendToSDK("reportRole", &*report);
}

// Builds its own parameter set instead of using SendToSDK, since this request has a separate
// endpoint and carries no method. The caller's index goes out as customInfo and is read back from
// the reply, which lets the listener tell which text was checked. All checks share one request
// key, so a new check drops the result of one still pending.
void QQHallHomeController::CheckFilterWord(const ObjectArray& a) {
    std::string index = args::Text(a, 0);
    std::string text = args::Text(a, 1);
    ParamMap p;
    p.Put("gameId", gameId);
    p.Put("channelId", channelId);
    p.Put("subGameId", subGameId);
    p.Put("openid", openId.value_or(""));
    p.Put("textScene", "2");
    p.Put("text", text);
    p.Put("platformId", "2");
    p.Put("openkey", openKey.value_or(""));
    p.Put("customInfo", index);
    QQHallWWWPostController::SendFilterWord("filterWord", p);
}

// Sends [customInfo, status, text] on success. A reply with code 0 but null data raises neither an
// event nor an error, and an unreadable one is only logged.
void QQHallHomeController::OnFilterWordResult(const std::string& result) {
    std::int32_t code = 0;
    std::string msg;
    std::optional<ObjectArray> found;
    try {
        auto j = reply::ParseObject(result);
        code = reply::Int(j, "code");
        if (code != 0) {
            msg = reply::Text(j, "msg");
        } else {
            const auto& data = reply::Value(j, "data");
            if (!data.is_null())
                found = ObjectArray{reply::ScalarText(reply::Value(data, "customInfo"), "customInfo"),
                                    reply::ScalarText(reply::Value(data, "status"), "status"),
                                    reply::ScalarText(reply::Value(data, "text"), "text")};
        }
    } catch (const ReplyError& e) {
        LogBadReply("filterWord", e);
        return;
    }
    if (code != 0) return RaiseError(code, msg);
    if (found) CSEventTool::Send("ON_CHECK_QQ_FILTER_WORD_RESULT", *found);
}

void QQHallHomeController::SendQQBI(const ObjectArray& a) {
    std::string step = args::Text(a, 0);
    // Step "1" is also recorded locally, in the preferences and in config/qqFirst.txt. A failed
    // write is logged and doesn't hold back the report, which is sent for every step.
    if (step == "1") {
        Engine::PreferenceStore::SetInt("QQ_IS_FIRST_INTO_GAME", 1);
        std::filesystem::path dir = std::filesystem::path(util::FileUtilNew::GetPersisitPath()) / "config";
        std::string error;
        if (!Engine::SafeFile::WriteAtomic(dir / "qqFirst.txt", "1", &error))
            LoggerHelper::Error(error, false);
    }
    ParamMap p;
    p.Put("type", step);
    p.Put("openid", openId.value_or(""));
    SendToSDK("reportQqgame", &p);
}

// Counts each message, shown or not, and returns true for the first five of a frame. With 12
// messages in one frame, five are logged and the next pass reports 7 not shown, 12 in a frame.
bool QQHallHomeController::NoteDetail() {
    const std::int64_t frame = Engine::Time::frameCount();
    if (frame != detailFrame_) {
        EndDetailPass();
        detailFrame_ = frame;
    }
    return ++detailSeen_ <= kDetailLinesPerPass;
}

void QQHallHomeController::EndDetailPass() {
    if (detailSeen_ > kDetailLinesPerPass)
        LoggerHelper::Debug(std::to_string(detailSeen_ - kDetailLinesPerPass) +
                            " more hall messages not shown (" + std::to_string(detailSeen_) + " in a frame)");
    // Reset even when nothing was suppressed, so each pass starts with its full allowance.
    detailSeen_ = 0;
}

// Also reached when the socket's own end raises QQ_QUIT_BACK; the state check then leaves a socket
// that is already Closed alone, and the null check covers a refused address.
void QQHallHomeController::OnAppQuit() {
    if (socket && socket->state() != Engine::HallWebSocket::State::Closed) socket->Close();
}

}  // namespace Zentho::Sys
