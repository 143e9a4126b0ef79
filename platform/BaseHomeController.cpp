/*
 * Supplies what the channel controllers share: strict readers for JSON replies, strict readers for
 * untyped argument lists, and the steps that call the host and record a login. The reply readers
 * throw ReplyError with the field name, which the controllers catch and log; the argument readers
 * throw std::invalid_argument, which leaves the controller's method. The controller keeps one
 * SDKInfo, replaced as a whole on login and then read to fill the login event.
 */
#include "platform/BaseHomeController.h"

#include <cmath>
#include <cstdint>

#include "engine/platform/PreferenceStore.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"
#include "foundation/StringTools.h"
#include "platform/HomeMgr.h"
#include "runtime/CSEventTool.h"

namespace Zentho::Sys {

namespace reply {

namespace {
// Deeper than any reply the services send: a peer's nesting is refused before the parser recurses into it.
constexpr int kMaxDepth = 64;

// One pass that counts open brackets outside of texts. Quotes and backslashes are followed so that
// {"a":"[[["} counts as depth 1, not 4. Whether the brackets match is left to the parser.
bool WithinDepth(std::string_view text) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            // 64 open levels pass; the 65th is refused.
            if (++depth > kMaxDepth) return false;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}
}  // namespace

Json ParseObject(std::string_view text) {
    if (!WithinDepth(text)) throw ReplyError("reply (nested deeper than " + std::to_string(kMaxDepth) + ")");
    // With exceptions turned off, a syntax error gives a discarded value. It ends in the same
    // ReplyError as an array, a scalar or an empty text, so callers catch a single type.
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) throw ReplyError("reply");
    return j;
}

// The result refers into `obj` and is valid only as long as that object lives, so don't keep it
// from a temporary.
const Json& Value(const Json& obj, const char* key) {
    if (!obj.is_object()) throw ReplyError(key);
    auto it = obj.find(key);
    if (it == obj.end()) throw ReplyError(key);
    return *it;
}

// A float such as 1.0 or a text such as "1" is refused.
std::int32_t Int(const Json& obj, const char* key) {
    const Json& v = Value(obj, key);
    if (!v.is_number_integer()) throw ReplyError(key);
    // The parser stores non-negative integers as unsigned. They are compared as uint64 first,
    // since a value above the int64 range would turn negative if read as signed; 2147483648
    // already throws.
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT32_MAX)) throw ReplyError(key);
        return static_cast<std::int32_t>(u);
    }
    auto i = v.get<std::int64_t>();
    if (i < INT32_MIN || i > INT32_MAX) throw ReplyError(key);
    return static_cast<std::int32_t>(i);
}

std::string Text(const Json& obj, const char* key) {
    const Json& v = Value(obj, key);
    if (!v.is_string()) throw ReplyError(key);
    return v.get<std::string>();
}

const Json& Object(const Json& obj, const char* key) {
    const Json& v = Value(obj, key);
    if (!v.is_object()) throw ReplyError(key);
    return v;
}

// Integers are written from their stored digits instead of through a double, so long ids stay
// exact. Booleans, null, arrays and objects throw.
std::string ScalarText(const Json& value, const char* key) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return value.dump();
    if (value.is_number_float()) return ::StringTools::ToText(value.get<double>());
    throw ReplyError(key);
}

}  // namespace reply

namespace args {

bool Present(const ObjectArray& a, std::size_t i) {
    return i < a.size() && a[i].has_value();
}

// any_cast matches only the exact stored type, hence one line for each supported type; a value of
// an unlisted type throws.
std::string Text(const ObjectArray& a, std::size_t i) {
    if (!Present(a, i)) throw std::invalid_argument("argument " + std::to_string(i) + " is missing");
    const std::any& v = a[i];
    if (auto* s = std::any_cast<std::string>(&v)) return *s;
    if (auto* d = std::any_cast<double>(&v)) return ::StringTools::ToText(*d);
    if (auto* f = std::any_cast<float>(&v)) return ::StringTools::ToText(*f);
    if (auto* n = std::any_cast<std::int32_t>(&v)) return std::to_string(*n);
    if (auto* n = std::any_cast<std::int64_t>(&v)) return std::to_string(*n);
    if (auto* b = std::any_cast<bool>(&v)) return *b ? "true" : "false";
    if (auto* c = std::any_cast<const char*>(&v)) return *c;
    throw std::invalid_argument("argument " + std::to_string(i) + " has no text form");
}

double Number(const ObjectArray& a, std::size_t i) {
    if (!Present(a, i)) throw std::invalid_argument("argument " + std::to_string(i) + " is missing");
    const std::any& v = a[i];
    if (auto* d = std::any_cast<double>(&v)) return *d;
    if (auto* f = std::any_cast<float>(&v)) return *f;
    if (auto* n = std::any_cast<std::int32_t>(&v)) return *n;
    // A double holds whole numbers exactly only up to 2^53; larger ones may be rounded here.
    if (auto* n = std::any_cast<std::int64_t>(&v)) return static_cast<double>(*n);
    throw std::invalid_argument("argument " + std::to_string(i) + " is not a number");
}

// Truncation comes before the range check, so 2147483647.9 passes as 2147483647 and 2147483648 is
// refused; infinities fail the check too. The check must precede the cast, because casting an
// out-of-range double is undefined.
std::optional<std::int32_t> TruncInt32(double v) {
    if (std::isnan(v)) return std::nullopt;
    double t = std::trunc(v);
    if (t < static_cast<double>(INT32_MIN) || t > static_cast<double>(INT32_MAX)) return std::nullopt;
    return static_cast<std::int32_t>(t);
}

nlohmann::ordered_json ToJson(const std::any& v) {
    if (!v.has_value()) return nullptr;
    if (auto* s = std::any_cast<std::string>(&v)) return *s;
    if (auto* d = std::any_cast<double>(&v)) {
        // JSON has no form for NaN or infinity, so they become null. This test also has to come
        // before the integer cast below.
        if (!std::isfinite(*d)) return nullptr;
        // A whole double is written as an integer, 5.0 as 5. The limit lies below 2^53, where the
        // conversion is still exact.
        if (*d == std::trunc(*d) && std::abs(*d) < 9.0e15) return static_cast<std::int64_t>(*d);
        return *d;
    }
    if (auto* f = std::any_cast<float>(&v)) return static_cast<double>(*f);
    if (auto* n = std::any_cast<std::int32_t>(&v)) return *n;
    if (auto* n = std::any_cast<std::int64_t>(&v)) return *n;
    if (auto* b = std::any_cast<bool>(&v)) return *b;
    if (auto* c = std::any_cast<const char*>(&v)) return std::string(*c);
    throw std::invalid_argument("an argument has no JSON form");
}

void AddUnique(nlohmann::ordered_json& map, const std::string& key, std::string value) {
    if (map.contains(key)) throw std::invalid_argument("duplicate key " + key);
    map[key] = std::move(value);
}

// Starts at 1 because callers use argument 0 for the action or metric. Four arguments end with a
// lone key at index 3, and reading index 4 throws. A throw leaves `map` partly filled, so it
// should be dropped then.
void AddPairs(nlohmann::ordered_json& map, const ObjectArray& a, bool partyRule) {
    for (std::size_t i = 1; i < a.size(); i += 2) {
        std::string key = Text(a, i);
        std::string value = Text(a, i + 1);
        if (value == "nil") value.clear();
        // Has to follow the "nil" step, so that a party name of "nil" gets the default as well.
        if (partyRule && key == "PARTY_NAME" && value.empty()) value = "无帮派";
        AddUnique(map, key, std::move(value));
    }
}

std::string Dump(const nlohmann::ordered_json& j) {
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace args

bool BaseHomeController::GetPermission(const std::string& permission, const std::string& desc) {
    (void)desc;
    Engine::HostValue v = androidContext().Call("GetPermission", {permission});
    auto* b = std::get_if<bool>(&v);
    // An answer that is not a boolean counts as refused.
    return b && *b;
}

// Asks for the current activity on each call. Use the returned reference at once: the next call
// replaces `jo` and may release the activity behind it.
Engine::HostActivity& BaseHomeController::androidContext() {
    // Held until the next ask: the host may be replaced at any time, and a kept raw pointer would dangle.
    jo = Engine::HostActivity::CurrentShared();
    return *jo;
}

std::string BaseHomeController::GetMetaValue(const std::string& key) {
    return HostText("GetMetaDataValue", {key});
}

void BaseHomeController::SendInitComplete(bool result) {
    CSEventTool::Send("SDK_INIT_COMPLETE", {result});
}

void BaseHomeController::SendLoginInfo() {
    const SDKInfo& i = _sdkInfo;
    // Eleven values told apart by position alone, so their order is part of the event's contract.
    // gameId and subGameId are filled only by the publisher's login.
    CSEventTool::Send("SEND_LOGIN_INFO",
                      {LocalConfig::sdkPlatform, i.channel, i.channelId, i.channelUid, i.uid, i.phpUid,
                       i.sessionId, i.productId, i.gameId, i.subGameId, i.userName});
}

void BaseHomeController::RecordLogin(SDKInfo info) {
    std::string lower = info.channel;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Channel "ABC" with channelUid "42" gives "abc-42". Only A to Z are lowered, so the result
    // does not depend on the locale.
    info.phpUid = lower + "-" + info.channelUid;
    _sdkInfo = std::move(info);
    // The preference "uid" holds the channelUid, not SDKInfo's own uid.
    Engine::PreferenceStore::SetString("uid", _sdkInfo.channelUid);
    Engine::PreferenceStore::SetString("phpuid", _sdkInfo.phpUid);
    // Set after the info it guards: a listener of the flag always finds a filled SDKInfo.
    HomeMgr::Instance()->setIsLogin(true);
    SendLoginInfo();
}

// SDKInfo and the stored preferences keep the last login's values.
void BaseHomeController::RecordLogout() {
    HomeMgr::Instance()->setIsLogin(false);
    CSEventTool::Send("RETURN_TO_LOGIN");
}

// An answer that is not a text also gives the empty text, so a caller cannot tell it from an empty
// answer.
std::string BaseHomeController::HostText(std::string_view method, const Engine::HostArgs& a) {
    Engine::HostValue v = androidContext().Call(method, a);
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return {};
}

void BaseHomeController::CallHost(std::string_view method, const Engine::HostArgs& a) {
    (void)androidContext().Call(method, a);
}

void BaseHomeController::LogBadReply(std::string_view what, const ReplyError& e) {
    util::LoggerHelper::Error(std::string(what) + ": malformed reply, field " + e.what(), false);
}

}  // namespace Zentho::Sys
