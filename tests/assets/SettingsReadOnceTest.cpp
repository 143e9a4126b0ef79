// The assets' settings read once, each set in a fresh process and seen in the value the code then uses:
// the inflated version list's bound (its effect on a list: VerData's walk tests) and the Lua key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/AssetLoader2.h"
#include "assets/VerData.h"
#include "tests/SettingChild.h"

namespace {

std::vector<settingtest::Row> Rows() {
    return {
        {"ZENTHO_VER_LIST_MAX_INFLATE", "4096",
         [] {
             const auto got = Zentho::Sys::VerData::maxInflatedListBytes();
             return got == 4096 ? std::string() : "list bound in use: " + std::to_string(got);
         }},
        {"ZENTHO_LUA_ENCRYPT_KEY", "k3y",
         [] {
             const std::string& got = Zentho::Sys::AssetLoader2::luaEncryptKey;
             return got == "k3y" ? std::string() : "a key of " + std::to_string(got.size()) + " bytes in use";
         }},
    };
}

}  // namespace

ZENTHO_TEST_CHILD(AssetsSettingChild) {
    return settingtest::RunRow(Rows());
}

TEST(SettingsReadOnce, EachAssetsSettingTakesEffect) {
    settingtest::ExpectEachTakesEffect("AssetsSettingChild", Rows());
}
