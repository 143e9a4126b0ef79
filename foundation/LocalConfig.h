#pragma once
// The client's one run-time configuration record: class-wide fields read by every subsystem and by Lua,
// filled by start-up, the channel SDK callbacks, the server URL-list reply and Lua. Next to the fields:
// the override rules for test values, the CDN base URL, the life stage and the version-check texts.
// Writers run on the main thread; worker threads only read.

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Zentho::Sys {

// Life stages of the client (values of `gameLife`).
struct GameLifeType {
    static constexpr std::int32_t INIT = 0;
    static constexpr std::int32_t READY = 1;
    static constexpr std::int32_t LOGIN = 2;
    static constexpr std::int32_t CHECKHOT = 3;
    static constexpr std::int32_t RESTART = 4;
    static constexpr std::int32_t PLAYING = 5;
    static constexpr std::int32_t QUIT_GAME = 6;
};

class LocalConfig {
  public:
    LocalConfig() = delete;

    static inline bool noUpdate = false;
    static inline bool useInsideUI = false;
    static inline bool useInsideLua = false;
    static inline bool useOutsideLua = false;
    static inline bool useOutsideUI = false;
    // Read by the log writer thread for every line: atomic, so the main thread may set it at any time.
    static inline std::atomic<bool> noDebug{true};
    static inline bool useSDK = true;
    static inline bool isSDKLoginSuccess = false;
    static inline std::int32_t ptid = 0;
    static inline std::int32_t testPTID = 0;
    static inline std::int32_t languageType = 0;
    static inline bool isAuditing = false;
    static inline std::string ver = "1.0.0";
    static inline bool ShowFPS = false;
    static inline bool isLowMemroy = false;
    static inline bool SDKInit = false;
    static inline bool forceUpdate = false;
    static inline std::int32_t isAuditingCode = 0;
    static inline std::string sdkPlatform;
    static inline std::string channelName;
    static inline std::string channelId;
    static inline std::string cdnUrl;
    static inline std::int32_t cdnNum = 0;
    static inline std::int32_t zoneCdnNum = 0;
    static inline std::string cdn2;
    static inline std::string uid;
    static inline std::string baseUrl;
    static inline std::string apiUrl;
    static inline std::string commonUrl;
    static inline std::string testCdnUrl;
    static inline std::int32_t testCdnNum = 0;
    static inline std::string testPhpUrl;
    static inline std::string testDataUrl;
    static inline std::string testChannelName;
    static inline bool noZoneState = false;
    static inline std::int32_t intJHSDK = 0;
    static inline std::string gameId = "76";
    static inline std::string subGameId;
    static inline std::string zoneIp;
    static inline std::string zonePort;
    static inline std::string zoneId;
    static inline std::string uiVer;
    static inline bool isCheckHotLogin = false;
    static inline std::string roleId;
    static inline bool gameIsQuit = false;
    static inline std::int32_t gameLife = GameLifeType::INIT;
    static inline bool isPAD = false;
    static inline bool isLoginAnim = true;
    static inline std::optional<std::string> appid;
    static inline std::optional<std::string> appkey;
    static inline std::optional<std::string> secretKey;
    static inline std::string productId;
    static inline bool isQQPC = false;
    static inline bool is360PC = false;
    static inline bool downloadRes = false;
    static inline std::string downloadResUrl;
    static inline bool isUnzipRes = false;
    static inline bool appendAbRecord = false;

    static std::string GetPhpUrl() { return !testPhpUrl.empty() ? testPhpUrl : baseUrl; }
    static std::string GetPhpApiUrl() { return apiUrl; }
    static std::string GetPhpCommonUrl() { return commonUrl; }
    static std::int32_t GetPTID() { return testPTID >= 1 ? testPTID : ptid; }
    static std::string GetCdnUrl() { return !testCdnUrl.empty() ? testCdnUrl : cdnUrl; }
    static std::int32_t GetCdnNum();
    // The data path under the CDN: testDataUrl, else "appres/android/release/data".
    static std::string GetDataBaseUrl();
    static void CreateDataBaseUrl();
    // Reading rebuilds the URL first, so a written value lasts only until the next read.
    static std::string dataBaseUrl();
    static void SetDataBaseUrl(std::string value) { _dataBaseUrl = std::move(value); }

    // The translation of a version-check text, or the text itself.
    static std::string GetVersionTranslate(const std::string& text);
    static void ChangeGameLife(std::int32_t val) { gameLife = val; }
    static void CheckNewPackage() {}
    // A restart after a hot update forgets the chosen zone and the re-check result.
    static void ResetForRestart();

    // Developer-only switches (outside/inside Lua, outside UI) are honoured only in developer builds; a
    // release build turns them off and logs that they were ignored. Call after the configuration has been
    // read.
    static void EnforceDeveloperSwitches();
    static constexpr bool developerBuild() {
#ifdef ZENTHO_DEV_OPTIONS
        return true;
#else
        return false;
#endif
    }

    // Every field back to its initial value (tests).
    static void ResetForTests();

  private:
    static std::string GetPlatformName() {
        return "android";
    }
    static void LoadVersionCheckTranslate();

    static inline std::optional<std::string> _dataBaseUrl;
    static inline std::string dataUrl;
    static inline std::optional<std::map<std::string, std::string>> versionTranslateDict;
};

// True when `line` holds at least one character of U+4E00..U+9FA5 (UTF-8 input).
bool ContainsCjk(std::string_view line);

// The start-up text table from the text of "VersionCheckTranslate": of each line holding a CJK character,
// trimmed, the text before the first "=" maps to the text between it and a second "="; lines without "="
// are skipped, a later key replaces an earlier one. Both copies of the table are built by this.
std::map<std::string, std::string> ParseVersionTranslate(std::string_view text);

}  // namespace Zentho::Sys
