// The configuration readers of the boot component: the built-in "config" text and the device file
// "config/AppConfig.txt" (seeded from the built-in "AppConfig").

#include <charconv>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "engine/platform/Application.h"
#include "engine/platform/Log.h"
#include "engine/platform/SafeFile.h"
#include "engine/resources/Resources.h"
#include "foundation/AndroidUtil.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LoggerHelper.h"
#include "foundation/SeededFile.h"
#include "startup/GameLoader.h"

namespace Zentho::Sys {

using Zentho::util::LoggerHelper;

namespace {

// Cuts whitespace at both ends and returns a copy, so the result does not depend on the viewed
// text. The set includes '\r', so a value from a CRLF file loses its tail: " true\r" gives "true".
// Text of nothing but whitespace gives the empty string.
std::string Trim(std::string_view s) {
    const char* ws = " \t\r\n\v\f";
    auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(ws);
    return std::string(s.substr(b, e - b + 1));
}

// The parts are views into `s`, which must outlive them. Empty pieces are kept and there is at
// least one part: "a  b" split at a space gives "a", "" and "b", and an empty text gives one empty
// part.
std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t p = s.find(sep, start);
        parts.push_back(s.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
        if (p == std::string_view::npos) return parts;
        start = p + 1;
    }
}

// A string gives its bare characters, since dump() would wrap them in quotes; another value gives
// its JSON text, so the number 8080 becomes "8080".
std::string JsonText(const nlohmann::json& v) {
    return v.is_string() ? v.get<std::string>() : v.dump();
}

}  // namespace

bool GameLoader::ReadBaseConfig() {
    auto text = Engine::Resources::LoadText("config");
    if (!text) {
        Engine::Log::Error("built-in config text not found");
        return false;
    }
    if (!ApplyBaseConfig(*text)) return false;
    try {
        // Has to follow ApplyBaseConfig, which resets ptid to 0. When the host call throws, that 0
        // stays and the read still succeeds.
        LocalConfig::ptid = Zentho::util::AndroidUtil::GetChannelID();
    } catch (const std::exception& e) {
        const std::string line = std::string("no channel id from the host: ") + e.what();
        if (saidStartWarnings.insert(line).second) LoggerHelper::Debug(line);
    }
    return true;
}

// Reads the values into locals first and writes LocalConfig after the last lookup that can throw,
// so a broken text or a missing required key leaves the earlier settings as they were. baseUrl is
// required; dataBaseUrl is required only beside testCdnUrl.
bool GameLoader::ApplyBaseConfig(std::string_view text) {
    try {
        auto j = nlohmann::json::parse(text);
        if (!j.is_object()) throw std::invalid_argument("not a JSON object");
        std::string cdn, data;
        const bool hasCdn = j.contains("testCdnUrl");
        if (hasCdn) {
            cdn = JsonText(j.at("testCdnUrl"));
            data = JsonText(j.at("dataBaseUrl"));
        }
        std::string base = JsonText(j.at("baseUrl"));
        if (hasCdn) {
            LocalConfig::testCdnUrl = cdn;
            LocalConfig::testDataUrl = data;
        }
        LocalConfig::baseUrl = base;
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("built-in config text is not usable: ") + e.what());
        return false;
    }
    LocalConfig::ptid = 0;
    return true;
}
void GameLoader::CreateConfigOutSide(const std::string& path) {
    auto seed = Engine::Resources::LoadText("AppConfig");
    if (!seed) {
        Engine::Log::Error("找不到AppConfig配置");
        return;
    }
    // Temporary name, then rename: a kill never leaves a half seed that would win over the built-in one.
    std::string error;
    // A failed write is thrown, while the missing seed above is logged and returns; the caller has
    // to be ready for the exception.
    if (!Engine::SafeFile::WriteAtomic(path, *seed, &error)) throw std::runtime_error(error);
}

// Applies one "key value" setting per line. A later line for the same key is applied over the
// earlier one, and unknown keys are passed over in silence.
void GameLoader::ApplyAppConfig(std::string_view text, bool developer) {
    using LC = LocalConfig;
    for (std::string_view raw : Split(text, '\n')) {
        std::string line = Trim(raw);
        // `parts` points into `line`, so key and value are copied out of it. Only the second part
        // is read: "LanguageType 2 x" gives 2, while a key standing alone is skipped.
        auto parts = Split(line, ' ');
        if (parts.size() < 2) continue;
        const std::string key(parts[0]);
        const std::string value = Trim(parts[1]);
        // Exact, case-sensitive match: "True" or "1" clears the flag. Unlike in the three setters
        // below, an empty value does not keep the old setting.
        auto flag = [&](bool& f) { f = value == "true"; };
        auto str = [&](std::string& f) {
            if (!value.empty()) f = value;
        };
        auto opt = [&](std::optional<std::string>& f) {
            if (!value.empty()) f = value;
        };
        auto num = [&](std::int32_t& f) {
            if (value.empty()) return;
            std::int32_t v = 0;
            // from_chars takes no leading '+' and stops at the first foreign character, so the end
            // pointer is checked too: "12a" parses 12 but is refused, "-3" is accepted, and
            // 3000000000 fails as out of range.
            auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
            if (ec != std::errc() || p != value.data() + value.size()) {
                // A bad number would stop every later start; the field keeps its value.
                Engine::Log::Error("config/AppConfig.txt: " + key + " wants a decimal integer, not \"" +
                                   value + "\"; keeping " + std::to_string(f));
                return;
            }
            f = v;
        };
        // Endpoint overrides from the writable file count only in developer builds. A release build says so
        // only when the line asks for another value than the one in force (the shipped seed names the
        // defaults).
        auto endpoint = [&](bool inForce) {
            // `inForce` decides only about the warning; a release build gets false either way. The
            // warning text holds the key and not the value, so a key warns once.
            if (developer) return true;
            const std::string line = "config/AppConfig.txt: " + key + " ignored in a release build";
            if (!inForce && saidStartWarnings.insert(line).second) Engine::Log::Warning(line);
            return false;
        };
        auto sameText = [&](const std::string& f) { return value.empty() || value == f; };
        // Compares as numbers, so "07" matches a field of 7. Text that is not a whole number
        // counts as different and so brings the warning.
        auto sameNum = [&](std::int32_t f) {
            std::int32_t v = 0;
            auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
            return value.empty() || (ec == std::errc() && p == value.data() + value.size() && v == f);
        };
        if (key == "isPAD")
            flag(LC::isPAD);
        else if (key == "isQQPC")
            flag(LC::isQQPC);
        else if (key == "appkey")
            opt(LC::appkey);
        else if (key == "secretKey")
            opt(LC::secretKey);
        else if (key == "testDataUrl") {
            if (endpoint(sameText(LC::testDataUrl))) str(LC::testDataUrl);
        } else if (key == "ShowFPS")
            flag(LC::ShowFPS);
        else if (key == "noUpdate")
            flag(LC::noUpdate);
        else if (key == "isUnzipRes")
            flag(LC::isUnzipRes);
        else if (key == "LanguageType")
            num(LC::languageType);
        else if (key == "appid")
            opt(LC::appid);
        else if (key == "useOutsideLua")
            flag(LC::useOutsideLua);
        else if (key == "useOutsideUI")
            flag(LC::useOutsideUI);
        else if (key == "testPhpUrl") {
            if (endpoint(sameText(LC::testPhpUrl))) str(LC::testPhpUrl);
        } else if (key == "useSDK")
            flag(LC::useSDK);
        else if (key == "noZoneState")
            flag(LC::noZoneState);
        else if (key == "downloadRes")
            flag(LC::downloadRes);
        else if (key == "noDebug")
            LC::noDebug = value == "true";
        else if (key == "productId")
            str(LC::productId);
        else if (key == "testPTID")
            num(LC::testPTID);
        else if (key == "is360PC")
            flag(LC::is360PC);
        else if (key == "testCdnUrl") {
            if (endpoint(sameText(LC::testCdnUrl))) str(LC::testCdnUrl);
        } else if (key == "useLocalUrl")
            flag(LC::useInsideLua);
        else if (key == "testChannelName")
            str(LC::testChannelName);
        else if (key == "testCdnNum") {
            if (endpoint(sameNum(LC::testCdnNum))) num(LC::testCdnNum);
        }
    }
}

bool GameLoader::ReadConfigOutside(bool developer) {
    const std::string path = Zentho::util::FileUtilNew::GetPersisitPath() + "/config/AppConfig.txt";
    // A missing, empty or torn copy is seeded again through a temporary file and a rename.
    const auto seed = Engine::Resources::LoadText("AppConfig");
    const std::string text = Zentho::util::ReadSeededFile(path, seed).value_or("");
    // With neither a seed nor any text the lack is logged, the fields keep their values, and the
    // result is still true.
    if (!seed && text.empty()) Engine::Log::Error("找不到AppConfig配置");
    if (!text.empty()) ApplyAppConfig(text, developer);
    LocalConfig::ver = Engine::Application::version();
    return true;
}

// Copies the component's own settings over LocalConfig unchecked, empty values included. Several
// of these fields, testCdnUrl among them, are also written by ApplyBaseConfig or ApplyAppConfig,
// so whichever runs last decides; baseUrl, ptid and testDataUrl are left alone here.
void GameLoader::ReadConfigInside() {
    const auto& s = settings;
    LocalConfig::noUpdate = s.noUpdate;
    LocalConfig::useInsideUI = s.useInsideUI;
    LocalConfig::useInsideLua = s.useInsideLua;
    LocalConfig::useOutsideLua = s.useOutsideLua;
    LocalConfig::useOutsideUI = s.useOutsideUI;
    LocalConfig::languageType = s.languageType;
    LocalConfig::noDebug = s.noDebug;
    LocalConfig::useSDK = s.useSDK;
    LocalConfig::testPTID = s.testPTID;
    LocalConfig::ver = s.verStr;
    LocalConfig::testPhpUrl = s.testPhpUrl;
    LocalConfig::ShowFPS = s.showFPS;
    LocalConfig::isLoginAnim = s.isLoginAnim;
    LocalConfig::testCdnUrl = s.testCdnUrl;
    LocalConfig::testCdnNum = s.testCdnNum;
    LocalConfig::isQQPC = s.isQQPC;
    LocalConfig::is360PC = s.is360PC;
    LocalConfig::downloadRes = s.downloadRes;
    LocalConfig::isUnzipRes = s.isUnzipRes;
    LocalConfig::appendAbRecord = s.appendAbRecord;
}

}  // namespace Zentho::Sys
