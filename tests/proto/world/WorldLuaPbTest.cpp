// The world, troop, hero and war records as Lua sees them through `pb`: names and keys, nested map
// records, string and 64-bit hero ids, t_QWORD lists, negative int32 and value-set spellings.
#include <gtest/gtest.h>

#include <string>

#include "bind/Lua.h"
#include "proto/core/LuaPb.h"

namespace {

class WorldLuaPb : public ::testing::Test {
  protected:
    void SetUp() override {
        L = luaL_newstate();
        luaL_openlibs(L);
        lua_pushcfunction(L, &luaopen_pb);
        lua_pushstring(L, "pb");
        ASSERT_EQ(lua_pcall(L, 1, 1, 0), 0);
        lua_setglobal(L, "pb");
    }
    void TearDown() override { lua_close(L); }

    // Runs a chunk returning one value, given back as text; errors come back as "error: ...".
    std::string Run(const std::string& code) {
        const std::string chunk = std::string(kHex) + code;
        if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            std::string e = std::string("error: ") + lua_tostring(L, -1);
            lua_pop(L, 1);
            return e;
        }
        lua_getglobal(L, "tostring");
        lua_insert(L, -2);
        lua_call(L, 1, 1);
        std::string out = lua_tostring(L, -1);
        lua_pop(L, 1);
        return out;
    }

    static constexpr const char* kHex =
        "local function hex(s) return (s:gsub('.', function(c) return string.format('%02x', c:byte()) end)) "
        "end\n";
    lua_State* L = nullptr;
};

TEST_F(WorldLuaPb, NamesAndKeysOfTheWorldGroups) {
    EXPECT_EQ(Run("local c, p = pb.key('stMapCrewDataMapScreenUserCmd') return c .. '/' .. p"), "5/2");
    EXPECT_EQ(Run("return pb.name(36, 3)"), "c_sHeroUpgradeUserCmd");
    EXPECT_EQ(Run("return pb.name(64, 22)"), "s_cAnimalFinishHatch");
    EXPECT_EQ(Run("return pb.name(5, 101)"), "stMapLineInfoUserCmd");
    EXPECT_EQ(Run("return pb.name(64, 20)"), "nil");
}

TEST_F(WorldLuaPb, EncodesAndDecodesTheWorldTraps) {
    struct Case {
        const char* code;
        const char* want;
    };
    const Case cases[] = {
        // three levels of map records, with present empty state bytes
        {"return hex(pb.encode('stAddMapCrewAndPosMapScreenStateUserCmd', "
         "{data = {parentfield = {parentfield = {tempId = 1}, byState = ''}}}))",
         "22080a060a0208011200"},
        {"local t = pb.decode('stAddMapCrewAndPosMapScreenStateUserCmd', '\\34\\2\\10\\0') "
         "return tostring(t.data.parentfield ~= nil) .. tostring(t.data.parentfield.parentfield)",
         "truenil"},
        // the lock request names its hero by text, the single-hero request by number
        {"return hex(pb.encode('c_sHeroLockUserCmd', {thisId = '123'}))", "2203313233"},
        {"return hex(pb.encode('c_sHeroSigDataUserCmd', {thisId = '18446744073709551615'}))",
         "20ffffffffffffffffff01"},
        {"return pb.decode('c_sHeroSigDataUserCmd', pb.encode('c_sHeroSigDataUserCmd', "
         "{thisId = '18446744073709551615'})).thisId",
         "18446744073709551615"},
        // source ids as one t_QWORD record each
        {"return hex(pb.encode('c_sAnimalStarUp', {fromThisIds = {{val = 5}}}))", "32020805"},
        {"return hex(pb.encode('stAnimalNest', {eggId = -1}))", "10ffffffffffffffffff01"},
        {"return pb.decode('stAnimalNest', '\\16\\255\\255\\255\\255\\255\\255\\255\\255\\255\\1').eggId",
         "-1"},
        // unpacked input is read, packed output written
        {"local t = pb.decode('s_cBatchRtOccupyNeutralResRwd', '\\40\\1\\40\\2') "
         "return #t.data .. ':' .. hex(pb.encode('s_cBatchRtOccupyNeutralResRwd', t))",
         "2:2a020102"},
        {"return pb.decode('s_cSendOneGuildBuildingAbandonData', '').tile", "nil"},
        {"local t = pb.decode('s_cSendOneGuildBuildingAbandonData', '') return t.byCmd .. '/' .. t.byParam",
         "8/34"},
        {"return select(2, pb.encode('stRemoveResMapScreenUserCmd', {tileIdx = 4294967296}))",
         "tileIdx: outside uint32"},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.code), c.want) << c.code;
}

TEST_F(WorldLuaPb, ValueSetConstantsKeepTheirSpellingInLua) {
    EXPECT_EQ(Run("return pb.values.MoveDirType._DIR_UP"), "0");
    EXPECT_EQ(Run("return pb.values.MoveDirType._DIR_RIGHTUP + pb.values.MoveDirType._DIR_UPRIGHT"), "2");
    EXPECT_EQ(Run("return pb.values.eCrewMoveState.CrewMOve_Max"), "4");
    EXPECT_EQ(Run("return pb.values.KaiHuangReportItemType.KHRTT_LeastSoliderDied"), "3");
}

}  // namespace
