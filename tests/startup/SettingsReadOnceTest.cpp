// The start-up's setting read once, set in a fresh process and seen as the bound the pack screen uses
// (PackTest.HostileAnswersStopWithinTheirBounds shows that bound stopping a pack).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "startup/QQPCResDownloadUI.h"
#include "tests/SettingChild.h"

namespace {

std::vector<settingtest::Row> Rows() {
    return {
        {"ZENTHO_PC_PACK_MAX_BYTES", "1000",
         [] {
             const auto got = Zentho::Sys::QQPCResDownloadUI::maxPackBytes();
             return got == 1000 ? std::string() : "pack bound in use: " + std::to_string(got);
         }},
    };
}

}  // namespace

ZENTHO_TEST_CHILD(StartupSettingChild) {
    return settingtest::RunRow(Rows());
}

TEST(SettingsReadOnce, EachStartupSettingTakesEffect) {
    settingtest::ExpectEachTakesEffect("StartupSettingChild", Rows());
}
