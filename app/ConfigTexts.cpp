#include "app/ConfigTexts.h"

#include <charconv>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

#include "engine/platform/Log.h"
#include "foundation/LocalConfig.h"

namespace zentho_client {

using Zentho::Sys::LocalConfig;

namespace {

template <class T>
bool ParseNumber(std::string_view text, T& out) {
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && p == text.data() + text.size();
}

std::string Trim(std::string_view s) {
    const char* ws = " \t\r\n\v\f";
    std::size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    std::size_t e = s.find_last_not_of(ws);
    return std::string(s.substr(b, e - b + 1));
}

}  // namespace

bool ApplyBaseConfig(std::string_view text) {
    try {
        auto j = nlohmann::json::parse(text);
        auto asText = [](const nlohmann::json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); };
        if (j.contains("testCdnUrl")) {
            LocalConfig::testCdnUrl = asText(j.at("testCdnUrl"));
            LocalConfig::testDataUrl = asText(j.at("dataBaseUrl"));
        }
        LocalConfig::baseUrl = asText(j.at("baseUrl"));
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("built-in config text is not usable: ") + e.what());
        return false;
    }
    LocalConfig::ptid = 0;
    return true;
}

bool ApplyAppConfig(std::string_view text) {
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::string t = Trim(line);
        std::size_t sp = t.find(' ');
        if (sp == std::string::npos) continue;
        std::string key = t.substr(0, sp);
        std::size_t sp2 = t.find(' ', sp + 1);
        std::string value =
            Trim(t.substr(sp + 1, sp2 == std::string::npos ? std::string::npos : sp2 - sp - 1));
        auto flag = [&](bool& f) { f = value == "true"; };
        auto str = [&](std::string& f) {
            if (!value.empty()) f = value;
        };
        auto opt = [&](std::optional<std::string>& f) {
            if (!value.empty()) f = value;
        };
        auto num = [&](std::int32_t& f) {
            if (value.empty()) return true;
            return ParseNumber(std::string_view(value), f);
        };
        bool ok = true;
        if (key == "isPAD")
            flag(LocalConfig::isPAD);
        else if (key == "isQQPC")
            flag(LocalConfig::isQQPC);
        else if (key == "appkey")
            opt(LocalConfig::appkey);
        else if (key == "secretKey")
            opt(LocalConfig::secretKey);
        else if (key == "testDataUrl")
            str(LocalConfig::testDataUrl);
        else if (key == "ShowFPS")
            flag(LocalConfig::ShowFPS);
        else if (key == "noUpdate")
            flag(LocalConfig::noUpdate);
        else if (key == "isUnzipRes")
            flag(LocalConfig::isUnzipRes);
        else if (key == "LanguageType")
            ok = num(LocalConfig::languageType);
        else if (key == "appid")
            opt(LocalConfig::appid);
        else if (key == "useOutsideLua")
            flag(LocalConfig::useOutsideLua);
        else if (key == "useOutsideUI")
            flag(LocalConfig::useOutsideUI);
        else if (key == "testPhpUrl")
            str(LocalConfig::testPhpUrl);
        else if (key == "useSDK")
            flag(LocalConfig::useSDK);
        else if (key == "noZoneState")
            flag(LocalConfig::noZoneState);
        else if (key == "downloadRes")
            flag(LocalConfig::downloadRes);
        else if (key == "noDebug")
            LocalConfig::noDebug = value == "true";
        else if (key == "productId")
            str(LocalConfig::productId);
        else if (key == "testPTID")
            ok = num(LocalConfig::testPTID);
        else if (key == "is360PC")
            flag(LocalConfig::is360PC);
        else if (key == "testCdnUrl")
            str(LocalConfig::testCdnUrl);
        else if (key == "useLocalUrl")
            flag(LocalConfig::useInsideLua);
        else if (key == "testChannelName")
            str(LocalConfig::testChannelName);
        else if (key == "testCdnNum")
            ok = num(LocalConfig::testCdnNum);
        if (!ok) {
            Engine::Log::Error("config/AppConfig.txt: " + key + " wants a decimal integer, not " + value);
            return false;
        }
    }
    return true;
}

}  // namespace zentho_client
