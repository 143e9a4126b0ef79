/*
 * Drives the Lua module pb from inside a live Lua state. The fixture opens the module anew for
 * each of its tests, and Run executes a small Lua chunk and hands back the returned text or the
 * error text. Encoded bodies are turned into hex inside Lua before they are compared. The last
 * test needs no Lua state: it looks at the shared list of module openers and resets it afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "bind/Lua.h"
#include "proto/core/LuaPb.h"

namespace {

class LuaPb : public ::testing::Test {
  protected:
    // Passes the module name as the one argument, as require does, and uses pcall so that an error
    // fails the assertion instead of reaching Lua's panic handler. The returned value is popped,
    // so the chunks rely on a global pb.
    void SetUp() override {
        L = luaL_newstate();
        luaL_openlibs(L);
        lua_pushcfunction(L, &luaopen_pb);
        lua_pushstring(L, "pb");
        ASSERT_EQ(lua_pcall(L, 1, 1, 0), 0);
        lua_pop(L, 1);
    }
    void TearDown() override { lua_close(L); }
    // Runs a chunk that returns one string; errors come back as "error: ...".
    std::string Run(const std::string& code) {
        // If loading fails, || skips the call. Either failure leaves one message on the stack, so
        // a single pop restores it.
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            std::string e = std::string("error: ") + lua_tostring(L, -1);
            lua_pop(L, 1);
            return e;
        }
        // The copy ends at the first zero byte, which is why chunks return bodies as hex.
        // lua_isstring accepts numbers too.
        std::string out = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(not a string)";
        lua_pop(L, 1);
        return out;
    }
    bool Has(const char* name) {
        return Run(std::string("return tostring(pb.key('") + name + "'))") != "nil";
    }
    lua_State* L = nullptr;
};

const char* kHex = R"(
  local function hex(s) return (s:gsub('.', function(c) return string.format('%02x', c:byte()) end)) end
)";

TEST_F(LuaPb, EncodesByNameAndByKey) {
    ASSERT_TRUE(Has("stUserVerifyVerCmd"));
    EXPECT_EQ(Run(std::string(kHex) + "return hex(pb.encode('stUserVerifyVerCmd', {version = 5}))"), "2005");
    // byCmd = 1 equals this record's default and adds no bytes; only version is written, as tag 20
    // (field 4, varint) and value 05.
    EXPECT_EQ(Run(std::string(kHex) + "return hex(pb.encode(1, 1, {version = 5, byCmd = 1}))"), "2005");
    EXPECT_EQ(Run(std::string(kHex) + "return hex(pb.encode(1, 1, {}))"), "");
    EXPECT_EQ(Run(std::string(kHex) + "return hex(pb.encode(1, 1))"), "");
}

TEST_F(LuaPb, DecodesWithDefaultsAndKeepsUnknownFields) {
    ASSERT_TRUE(Has("stUserVerifyVerCmd"));
    EXPECT_EQ(
        Run("local t = pb.decode('stUserVerifyVerCmd', '') return t.byCmd .. ',' .. t.byParam .. ',' .. "
            "t.dwTimestamp .. ',' .. t.version"),
        "1,1,0,0");
    // Lua escapes are decimal: \32\5 is 20 05, version 5, and \248\1\1 is f8 01 01, field 31 with
    // value 1. That field is not declared, so its raw bytes are kept in __unknown and written
    // after the known ones.
    EXPECT_EQ(Run(std::string(kHex) +
                  "local t = pb.decode(1, 1, '\\32\\5\\248\\1\\1') "
                  "return t.version .. ',' .. hex(t.__unknown) .. ',' .. hex(pb.encode(1, 1, t))"),
              "5,f80101,2005f80101");
}

// Decoding an empty body fills the table with defaults, and encoding that table must give an empty
// body again. A failure returns the message's name, and n > 0 keeps an empty registry from
// passing.
TEST_F(LuaPb, RoundTripsEveryKindThroughTables) {
    // A filled record of each registered message survives Lua: decode -> table -> encode gives the bytes.
    const char* code = R"(
        local n = 0
        for c = 1, 101 do for p = 1, 254 do
          local name = pb.name(c, p)
          if name then
            local t = pb.decode(c, p, '')
            local body = pb.encode(c, p, t)
            if body ~= '' then return name .. ' re-encodes its defaults' end
            n = n + 1
          end
        end end
        return tostring(n > 0)
    )";
    EXPECT_EQ(Run(code), "true");
}

TEST_F(LuaPb, Uint64AboveTwoToThe53TravelsAsDecimalString) {
    ASSERT_TRUE(Has("stUserVerifyVerCmd"));
    // SelectUserInfo.id is a uint64 field of the catalogue.
    ASSERT_EQ(Run("return tostring(pb.decode('SelectUserInfo', '') ~= nil)"), "true");
    // The value is 2^64 - 1. A double could not hold it exactly, so a detour through one would
    // change the digits.
    EXPECT_EQ(Run("local b = pb.encode('SelectUserInfo', {id = '18446744073709551615'}) "
                  "return pb.decode('SelectUserInfo', b).id"),
              "18446744073709551615");
    EXPECT_EQ(Run("return tostring(pb.decode('SelectUserInfo', pb.encode('SelectUserInfo', {id = 42})).id)"),
              "42");
}

TEST_F(LuaPb, BadInputGivesNilAndAMessage) {
    ASSERT_TRUE(Has("stUserVerifyVerCmd"));
    struct Case {
        const char* code;
        const char* error;
    };
    // On failure the functions return nil and a message; select(2, ...) picks the message.
    // 4294967296 is 2^32, one above the uint32 maximum, and '\32' is a tag with no value after it.
    const Case cases[] = {
        {"return select(2, pb.encode('noSuch', {}))", "pb: no record named noSuch"},
        {"return select(2, pb.encode(27, 1, {}))", "pb: no message registered under (27, 1)"},
        {"return select(2, pb.encode(1, 1, {versoin = 1}))", "stUserVerifyVerCmd: no field named versoin"},
        {"return select(2, pb.encode(1, 1, {version = -1}))",
         "version: negative value for an unsigned field"},
        {"return select(2, pb.encode(1, 1, {version = 1.5}))", "version: not an integer"},
        {"return select(2, pb.encode(1, 1, {version = 4294967296}))", "version: outside uint32"},
        {"return select(2, pb.encode(1, 1, {version = 'x'}))", "version: expected a number, got string"},
        {"return select(2, pb.decode(1, 1, '\\32'))",
         "pb: cannot decode stUserVerifyVerCmd: truncated input"},
    };
    for (const auto& c : cases) EXPECT_EQ(Run(c.code), c.error) << c.code;
}

TEST_F(LuaPb, ExposesNamesKeysAndValueSets) {
    ASSERT_TRUE(Has("stUserVerifyVerCmd"));
    EXPECT_EQ(Run("return pb.name(1, 1)"), "stUserVerifyVerCmd");
    EXPECT_EQ(Run("return tostring(pb.name(14, 6))"), "nil");
    EXPECT_EQ(Run("local c, p = pb.key('stUserVerifyVerCmd') return c .. ',' .. p"), "1,1");
    EXPECT_EQ(Run("return type(pb.values)"), "table");
    EXPECT_EQ(Run("return tostring(pb.values.ChatChannelType.CCT_WORLD)"), "2");
}

}  // namespace

#include "bind/Modules.h"

namespace {

TEST(LuaPbInstall, ReplacesTheBindingLayersStub) {
    Zentho::proto::InstallLuaPb();
    bool found = false;
    for (const auto& m : ZenthoBind::ModuleOpeners())
        if (m.name == "pb") found = m.open == &luaopen_pb;
    // EXPECT rather than ASSERT lets a failure still reach the reset below, so later tests do not
    // inherit the replaced opener.
    EXPECT_TRUE(found);
    ZenthoBind::ResetModuleOpeners();
}

}  // namespace
