#pragma once
// The signed form POSTs of the PC hall editions to the publisher's aggregation server: ordered request
// parameters, their signature, and the request components `QQHallWWWPostController` (QQ hall edition,
// also the word filter) and `Hall360WWWPostController` (360 hall edition). Each keeps at most one pending
// request per key (a newer one aborts the older), polls them once a frame and raises
// "QQHALL_WWWRESULT" [key, ok, text] for each finished one. Both live on the persistent object
// "QQHallWWWPostController", so one edition runs at a time. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/net/WebRequest.h"
#include "platform/BaseHomeController.h"

namespace Zentho::Sys {

// Request parameters in insertion order; Put replaces an existing key's value in place.
class ParamMap {
  public:
    void Put(const std::string& key, std::string value);
    const std::string* Find(std::string_view key) const;
    const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

  private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

// The keys in the root collation order (ICU's root collator; plain character order for ASCII-letter keys).
std::vector<std::string> RootCollatedKeys(const ParamMap& args);

// Percent-encodes every byte outside the unreserved set (letters, digits, "-", "_", ".", "~").
std::string EscapeDataString(std::string_view text);

// Fills the hall editions' settings from the environment, each only when its variable is set:
// ZENTHO_QQ_SDK_URL, ZENTHO_QQ_API_KEY, ZENTHO_QQ_FILTER_URL, ZENTHO_QQ_PAY_URL, ZENTHO_360_SDK_URL,
// ZENTHO_360_API_KEY, ZENTHO_360_GAME_KEY, ZENTHO_360_ORDER_KEY.
void ApplyHallSettingsFromEnvironment();

// The aggregation server's replies, read whole (ReplyError names a missing or mistyped field).
struct HallLoginReply {
    std::int32_t errorCode = 0;
    std::string errorMsg;  // when errorCode is not 0
    SDKInfo info;          // the reply's fields; the caller adds its own ids
    std::string token;
};
HallLoginReply ReadHallLogin(const std::string& text);
// The channel name of a successful init reply; none for a non-zero "errorCode".
std::optional<std::string> ReadHallInit(const std::string& text);
// The "reportRole" parameters for a Lua role report ([action, key, value ...]); none for an action outside
// the six. A repeated key or a key without value throws.
std::optional<ParamMap> BuildRoleReport(const ObjectArray& args, const std::string& token);

// The pending requests of one request component and their per-frame poll.
class HallPostQueue {
  public:
    // POSTs the fields and a last "sign" field as a form to `url` under `key`.
    void Post(const std::string& key, const std::string& url, const ParamMap& val, const std::string& md5);
    // Raises "QQHALL_WWWRESULT" for every finished request, in key order; `logPrefix` (if any) is logged
    // with the key first.
    void Poll(const char* logPrefix);
    void Clear() { pending_.clear(); }
    std::size_t pendingCount() const { return pending_.size(); }

  private:
    std::vector<std::pair<std::string, std::unique_ptr<Engine::WebRequest>>> pending_;
};

class QQHallWWWPostController : public Engine::Component {
  public:
    static constexpr const char* kObjectName = "QQHallWWWPostController";
    // Settings of the edition. The endpoints are full URLs; the key is never sent or logged.
    static inline std::string sdkURL;
    static inline std::string apiKey;
    static inline std::string filterWordURL;

    static QQHallWWWPostController* Instance();
    static void Send(const std::string& key, const ParamMap& val);
    static void SendFilterWord(const std::string& key, const ParamMap& val);
    // MD5 of key=value pairs in the root collation order of the keys, no separators, then the key;
    // empty without a key.
    static std::string GetSign(const ParamMap& args, const std::string& md5);
    static void DisposeClass();
    static std::size_t pendingCount();

    void Update() override;
    void OnDestroy() override;
};

class Hall360WWWPostController : public Engine::Component {
  public:
    static inline std::string sdkURL;
    static inline std::string apiKey;

    static Hall360WWWPostController* Instance();
    static void Send(const std::string& key, const ParamMap& val);
    static std::string GetSign(const ParamMap& args, const std::string& md5) {
        return QQHallWWWPostController::GetSign(args, md5);
    }
    static void DisposeClass();

    void Update() override;
    void OnDestroy() override;
};

}  // namespace Zentho::Sys
