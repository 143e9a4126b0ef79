/*
 * Resolves settings into the values callers use: a test value wins over the server's, and built-in
 * defaults fill gaps. The data URL is composed from these getters at each read, while the
 * translation table is loaded at the first lookup and then kept. Reset and enforcement methods
 * change the same class-wide fields, so their effect shows at the next read.
 */
#include "foundation/LocalConfig.h"

#include <atomic>

#include "engine/resources/Resources.h"
#include "foundation/LoggerHelper.h"

namespace Zentho::Sys {

namespace {
std::string_view TrimView(std::string_view s) {
    const char* ws = " \t\r\n\v\f";
    auto b = s.find_first_not_of(ws);
    // Nothing but whitespace gives an empty view; without this return, substr would throw on npos.
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}
}  // namespace

bool ContainsCjk(std::string_view line) {
    // Three-byte UTF-8 sequences cover U+0800..U+FFFF; decode just those.
    for (std::size_t i = 0; i + 2 < line.size(); ++i) {
        auto b0 = static_cast<unsigned char>(line[i]);
        if ((b0 & 0xF0) != 0xE0) continue;
        auto b1 = static_cast<unsigned char>(line[i + 1]);
        auto b2 = static_cast<unsigned char>(line[i + 2]);
        if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) continue;
        // Joins 4 + 6 + 6 payload bits: E4 B8 80 gives 0x4000 | 0xE00 | 0 = 0x4E00, the first
        // accepted character.
        unsigned cp = ((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
        if (cp >= 0x4E00 && cp <= 0x9FA5) return true;
    }
    return false;
}

std::map<std::string, std::string> ParseVersionTranslate(std::string_view text) {
    std::map<std::string, std::string> table;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t nl = text.find('\n', start);
        std::string_view line =
            text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        // One past the end stops the loop after the last line; a text ending in a newline yields
        // one more, empty line, which the CJK test skips.
        start = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        if (!ContainsCjk(line)) continue;
        line = TrimView(line);
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view rest = line.substr(eq + 1);
        // Only the line's ends were trimmed, so spaces around "=" stay in key and value. Without a
        // second "=", find gives npos and substr takes the whole rest.
        table.insert_or_assign(std::string(line.substr(0, eq)), std::string(rest.substr(0, rest.find('='))));
    }
    return table;
}

// Zero or below counts as unset for the first two: test 0, zone 7, general 3 gives 7. The general
// number is returned as it is.
std::int32_t LocalConfig::GetCdnNum() {
    if (testCdnNum > 0) return testCdnNum;
    if (zoneCdnNum > 0) return zoneCdnNum;
    return cdnNum;
}

std::string LocalConfig::GetDataBaseUrl() {
    if (!testDataUrl.empty()) return testDataUrl;
    // The default is stored in dataUrl once; a test path is returned without being stored, so
    // clearing it brings dataUrl back.
    if (dataUrl.empty()) dataUrl = "appres/" + GetPlatformName() + "/release/data";
    return dataUrl;
}

void LocalConfig::CreateDataBaseUrl() {
    // No separator goes in before the number, so the CDN URL must end in its own slash: "x/" with
    // 7 gives "x/7/appres/android/release/data".
    _dataBaseUrl = GetCdnUrl() + std::to_string(GetCdnNum()) + "/" + GetDataBaseUrl();
}

std::string LocalConfig::dataBaseUrl() {
    CreateDataBaseUrl();
    return *_dataBaseUrl;
}

void LocalConfig::LoadVersionCheckTranslate() {
    auto text = Engine::Resources::LoadText("VersionCheckTranslate");
    if (!text) {
        // Asked again at the next call; the text is shown untranslated meanwhile. Said once, not per text.
        static std::atomic<bool> told{false};
        if (!told.exchange(true))
            util::LoggerHelper::Warning("built-in VersionCheckTranslate text not found", false);
        return;
    }
    // Even an empty table counts as loaded, so the text is not requested again.
    versionTranslateDict = ParseVersionTranslate(*text);
}

std::string LocalConfig::GetVersionTranslate(const std::string& text) {
    if (!versionTranslateDict) LoadVersionCheckTranslate();
    // Tested again because the load may have left the table unset. The lookup is exact: the text
    // is not trimmed first.
    if (versionTranslateDict) {
        auto it = versionTranslateDict->find(text);
        if (it != versionTranslateDict->end()) return it->second;
    }
    return text;
}

void LocalConfig::ResetForRestart() {
    zoneId.clear();
    zoneIp.clear();
    zonePort.clear();
    isCheckHotLogin = false;
}

void LocalConfig::EnforceDeveloperSwitches() {
    if constexpr (developerBuild()) return;
    if (useOutsideLua) {
        // Cleared before the warning, so a repeated call logs nothing unless the switch was set
        // again.
        useOutsideLua = false;
        util::LoggerHelper::Warning("useOutsideLua ignored: developer switches are off in release builds",
                                    false);
    }
    if (useInsideLua) {
        useInsideLua = false;
        util::LoggerHelper::Warning("useInsideLua ignored: developer switches are off in release builds",
                                    false);
    }
    // Plain-named UI bundles from the local folder bypass the version database just as outside Lua does.
    if (useOutsideUI) {
        useOutsideUI = false;
        util::LoggerHelper::Warning("useOutsideUI ignored: developer switches are off in release builds",
                                    false);
    }
}

// Repeats the header's initial values by hand: a new or changed default must be updated here too.
void LocalConfig::ResetForTests() {
    noUpdate = useInsideUI = useInsideLua = useOutsideLua = useOutsideUI = false;
    noDebug = true;
    useSDK = true;
    isSDKLoginSuccess = false;
    ptid = testPTID = languageType = 0;
    isAuditing = false;
    ver = "1.0.0";
    ShowFPS = isLowMemroy = SDKInit = forceUpdate = false;
    isAuditingCode = 0;
    sdkPlatform.clear();
    channelName.clear();
    channelId.clear();
    cdnUrl.clear();
    cdnNum = zoneCdnNum = 0;
    cdn2.clear();
    uid.clear();
    baseUrl.clear();
    apiUrl.clear();
    commonUrl.clear();
    testCdnUrl.clear();
    testCdnNum = 0;
    testPhpUrl.clear();
    testDataUrl.clear();
    testChannelName.clear();
    noZoneState = false;
    intJHSDK = 0;
    gameId = "76";
    subGameId.clear();
    zoneIp.clear();
    zonePort.clear();
    zoneId.clear();
    uiVer.clear();
    isCheckHotLogin = false;
    roleId.clear();
    gameIsQuit = false;
    gameLife = GameLifeType::INIT;
    isPAD = false;
    isLoginAnim = true;
    appid.reset();
    appkey.reset();
    secretKey.reset();
    productId.clear();
    isQQPC = is360PC = downloadRes = false;
    downloadResUrl.clear();
    isUnzipRes = appendAbRecord = false;
    _dataBaseUrl.reset();
    dataUrl.clear();
    // Makes the next lookup load the table anew.
    versionTranslateDict.reset();
}

}  // namespace Zentho::Sys
