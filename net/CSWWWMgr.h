#pragma once
// Keyed HTTP GET requests whose results reach the bus as "WWW_CALL_BACK" (key, error text, reply text).
// One request per key is in flight; a new one under a key replaces the old. Queries are built from argument
// pairs with keys in culture-sensitive order and can be signed with an MD5 signature over the query and the
// signing key (which is never sent). The manager joins the frame pump only while it has work, and never
// changes a table while walking it: starts and drops wait in lists applied at the next frame.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/net/WebRequest.h"
#include "runtime/ObjectArray.h"

namespace Zentho::net {

class CSWWWMgr {
  public:
    // The signing key shared with the server: a setting (environment ZENTHO_HTTP_SIGN_KEY), never logged.
    static std::string& md5Key();
    static bool isUpdating();

    static void ArgsSignWWWRequire(const std::string& key, const std::string& url, const ObjectArray& args);
    static void ArgsWWWRequire(const std::string& key, const std::string& url, const ObjectArray& args);
    static void NoArgsWWWRequire(const std::string& key, const std::string& url);
    static void DisposeExistWWW(const std::string& key);
    static std::string GetUrlByArgs(const std::string& url, const std::string& md5, const ObjectArray& args);
    static std::string GetArgsStr(const std::map<std::string, std::string>& args, const std::string& md5);

    // The per-frame callback while registered with the pump.
    static void OnUpdate();
    // Drops every request and leaves the pump (tests, restart).
    static void Reset();

    // Introspection for tests.
    static size_t InFlightCount();
    static size_t WaitingCount();

  private:
    static void Queue(const std::string& key, std::unique_ptr<Engine::WebRequest> request);
};

// DES text encryption (ECB, PKCS#7); nothing in the client calls it. The two HTTP-DNS values are settings.
class EncryptUtil {
  public:
    static std::string& HTTP_DNS_KEY();
    static int& HTTP_DNS_ID();
    // Upper-case hex of the DES encryption of the UTF-8 text; throws std::invalid_argument on a key that is
    // not 8 bytes.
    static std::string Encrypt_DES(const std::string& text, const std::string& key);
    // Throws on a bad key, bad hex or bad padding.
    static std::string Decrypt_DES(const std::string& hex, const std::string& key);
};

}  // namespace Zentho::net
