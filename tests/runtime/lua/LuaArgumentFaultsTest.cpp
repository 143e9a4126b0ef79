// Faults of the Lua bindings found by scripts: numbers out of a parameter's range, byte grids too large
// for their keys, and relative paths read from another place than they were written to.

#include "LuaTestSupport.h"

#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "runtime/lua/LuaValues.h"

namespace {

using lua_test::LuaHostTest;

// Each call must raise an error naming the argument (methods count from the first one after self).
TEST_F(LuaHostTest, NumbersOutsideAParameterRangeAreRefusedNamingTheArgument) {
    // Each case pairs a call with text its error must contain. pcall turns the raised error into a
    // value, and the final true makes string.find compare plain text, so the dots in "0..255"
    // match only dots. 0/0 is NaN, which a pair of range comparisons can let through because every
    // ordered comparison with it is false. Limits are tried from both sides: DelTimer refuses
    // 2^32, while getTimeFmt takes 4294967295, one less. gameLife is put back to 0 last, so the
    // trial values do not stay behind in it.
    Run(R"LUA(
        local f = function() end
        local cases = {
            {function() TimerManager2.AddTimer(-1, 0, f) end, "bad argument #1 to 'AddTimer'"},
            {function() TimerManager2.AddTimer(0, 2^31, f) end, "bad argument #2 to 'AddTimer'"},
            {function() TimerManager2.getTimeFmt(-5) end, "bad argument #1 to 'getTimeFmt'"},
            {function() TimerManager.DelTimer(2^32) end, "bad argument #1 to 'DelTimer'"},
            {function() TimerManager.AddTimer(0/0, 0, f) end, "bad argument #1 to 'AddTimer'"},
            {function() LocalConfig.gameLife = 2^40 end, "bad value for 'gameLife'"},
            {function() ByteBuffer.New():WriteByte(256) end, "bad argument #1 to 'WriteByte'"},
            {function() ByteBuffer.New():WriteShort(-1) end, "bad argument #1 to 'WriteShort'"},
            {function() ByteBuffer.New():WriteFloat(1e300) end, "bad argument #1 to 'WriteFloat'"},
            {function() ByteBuffer.New({1, 300}) end, "byte 2 is not a number in 0..255"},
            {function() LuaInt64Tool.Add("1", 2^40) end, "bad argument #2"},
            {function() Zentho.util.CommonUtil.ConnectGatewayTime = 2^53 end, "bad value for 'ConnectGatewayTime'"},
            {function() Zentho.util.CommonUtil.ConnectGatewayTime = 0/0 end, "bad value for 'ConnectGatewayTime'"},
            {function() Zentho.util.CommonUtil.ConnectGatewayTime = -1 end, "bad value for 'ConnectGatewayTime'"},
        }
        for i, c in ipairs(cases) do
            local ok, err = pcall(c[1])
            assert(not ok, "case " .. i .. " was accepted")
            assert(string.find(err, c[2], 1, true), "case " .. i .. ": " .. tostring(err))
            assert(string.find(err, "out of range", 1, true) or string.find(err, "0..255", 1, true), err)
        end
        -- The edges themselves are fine, and fractions truncate as before.
        assert(TimerManager2.getTimeFmt(4294967295) ~= nil)
        LocalConfig.gameLife = -2147483648
        assert(LocalConfig.gameLife == -2147483648)
        LocalConfig.gameLife = 3.9
        assert(LocalConfig.gameLife == 3)
        LocalConfig.gameLife = 0
    )LUA");
}

// A fill is kept and drawn: NaN, the infinities and values past float's range are refused.
TEST_F(LuaHostTest, AnImagesFillFromLuaIsFiniteOnly) {
    auto* img = Engine::CreateUIObject("Fill", nullptr, {10, 10})->AddComponent<Engine::Image>();
    // The push leaves one value on the Lua stack and lua_setglobal pops it, so the stack is level
    // again before the script runs and finds the component as the global "fill".
    ZenthoLua::PushEngineObject(lua().L(), img);
    lua_setglobal(lua().L(), "fill");
    // 1e300 is an ordinary double but lies far beyond float's largest value, about 3.4e38, so a
    // check made only for NaN and infinity on the double would let it pass. The accepted 0.25
    // comes last, after all five refusals, and is the value read back from C++ below.
    Run(R"LUA(
        for _, v in ipairs({0/0, 1/0, -1/0, 1e300, -1e300}) do
            local ok, err = pcall(function() fill.fillAmount = v end)
            assert(not ok, tostring(v) .. " was accepted")
            assert(string.find(err, "bad value for 'fillAmount'", 1, true), err)
        end
        fill.fillAmount = 0.25
    )LUA");
    // 0.25 is a power of two and exact in a float, so a strict comparison works. Reading the
    // component itself shows that the assignment reached the C++ field.
    EXPECT_EQ(img->fillAmount, 0.25f);
}

// What the facade hands a script to show (a sprite, a colour, a font size, a scale) can be set from Lua, and
// each number passes the kept-number check.
TEST_F(LuaHostTest, AScriptSetsAnImagesSpriteColoursFontSizeAndScale) {
    auto* obj = Engine::CreateUIObject("Icon", nullptr, {10, 10});
    auto* img = obj->AddComponent<Engine::Image>();
    auto* label = Engine::CreateUIObject("Label", nullptr, {10, 10})->AddComponent<Engine::Text>();
    // The local smart pointer holds the sprite while Lua works with the raw pointer from get(), so
    // it has to stay in scope until the script has finished.
    auto sprite = Engine::Sprite::Create(Engine::Texture::Create(8, 4), {0, 0, 8, 4}, {0.5f, 0.5f});
    lua_State* L = lua().L();
    ZenthoLua::PushEngineObject(L, img);
    lua_setglobal(L, "img");
    ZenthoLua::PushEngineObject(L, label);
    lua_setglobal(L, "label");
    ZenthoLua::PushEngineObject(L, sprite.get());
    lua_setglobal(L, "icon");
    // The colour parts 0.5 and 0.25 are exact in a float, so they compare equal after the trip
    // back to Lua. A colour given without "a" reads back with alpha 1. Among the refusals, 1e8 is
    // finite and fits a float, and 1e9 fits a 32-bit int, so these limits are tighter than the
    // types themselves. The last case passes an object of the wrong type, and its error names the
    // type expected instead of the field.
    Run(R"LUA(
        img.sprite = icon
        assert(img.sprite == icon)
        img.color = {r = 1, g = 0.5, b = 0, a = 0.25}
        assert(img.color.g == 0.5 and img.color.a == 0.25)
        label.color = {r = 0, g = 1, b = 0}
        assert(label.color.g == 1 and label.color.a == 1)
        label.fontSize = 30
        assert(label.fontSize == 30)
        img.transform.localScale = {x = 2, y = 3, z = 1}
        assert(img.transform.localScale.y == 3)
        local refused = {
            {function() img.color = {r = 0/0} end, "color"},
            {function() label.color = {a = 1e8} end, "color"},
            {function() label.fontSize = -1 end, "fontSize"},
            {function() label.fontSize = 1e9 end, "fontSize"},
            {function() img.transform.localScale = {x = 1/0} end, "localScale"},
            {function() img.sprite = label end, "Engine.Sprite"},
        }
        for i, c in ipairs(refused) do
            local ok, err = pcall(c[1])
            assert(not ok, "case " .. i .. " was accepted")
            assert(string.find(err, c[2], 1, true), "case " .. i .. ": " .. tostring(err))
        end
        img.sprite = nil
    )LUA");
    // The script's last line assigns nil, which has to arrive here as a null sprite.
    EXPECT_EQ(img->sprite, nullptr);
    // The refused sizes -1 and 1e9 came after the 30, so this also shows that a refused write
    // leaves the old value alone.
    EXPECT_EQ(label->fontSize, 30);
    // The colour with a NaN red part was refused as a whole: green still has the 0.5 from the
    // earlier accepted assignment.
    EXPECT_EQ(img->color.g, 0.5f);
    // Likewise, the infinite x did not disturb the scale that was set before it.
    EXPECT_EQ(obj->transform()->localScale().y, 3.0f);
}

TEST_F(LuaHostTest, ByteGridsThatDoNotFitTheirKeysAreRefused) {
    // Every asset name yields the same twelve bytes, so a refusal below comes from the three
    // numbers and not from an asset that could not be loaded.
    ZenthoLua::LuaUtil::services().loadAssetBytes = [](const std::string&, const std::string&) {
        return std::optional<ZenthoLua::Bytes>(ZenthoLua::Bytes(12, 1));
    };
    // The three numbers multiply to the bytes needed. 2^21 * 2^21 * 2^22 is 2^64, which wraps to 0
    // in 64 bits and would look as if it fitted in the twelve bytes. The next two cases end in 0,
    // so their product is 0 and only the key limits can refuse them. A width of exactly 10000 is
    // accepted, with 9999 as a valid key. The last call needs 2 * 2 * 4 = 16 bytes: too little
    // data gives nil, not an error.
    Run(R"LUA(
        local cases = {
            {2^21, 2^21, 2^22},      -- the byte count wraps in 64 bits
            {10001, 1, 0},           -- a row wider than the key stride
            {1, 214749, 0},          -- the last row's key passes the int range
            {-1, 2, 3},
        }
        for i, c in ipairs(cases) do
            local ok, err = pcall(LuaHelper.GetByteList, "b", "a", c[1], c[2], c[3])
            assert(not ok, "case " .. i .. " was accepted")
        end
        assert(LuaHelper.GetByteList("b", "a", 10000, 1, 0)[9999] ~= nil)
        assert(LuaHelper.GetByteList("b", "a", 2, 2, 4) == nil)
    )LUA");
}

TEST_F(LuaHostTest, RelativePathsAreReadWhereTheyWereWritten) {
    // One file is written by a relative path and then read through each of the other calls, so a
    // reader that resolved the path against another folder would miss it. The text "kept" has four
    // bytes, which is the size expected, and its MD5 is compared with that of the file. The search
    // for at least two folders relies on CopyFile having made "copy" beside "sub".
    Run(R"LUA(
        FileManager.SaveFile("sub/x.txt", "kept", true)
        assert(FileManager.ReadFileText("sub/x.txt") == "kept")
        assert(FileManager.IsFileExists("sub/x.txt") and FileManager.IsDirectoryExists("sub"))
        assert(FileManager.GetFileSize("sub/x.txt") == 4)
        assert(FileManager.ReadAllLines("sub/x.txt")[1] == "kept")
        assert(FileManager.ReadFileBytes("sub/x.txt") == "kept")
        FileManager.CopyFile("sub/x.txt", "copy/y.txt")
        assert(FileManager.ReadFileText("copy/y.txt") == "kept")
        assert(#FileManager.GetSubFiles("sub") == 1 and #FileManager.GetSubFolders(".") >= 2)
        -- The other script readers of plain files take relative paths the same way.
        assert(LuaUtil.GetFileText("sub/x.txt") == "kept" and AndroidUtil.LoadByteByFile("sub/x.txt") == "kept")
        assert(LuaUtil.md5file("sub/x.txt") == LuaUtil.md5("kept"))
        assert(CommonUtil.Md5File("sub/x.txt") == LuaUtil.md5("kept"))
    )LUA");
    // The script alone would also pass if reads and writes agreed on some wrong folder; the
    // absolute path ties both to the test's root.
    EXPECT_TRUE(std::filesystem::exists(root_ / "sub" / "x.txt"));
    EXPECT_TRUE(std::filesystem::exists(root_ / "copy" / "y.txt"));
}

}  // namespace

// Every vector Lua hands to a scene object to keep is finite and bounded: a refused value names the field
// and the value, and the object keeps what it had (an Instantiate at a refused place makes no clone).
TEST_F(LuaHostTest, PositionsFromLuaAreFiniteOnly) {
    // Each row holds the name expected in the error, a writer and a reader. The bad number moves
    // through the axes with (j - 1) % 3 + 1, so NaN goes to x, inf to y, -inf to z and 1e300 to x
    // again. Instantiate has no old value to read, so its reader returns 1, 2, 3 while no clone
    // exists and an empty table otherwise, which fails the comparison. Failures gather in "bad" so
    // that one run reports them all. The good value at the end of the fifth row makes the clone
    // whose x is checked last.
    Run(R"LUA(
        local box = Engine.SceneObject.New("Box")
        local t = box.transform
        local util = Zentho.util.GameObjectUtil
        local setters = {
            {"localPosition", function(v) t.localPosition = v end, function() return t.localPosition end},
            {"position", function(v) t.position = v end, function() return t.position end},
            {"pos", function(v) util.SetLocalPos(box, v) end, function() return t.localPosition end},
            {"pos", function(v) util.SetWorldPos(box, v) end, function() return t.position end},
            {"position", function(v) util.Instantiate(box, v, nil, nil) end,
             function() return Engine.SceneObject.Find("Box(Clone)") == nil and {x = 1, y = 2, z = 3} or {} end},
        }
        local values = {{0/0, "nan"}, {1/0, "inf"}, {-1/0, "-inf"}, {1e300, "e+300"}}
        local bad = {}
        for i, s in ipairs(setters) do
            t.localPosition = {x = 1, y = 2, z = 3}
            for j, v in ipairs(values) do
                local vec = {x = 1, y = 2, z = 3}
                vec[({"x", "y", "z"})[(j - 1) % 3 + 1]] = v[1]
                local ok, err = pcall(s[2], vec)
                local kept = s[3]()
                if ok or not string.find(err, "'" .. s[1] .. "'", 1, true) or not string.find(err, v[2], 1, true) then
                    bad[#bad + 1] = i .. " " .. s[1] .. "=" .. v[2] .. ": " .. tostring(err)
                elseif kept.x ~= 1 or kept.y ~= 2 or kept.z ~= 3 then
                    bad[#bad + 1] = i .. " " .. s[1] .. "=" .. v[2] .. " changed the old value"
                end
            end
            s[2]({x = 4, y = 5, z = 6})  -- an ordinary value is still taken
        end
        assert(#bad == 0, table.concat(bad, "; "))
        assert(Engine.SceneObject.Find("Box(Clone)").transform.position.x == 4)
    )LUA");
}
