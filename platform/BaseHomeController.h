#pragma once
// The contract of a channel controller: the operations the facade `HomeMgr` forwards Lua events and host
// replies to, in their slot order, each doing nothing by default. Also the helpers every controller
// shares: the host activity handle, `SDKInfo`, the two standard events and the common login record.
// Main thread only.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/host/HostActivity.h"
#include "platform/HomeTypes.h"
#include "runtime/ObjectArray.h"

namespace Zentho::Sys {

// A reply field that is missing or of another type than the controller reads; what() names the field.
class ReplyError : public std::runtime_error {
  public:
    explicit ReplyError(const std::string& field) : std::runtime_error(field) {}
};

// Checked reads of channel replies: every reply is read whole before anything changes.
namespace reply {
using Json = nlohmann::ordered_json;
// The text as a JSON object; ReplyError("reply...") when it is not one or nests deeper than 64 (refused
// before parsing, so a hostile peer's nesting costs one scan).
Json ParseObject(std::string_view text);
std::int32_t Int(const Json& obj, const char* key);
std::string Text(const Json& obj, const char* key);
const Json& Object(const Json& obj, const char* key);
// Any value, null included, that must be present.
const Json& Value(const Json& obj, const char* key);
// The text form of a scalar (a number or a text); ReplyError(key) otherwise.
std::string ScalarText(const Json& value, const char* key);
}  // namespace reply

// Checked reads of a Lua event's argument list. A missing or absent element throws, so the bus logs the
// failure and the handler sends nothing.
namespace args {
bool Present(const ObjectArray& a, std::size_t i);
std::string Text(const ObjectArray& a, std::size_t i);
double Number(const ObjectArray& a, std::size_t i);
// A payment number truncated towards zero; none for NaN or a value outside int32 (the call is refused).
std::optional<std::int32_t> TruncInt32(double v);
nlohmann::ordered_json ToJson(const std::any& v);
// Adds key → value to a tracking record; a key already present throws.
void AddUnique(nlohmann::ordered_json& map, const std::string& key, std::string value);
// The key/value pairs from argument 1 on, "nil" read as the empty text; with `partyRule` an empty
// "PARTY_NAME" becomes "无帮派". A key without value or a repeated key throws.
void AddPairs(nlohmann::ordered_json& map, const ObjectArray& a, bool partyRule);
// Compact JSON; invalid UTF-8 from Lua is replaced instead of thrown.
std::string Dump(const nlohmann::ordered_json& j);
}  // namespace args

class BaseHomeController {
  public:
    BaseHomeController() = default;
    virtual ~BaseHomeController() = default;
    BaseHomeController(const BaseHomeController&) = delete;
    BaseHomeController& operator=(const BaseHomeController&) = delete;

    virtual void InitSDK(const std::string& gameObjectName, const std::string& initCallBack,
                         const std::string& loginCallBack, const std::string& zfCallBack) {
        (void)gameObjectName, (void)initCallBack, (void)loginCallBack, (void)zfCallBack;
    }
    virtual void InitSDKCallBack(const std::string& result) { (void)result; }
    virtual void Login(const std::string& customParams) { (void)customParams; }
    virtual void Logout(const std::string& customParams) { (void)customParams; }
    virtual void OnLoginCallBack(const std::string& result) { (void)result; }
    virtual void ExitGame(const std::string& gameObjectName) { (void)gameObjectName; }
    virtual void ExitCallback(const std::string& result) { (void)result; }
    virtual void ZF(const ObjectArray& args) { (void)args; }
    virtual void OnZFCallBack(const std::string& result) { (void)result; }
    virtual void ExtDataTV(const ObjectArray& args) { (void)args; }
    virtual void ExtDataQZ(const ObjectArray& args) { (void)args; }
    virtual void SendBI(const std::string& gameObjectName, const ObjectArray& args) {
        (void)gameObjectName, (void)args;
    }
    virtual void CallExtMethod(const ObjectArray& args) { (void)args; }
    virtual void OnCallExtMethodCallBack(const std::string& result) { (void)result; }
    virtual void CallProjectExtMethod() {}
    virtual void SetBuglyData(const std::string& key, const std::string& value) { (void)key, (void)value; }
    // Asks the host with the permission alone.
    virtual bool GetPermission(const std::string& permission, const std::string& desc);
    virtual void ReportException(const std::string& exceptionName, const std::string& exceptionMsg,
                                 const std::string& stackTrace) {
        (void)exceptionName, (void)exceptionMsg, (void)stackTrace;
    }
    virtual void ReleaseRes() {}

    // The host activity, fetched on first use and kept.
    Engine::HostActivity& androidContext();
    SDKInfo& sdkInfo() { return _sdkInfo; }
    std::string GetMetaValue(const std::string& key);
    void SendInitComplete(bool result);
    void SendLoginInfo();

  protected:
    // The common steps of a successful login: `info` becomes the controller's SDKInfo (its phpUid formed
    // here), the preferences "uid" and "phpuid" are stored, the login flag is set last, then
    // "SEND_LOGIN_INFO" is raised.
    void RecordLogin(SDKInfo info);
    // A logout reply: the flag drops and Lua returns to the login screen.
    void RecordLogout();
    // Calls a host method; a text answer, or the empty text for none.
    std::string HostText(std::string_view method, const Engine::HostArgs& a = {});
    void CallHost(std::string_view method, const Engine::HostArgs& a = {});
    // Logs the one error line of a malformed reply.
    static void LogBadReply(std::string_view what, const ReplyError& e);

  private:
    std::shared_ptr<Engine::HostActivity> jo;
    SDKInfo _sdkInfo;
};

}  // namespace Zentho::Sys
