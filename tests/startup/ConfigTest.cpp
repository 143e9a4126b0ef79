// The AppConfig line reader, the built-in config text and the translation table.

#include <sstream>

#include "StartupTestSupport.h"
#include "engine/platform/Log.h"
#include "engine/resources/Resources.h"
#include "startup/GameLoader.h"
#include "startup/InitConfig.h"

namespace startup_test {
namespace {

using Zentho::Sys::GameLoader;
using Zentho::Sys::InitConfig;
using Zentho::Sys::LocalConfig;

using ConfigTest = StartupTest;

// Every setting a config line can reach, as one text: two equal texts mean no setting changed.
std::string Settings() {
    using L = LocalConfig;
    std::ostringstream o;
    // An unset value prints as "-" and a set one with a leading "=", so unset, empty ("=") and a
    // literal dash ("=-") all differ.
    auto opt = [](const std::optional<std::string>& v) { return v ? "=" + *v : std::string("-"); };
    // A bar between two texts keeps "ab" then "c" from reading like "a" then "bc". A setting
    // missing from this list could change without the comparison noticing, so a new one has to be
    // added here.
    o << L::noUpdate << L::useInsideUI << L::useInsideLua << L::useOutsideLua << L::useOutsideUI << L::noDebug
      << L::useSDK << L::isSDKLoginSuccess << '|' << L::ptid << '|' << L::testPTID << '|' << L::languageType
      << L::isAuditing << L::ver << L::ShowFPS << L::isLowMemroy << L::SDKInit << L::forceUpdate
      << L::isAuditingCode << '|' << L::sdkPlatform << '|' << L::channelName << '|' << L::channelId << '|'
      << L::cdnUrl << '|' << L::cdnNum << '|' << L::zoneCdnNum << '|' << L::cdn2 << '|' << L::uid << '|'
      << L::baseUrl << '|' << L::apiUrl << '|' << L::commonUrl << '|' << L::testCdnUrl << '|' << L::testCdnNum
      << '|' << L::testPhpUrl << '|' << L::testDataUrl << '|' << L::testChannelName << L::noZoneState << '|'
      << L::intJHSDK << '|' << L::gameId << '|' << L::subGameId << '|' << L::zoneIp << '|' << L::zonePort
      << '|' << L::zoneId << '|' << L::uiVer << L::isCheckHotLogin << L::roleId << L::gameIsQuit
      << L::gameLife << L::isPAD << L::isLoginAnim << opt(L::appid) << opt(L::appkey) << opt(L::secretKey)
      << '|' << L::productId << L::isQQPC << L::is360PC << L::downloadRes << '|' << L::downloadResUrl
      << L::isUnzipRes << L::appendAbRecord;
    return o.str();
}

TEST_F(ConfigTest, AppConfigLines) {
    Engine::LogCapture log;  // the logger does not exist yet when these are read
    struct Case {
        const char* text;
        std::function<bool()> holds;
    };
    // A line splits at single blanks: the first word is the key, the second the value, and further
    // words are ignored. Flags take only the exact word "true", a carriage return at the line end
    // does no harm, and a later line for the same key wins. A bad number leaves the setting at 0
    // and the next line is still read.
    const Case cases[] = {
        {"ShowFPS true", [] { return LocalConfig::ShowFPS; }},
        {"ShowFPS True", [] { return !LocalConfig::ShowFPS; }},
        {"noDebug yes", [] { return !LocalConfig::noDebug; }},
        {"isPAD  true", [] { return !LocalConfig::isPAD; }},  // two blanks: empty second word
        {"isPAD\ttrue", [] { return !LocalConfig::isPAD; }},  // a tab makes one word
        {"useLocalUrl true", [] { return LocalConfig::useInsideLua; }},
        {"isQQPC true\r\nnoUpdate true\r\n", [] { return LocalConfig::isQQPC && LocalConfig::noUpdate; }},
        {"appkey ", [] { return !LocalConfig::appkey.has_value(); }},
        {"appkey k1 extra", [] { return LocalConfig::appkey == "k1"; }},
        {"LanguageType 3\nLanguageType 4", [] { return LocalConfig::languageType == 4; }},
        {"LanguageType 7x\nnoUpdate true",
         [] { return LocalConfig::languageType == 0 && LocalConfig::noUpdate; }},
    };
    for (const auto& c : cases) {
        // Settings are static. Without the reset, ShowFPS from the first case would still be true
        // in the second, which expects false.
        LocalConfig::ResetForTests();
        GameLoader::ApplyAppConfig(c.text, true);
        EXPECT_TRUE(c.holds()) << c.text;
    }
    // The capture spans all the cases, so the complaint from the "7x" case can be looked up after
    // the loop.
    EXPECT_TRUE(log.Contains("LanguageType wants a decimal integer, not \"7x\""));
}

// A line whose key the reader does not know, or that holds no key at all, changes no setting and says
// nothing.
TEST_F(ConfigTest, AppConfigLinesWithUnknownKeysChangeNothing) {
    // Keys must match whole and in the same case: neither "ShowFPSx" nor "showfps" reaches
    // ShowFPS. The last text is a known key without a value, which changes nothing either.
    for (const char* text : {"unknownKey 1", "unknownKey true", "ShowFPSx true", "showfps true",
                             "# ShowFPS true", "", "\n\r\n", "noUpdate"}) {
        // A new capture on each pass, so a logged line is blamed on the text that caused it.
        Engine::LogCapture log;
        LocalConfig::ResetForTests();
        // Taken after the reset and before the text is applied, so a difference can come only from
        // that text.
        const std::string before = Settings();
        GameLoader::ApplyAppConfig(text, true);
        EXPECT_EQ(Settings(), before) << text;
        const auto lines = log.entries();
        EXPECT_TRUE(lines.empty()) << text << ": " << (lines.empty() ? "" : lines.front().message);
    }
}

TEST_F(ConfigTest, EndpointOverridesCountOnlyInDeveloperBuilds) {
    Engine::LogCapture log;
    const char* text = "testPhpUrl http://x/php\ntestCdnUrl http://x/cdn\ntestDataUrl d\ntestCdnNum 4\n";
    // The second argument tells a developer build (true) from a release build (false). The release
    // pass goes first, while the settings still hold their defaults, so an override that slipped
    // through would show.
    GameLoader::ApplyAppConfig(text, false);
    EXPECT_EQ(LocalConfig::testPhpUrl, "");
    EXPECT_EQ(LocalConfig::testCdnUrl, "");
    EXPECT_EQ(LocalConfig::testDataUrl, "");
    EXPECT_EQ(LocalConfig::testCdnNum, 0);
    EXPECT_TRUE(log.Contains("testPhpUrl ignored in a release build"));
    GameLoader::ApplyAppConfig(text, true);
    EXPECT_EQ(LocalConfig::testPhpUrl, "http://x/php");
    EXPECT_EQ(LocalConfig::testCdnNum, 4);
}

TEST_F(ConfigTest, AReleaseBuildWarnsOnlyAboutOverridesThatChangeSomethingAndOncePerStart) {
    // Each case gives a config text and the number of warnings expected from reading it twice.
    // Values are compared as numbers: "00" equals the 0 in force and stays quiet, while "3"
    // differs and "0x" is no number, so each of those warns once.
    struct Case {
        const char* text;
        std::size_t warnings;
    } cases[] = {
        {"testCdnNum 0\ntestPhpUrl \ntestDataUrl\n", 0},  // the shipped seed: the defaults
        {"testCdnNum 00\n", 0},
        {"testCdnNum 3\n", 1},
        {"testCdnNum 0x\n", 1},
        {"testCdnUrl http://c/\n", 0},  // the built-in value already in force
        {"testCdnUrl http://other/\ntestPhpUrl http://x/php\n", 2},
    };
    for (const auto& c : cases) {
        LocalConfig::ResetForTests();
        // Stands for the value the built-in config would have set, which the release build has to
        // keep.
        LocalConfig::testCdnUrl = "http://c/";
        // The record of warnings already given is static. Left as it was, the testCdnNum warning
        // from the "3" case would silence the one expected from "0x".
        GameLoader::saidStartWarnings.clear();
        Engine::LogCapture log;
        // The client reads the file, then the loader reads it again: one line per key either way.
        GameLoader::ApplyAppConfig(c.text, false);
        GameLoader::ApplyAppConfig(c.text, false);
        EXPECT_EQ(log.Count(Engine::LogType::Warning), c.warnings) << c.text;
        // The overrides are refused whether or not they warn: "testCdnNum 3" still leaves 0.
        EXPECT_EQ(LocalConfig::testCdnNum, 0) << c.text;
        EXPECT_EQ(LocalConfig::testCdnUrl, "http://c/") << c.text;
    }
}

TEST_F(ConfigTest, TheMissingChannelIdIsSaidOncePerStart) {
    Engine::Resources::SetBuiltinFolder(package_ / "builtin");
    Write(package_ / "builtin" / "config.json", R"({"baseUrl":"http://b"})");
    std::vector<std::string> lines;
    // The hook captures the local list by reference, so it is taken off again before the list goes
    // out of scope.
    Zentho::util::LoggerHelper::OnLog = [&](const std::string& line, Zentho::util::LogLevel) {
        if (line.find("no channel id from the host") != std::string::npos) lines.push_back(line);
    };
    ASSERT_TRUE(GameLoader::ReadBaseConfig());
    // The second read has to succeed as well but must not repeat the line, hence a count of one
    // below.
    ASSERT_TRUE(GameLoader::ReadBaseConfig());
    Zentho::util::LoggerHelper::OnLog = nullptr;
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(ConfigTest, BuiltInConfigAndSeed) {
    Engine::Resources::SetBuiltinFolder(package_ / "builtin");
    Write(package_ / "builtin" / "config.json",
          R"({"testCdnUrl":"http://c/","dataBaseUrl":"d","baseUrl":"http://b"})");
    Write(package_ / "builtin" / "AppConfig.txt", "noUpdate true\ntestCdnUrl \n");
    // The built-in config is read first and the AppConfig lines are laid over it, which is why the
    // empty testCdnUrl has a value to keep.
    ASSERT_TRUE(GameLoader::ReadBaseConfig());
    ASSERT_TRUE(GameLoader::ReadConfigOutside(true));
    EXPECT_EQ(LocalConfig::baseUrl, "http://b");
    EXPECT_EQ(LocalConfig::testCdnUrl, "http://c/");  // an empty value keeps the built-in one
    EXPECT_TRUE(LocalConfig::noUpdate);
    // The first read seeds the data root with an exact copy of the built-in AppConfig, trailing
    // blank included, and leaves no temporary file beside it.
    EXPECT_EQ(Read(root_ / "config" / "AppConfig.txt"), "noUpdate true\ntestCdnUrl \n");
    EXPECT_FALSE(fs::exists(root_ / "config" / "AppConfig.txt.tmp"));

    // Without baseUrl the config is refused. The next text is valid JSON but an array, not an
    // object, and is refused too.
    Write(package_ / "builtin" / "config.json", R"({"testCdnUrl":"x"})");
    EXPECT_FALSE(GameLoader::ReadBaseConfig());
    Write(package_ / "builtin" / "config.json", "[1]");
    EXPECT_FALSE(GameLoader::ReadBaseConfig());
}

TEST_F(ConfigTest, TranslationTableIsTheSharedParseOfTheBuiltInText) {
    Engine::Resources::SetBuiltinFolder(package_ / "builtin");
    const std::string text = "正在检查版本=Checking\nplain=ignored\n 两个=a=b \n";
    Write(package_ / "builtin" / "VersionCheckTranslate.txt", text);
    // The reset comes after the file is written, so the lookups below build their table from this
    // text and not from one loaded earlier.
    InitConfig::ResetForTests();
    // An empty parse would pass this loop without a single check, so the fixed lookups after it
    // are needed too.
    for (const auto& [key, shown] : Zentho::Sys::ParseVersionTranslate(text))
        EXPECT_EQ(InitConfig::GetVersonTranslate(key), shown) << key;
    // Blanks around the line are dropped and the value ends at the second "=", so " 两个=a=b " gives
    // "a".
    EXPECT_EQ(InitConfig::GetVersonTranslate("两个"), "a");
    // The key comes back as itself, not as "ignored".
    EXPECT_EQ(InitConfig::GetVersonTranslate("plain"), "plain");
    // Drops this test's table so that a later lookup does not find it.
    InitConfig::ResetForTests();
}

}  // namespace
}  // namespace startup_test
