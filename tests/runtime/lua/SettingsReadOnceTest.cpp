// The Lua inflate bound, read once, set in a fresh process and seen stopping an inflate that its ratio
// bound alone would let through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "runtime/lua/LuaManager.h"
#include "tests/SettingChild.h"

namespace {

std::vector<settingtest::Row> Rows() {
    return {
        {"ZENTHO_LUA_MAX_INFLATE", "1000",
         [] {
             Engine::FakeClock clock{0};
             Engine::Player player(clock);
             auto* manager = Engine::SceneObject::Create("GameLoader")->AddComponent<ZenthoLua::LuaManager>();
             // 2000 letters that barely compress: far under 64 times their packed size, over the setting.
             manager->lua()->DoString(R"LUA(
                 local t, x = {}, 1
                 for i = 1, 2000 do x = (x * 1103515245 + 12345) % 2147483648 t[i] = string.char(65 + x % 26) end
                 local Z = CommonLib.zlib.ZlibUtil
                 local ok, err = pcall(Z.Decompress, Z.Compress(table.concat(t)))
                 probe = ok and "inflated" or tostring(err)
             )LUA",
                                      "=probe");
             lua_getglobal(manager->lua()->L(), "probe");
             const std::string got = lua_tostring(manager->lua()->L(), -1);
             lua_pop(manager->lua()->L(), 1);
             manager->Close();
             return got.find("output over 1000 bytes") != std::string::npos ? std::string() : got;
         }},
    };
}

}  // namespace

ZENTHO_TEST_CHILD(RuntimeSettingChild) {
    return settingtest::RunRow(Rows());
}

TEST(SettingsReadOnce, EachRuntimeSettingTakesEffect) {
    settingtest::ExpectEachTakesEffect("RuntimeSettingChild", Rows());
}
