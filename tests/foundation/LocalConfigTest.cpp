/*
 * Tests a set of static configuration values and the translation table behind GetVersionTranslate.
 * Getters choose between normal, zone and test values, so each case resets the statics, writes a
 * few and compares what the getter returns. The translation tests take two routes: through a text
 * file in a temporary built-in folder, and by handing text straight to the parser. The remaining
 * tests cover which values survive a restart and which switches survive a build check.
 */
#include "foundation/LocalConfig.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/platform/Log.h"
#include "engine/resources/Resources.h"

namespace {

using Zentho::Sys::LocalConfig;

// Clears the static configuration on both sides of a test, so neither leftovers from elsewhere nor
// values set here leak across.
class LocalConfigTest : public ::testing::Test {
  protected:
    void SetUp() override { LocalConfig::ResetForTests(); }
    void TearDown() override {
        LocalConfig::ResetForTests();
        // Detaches the resource folder before it is deleted, so later lookups do not point at a
        // removed directory.
        Engine::Resources::SetBuiltinFolder({});
        std::error_code ec;
        // The error_code form reports failure without throwing, which also suits tests that never
        // created the folder.
        std::filesystem::remove_all(dir, ec);
    }
    // Binary mode keeps "\n" and "\r\n" exactly as the test spells them, which matters because
    // line ends are part of what is checked.
    void WriteTranslations(const std::string& text) {
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "VersionCheckTranslate.txt", std::ios::binary) << text;
        Engine::Resources::SetBuiltinFolder(dir);
    }
    // The process id keeps test processes running at the same time out of each other's folders.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zentho-localconfig-" + std::to_string(::getpid()));
};

// A test value beats the normal one, but numbers must be positive to count as set: testPTID 0 and
// -1 leave ptid at 3, while 7 replaces it. For the CDN number the order is test, zone, normal, so
// 2, 5 and 9 together give 9.
TEST_F(LocalConfigTest, TestValuesOverrideOnlyWhenSet) {
    struct Case {
        const char* name;
        std::function<void()> set;
        std::function<std::string()> get;
        std::string expected;
    };
    // Turns a numeric getter into one returning text, so that number and string cases fit in the
    // same table.
    auto num = [](auto f) { return [f] { return std::to_string(f()); }; };
    const Case cases[] = {
        {"ptid", [] { LocalConfig::ptid = 3; }, num(LocalConfig::GetPTID), "3"},
        {"testPTID 0", [] { LocalConfig::ptid = 3, LocalConfig::testPTID = 0; }, num(LocalConfig::GetPTID),
         "3"},
        {"testPTID -1", [] { LocalConfig::ptid = 3, LocalConfig::testPTID = -1; }, num(LocalConfig::GetPTID),
         "3"},
        {"testPTID 7", [] { LocalConfig::ptid = 3, LocalConfig::testPTID = 7; }, num(LocalConfig::GetPTID),
         "7"},
        {"zone cdn wins", [] { LocalConfig::cdnNum = 2, LocalConfig::zoneCdnNum = 5; },
         num(LocalConfig::GetCdnNum), "5"},
        {"cdn number", [] { LocalConfig::cdnNum = 2; }, num(LocalConfig::GetCdnNum), "2"},
        {"test cdn number",
         [] { LocalConfig::cdnNum = 2, LocalConfig::zoneCdnNum = 5, LocalConfig::testCdnNum = 9; },
         num(LocalConfig::GetCdnNum), "9"},
        {"php url", [] { LocalConfig::baseUrl = "B"; }, LocalConfig::GetPhpUrl, "B"},
        {"test php url", [] { LocalConfig::baseUrl = "B", LocalConfig::testPhpUrl = "T"; },
         LocalConfig::GetPhpUrl, "T"},
        {"cdn url", [] { LocalConfig::cdnUrl = "U"; }, LocalConfig::GetCdnUrl, "U"},
        {"test cdn url", [] { LocalConfig::cdnUrl = "U", LocalConfig::testCdnUrl = "V"; },
         LocalConfig::GetCdnUrl, "V"},
        {"default data path", [] {}, LocalConfig::GetDataBaseUrl, "appres/android/release/data"},
        {"test data path", [] { LocalConfig::testDataUrl = "d/x"; }, LocalConfig::GetDataBaseUrl, "d/x"},
        {"cdn base",
         [] {
             LocalConfig::cdnUrl = "http://cdn";
             LocalConfig::cdnNum = 3;
         },
         LocalConfig::dataBaseUrl, "http://cdn3/appres/android/release/data"},
    };
    for (const Case& c : cases) {
        // The fields are static, so without this a testPTID or testCdnNum from an earlier row
        // would decide later ones.
        LocalConfig::ResetForTests();
        c.set();
        EXPECT_EQ(c.get(), c.expected) << c.name;
    }
}

TEST_F(LocalConfigTest, WrittenDataBaseUrlLastsOnlyUntilTheNextRead) {
    LocalConfig::cdnUrl = "http://c";
    LocalConfig::SetDataBaseUrl("written");
    EXPECT_EQ(LocalConfig::dataBaseUrl(), "http://c0/appres/android/release/data");
}

// Each line is trimmed as a whole and then split at "=". The second line therefore loses its outer
// blanks and "\r" but keeps the inner ones, giving the key "更新完成 " and the value " Done".
TEST_F(LocalConfigTest, TranslationTableRules) {
    WriteTranslations(
        "正在检查版本=Checking\n"
        "  更新完成 = Done  \r\n"
        "Loading=加载中\n"
        "plain=ignored\n"
        "a=b=c 中\n"
        "无等号的行\n"
        "正在检查版本=Checking again\n");
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"正在检查版本", "Checking again"},  // a later line replaces an earlier one
        {"更新完成 ", " Done"},              // blanks around "=" stay in key and value
        {"Loading", "加载中"},               // the Chinese may sit in the value only
        {"plain", "plain"},                  // no Chinese on the line: skipped
        {"a", "b"},                          // pieces after the second are dropped
        {"无等号的行", "无等号的行"},
        {"unknown", "unknown"},
    };
    // A text without an entry comes back unchanged, so "plain" and "unknown" look alike here. The
    // parser test below compares whole tables and can tell a skipped line from a stored one.
    for (const Case& c : cases) EXPECT_EQ(LocalConfig::GetVersionTranslate(c.in), c.out) << c.in;
}

// Needs no fixture, because the parser takes its text as an argument and returns a table.
// Comparing the full map also catches entries that should not be there.
TEST(VersionTranslateParse, EdgesOfTheLineRules) {
    using Table = std::map<std::string, std::string>;
    // The last row ends after two bytes of a three-byte UTF-8 character, so the CJK check must
    // stop at the end of the text and leave the line out.
    struct Case {
        const char* text;
        Table table;
    };
    const Case cases[] = {
        {"", {}},
        {"\n\n\r\n", {}},
        {"中", {}},                               // no "="
        {"中=", {{"中", ""}}},                    // an empty value is an entry
        {"=中", {{"", "中"}}},                    // so is an empty key
        {"键=值", {{"键", "值"}}},                // no final line feed
        {"键==值", {{"键", ""}}},                 // the text after a second "=" is dropped
        {" \t键=值\r\n键=新\n", {{"键", "新"}}},  // trimmed; a later line replaces
        {"k=v\xe4\xb8", {}},                      // a cut-off character is not CJK
    };
    for (const Case& c : cases) EXPECT_EQ(Zentho::Sys::ParseVersionTranslate(c.text), c.table) << c.text;
}

// A failed load must not be remembered as an empty table. No reset lies between the two lookups,
// so the second succeeds only if the text is looked for again once the file exists.
TEST_F(LocalConfigTest, MissingTranslationTextLeavesTextsUnchangedAndIsAskedAgain) {
    Engine::Resources::SetBuiltinFolder(dir / "nowhere");
    Engine::LogCapture console;
    EXPECT_EQ(LocalConfig::GetVersionTranslate("正在检查版本"), "正在检查版本");
    WriteTranslations("正在检查版本=Checking\n");
    EXPECT_EQ(LocalConfig::GetVersionTranslate("正在检查版本"), "Checking");
}

// Comparing with developerBuild() lets the same test hold in either build: the switches stay true
// in a developer build and are forced to false elsewhere.
TEST_F(LocalConfigTest, DeveloperSwitchesOnlyInDeveloperBuilds) {
    Engine::LogCapture console;
    LocalConfig::useOutsideLua = true;
    LocalConfig::useInsideLua = true;
    LocalConfig::useOutsideUI = true;
    LocalConfig::EnforceDeveloperSwitches();
    EXPECT_EQ(LocalConfig::useOutsideLua, LocalConfig::developerBuild());
    EXPECT_EQ(LocalConfig::useInsideLua, LocalConfig::developerBuild());
    EXPECT_EQ(LocalConfig::useOutsideUI, LocalConfig::developerBuild());
}

// The zone's id, address and port and the hot-login flag are cleared, while roleId stands for what
// must outlast a restart. A new zone field would belong in this check.
TEST_F(LocalConfigTest, RestartForgetsTheZoneOnly) {
    LocalConfig::zoneId = "1";
    LocalConfig::zoneIp = "10.0.0.1";
    LocalConfig::zonePort = "9000";
    LocalConfig::isCheckHotLogin = true;
    LocalConfig::roleId = "r";
    LocalConfig::ResetForRestart();
    EXPECT_TRUE(LocalConfig::zoneId.empty() && LocalConfig::zoneIp.empty() && LocalConfig::zonePort.empty());
    EXPECT_FALSE(LocalConfig::isCheckHotLogin);
    EXPECT_EQ(LocalConfig::roleId, "r");
}

}  // namespace
