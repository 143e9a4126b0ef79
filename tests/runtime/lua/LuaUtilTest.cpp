/*
 * Checks the helpers that scripts reach through the Lua host: path rules, number conversions,
 * 64-bit arithmetic on text, preferences, file loading, logging, byte grids and file access. Pure
 * functions are called directly from plain tests, while the rest use the fixture, with its
 * temporary data root and fake host, and are often checked from both C++ and Lua. Hooks in
 * LuaUtil::services() stand in for the client's loaders and decoders; SetUp empties them, so a
 * hook set in one test does not reach the next. Other static state, such as the notch cache, the
 * word filter and the debugger flag, is put back by the test that changes it.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "foundation/NotchUtil.h"
#include "foundation/WordFilter.h"
#include "runtime/lua/LuaConst.h"
#include "runtime/lua/LuaInt64Tool.h"
#include "runtime/lua/LuaValues.h"
#include "tests/runtime/lua/LuaTestSupport.h"

namespace {

using lua_test::LuaHostTest;
using ZenthoLua::LuaHelper;
using ZenthoLua::LuaUtil;

// The extension is removed, in either letter case, before dots become slashes. For "a.b.lua" this
// gives a/b.lua; the other order would turn the extension into a folder level and give a/b/lua.
TEST(LuaPathRule, ModuleNamesAndPathsGiveTheSameFile) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"ui.main.MainView", "lua/ui/main/MainView.lua"},
        {"ui/main/MainView.lua", "lua/ui/main/MainView.lua"},
        {"LuaGameStart", "lua/LuaGameStart.lua"},
        {"Cfg.LUA", "lua/Cfg.lua"},
        {"a.b.lua", "lua/a/b.lua"},
    };
    for (const auto& c : cases) EXPECT_EQ(LuaUtil::LuaModulePath(c.in), c.out) << c.in;
}

TEST(LuaUtilConversions, FollowThePlatformRules) {
    // Halves go to the even neighbour, so 2.5 gives 2 while 3.5 gives 4.
    EXPECT_EQ(LuaUtil::Int(2.5), 2);
    EXPECT_EQ(LuaUtil::Int(3.5), 4);
    EXPECT_EQ(LuaUtil::Int(std::string(" -17 ")), -17);
    // Text must be a whole number and is not rounded, whereas a double is. A double beyond the
    // 32-bit range throws instead of wrapping.
    EXPECT_THROW(LuaUtil::Int(std::string("1.5")), std::invalid_argument);
    EXPECT_THROW(LuaUtil::Int(3e10), std::out_of_range);
    // This is 2^53 + 1, which a double cannot hold, so the text has to be parsed as an integer all
    // the way.
    EXPECT_EQ(LuaUtil::Long(std::string("9007199254740993")), 9007199254740993LL);
    // Floats keep two decimals with the same half-to-even rule: 0.125 lies exactly between 0.12
    // and 0.13 and goes to 0.12. The text 1.005 has no exact binary form, and the nearest value
    // lies just under the half, so it gives 1.
    EXPECT_FLOAT_EQ(LuaUtil::Float(0.125), 0.12f);
    EXPECT_FLOAT_EQ(LuaUtil::Float(std::string("1.005")), 1.0f);
    EXPECT_EQ(LuaUtil::Uid("abc_12_345"), "345");
    EXPECT_EQ(LuaUtil::Uid("plain"), "plain");
    // The two checks differ on purpose-built edge cases: IsNumber accepts empty text and only
    // plain digits, while IsNumeric refuses empty or absent text but takes digits of other
    // scripts.
    EXPECT_TRUE(LuaUtil::IsNumber(""));
    EXPECT_FALSE(LuaUtil::IsNumeric(std::string("")));
    EXPECT_FALSE(LuaUtil::IsNumeric(std::nullopt));
    EXPECT_TRUE(LuaUtil::IsNumeric(std::string("12\xd9\xa3")));  // Arabic-Indic three is a number
    EXPECT_FALSE(LuaUtil::IsNumber("12\xd9\xa3"));
    EXPECT_FALSE(LuaUtil::IsNumeric(std::string("1a")));
}

TEST(LuaUtilPaths, AddLuaPathKeepsExactDuplicatesOnly) {
    LuaUtil::luaPaths.clear();
    LuaUtil::AddLuaPath("a");
    LuaUtil::AddLuaPath("a");
    LuaUtil::AddLuaPath("a/");
    // Three adds leave two entries. The stored form ends in a slash, so the second "a" does not
    // match the stored "a/" and is added again, while "a/" matches and is dropped.
    EXPECT_EQ(LuaUtil::luaPaths, (std::vector<std::string>{"a/", "a/"}));
    LuaUtil::RemoveLuaPath("a/");
    // One removal takes out both equal entries.
    EXPECT_TRUE(LuaUtil::luaPaths.empty());
    EXPECT_EQ(LuaUtil::SearchLuaPath("x.lua"), "x.lua");
}

// Cells are keyed by row * 10000 + column, so the second row starts at key 10000. With 2 by 2
// cells of 3 bytes, that cell takes the third group, bytes 6 to 8.
TEST(LuaHelperByteGrid, TakesGroupsRowMajor) {
    ZenthoLua::Bytes bytes;
    for (int i = 0; i < 12; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
    auto grid = LuaHelper::ByteGrid(bytes, 2, 2, 3);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->size(), 4u);
    EXPECT_EQ(grid->at(0), (ZenthoLua::Bytes{0, 1, 2}));
    EXPECT_EQ(grid->at(1), (ZenthoLua::Bytes{3, 4, 5}));
    EXPECT_EQ(grid->at(10000), (ZenthoLua::Bytes{6, 7, 8}));
    EXPECT_EQ(grid->at(10001), (ZenthoLua::Bytes{9, 10, 11}));
    // Cells of 4 bytes would need 2 * 2 * 4 = 16 bytes and there are 12, so no grid comes back
    // rather than a partial one. Zero dimensions are refused too.
    EXPECT_FALSE(LuaHelper::ByteGrid(bytes, 2, 2, 4));
    EXPECT_FALSE(LuaHelper::ByteGrid({}, 0, 0, 0));
}

TEST(LuaInt64Tool, WrapsAndComparesNumerically) {
    using T = ZenthoLua::LuaInt64Tool;
    // Sums wrap around in two's complement: one above the largest value is the smallest, and one
    // below the smallest is the largest.
    EXPECT_EQ(T::Add("9223372036854775807", 1), "-9223372036854775808");
    EXPECT_EQ(T::Sub("-9223372036854775808", std::string("1")), "9223372036854775807");
    // A zero divisor hands back the dividend. Otherwise the remainder takes the sign of the
    // dividend, as -7 and 2 show.
    EXPECT_EQ(T::Mod("7", 0), "7");
    EXPECT_EQ(T::Mod("-7", 2), "-1");
    // The smallest value with -1 needs care, because the plain C++ remainder is undefined there:
    // its quotient does not fit in 64 bits.
    EXPECT_EQ(T::Mod("-9223372036854775808", -1), "0");
    // Compared as text, "10" would come before "9"; the answer is false because both are read as
    // numbers.
    EXPECT_FALSE(T::CompareLess("10", std::string("9")));
    EXPECT_TRUE(T::CompareEqu(" 5 ", 5));
    // Division is done in floating point and written with 15 significant digits, so a zero divisor
    // gives an infinity or NaN as text instead of an error.
    EXPECT_EQ(T::Div("1", 3), "0.333333333333333");
    EXPECT_EQ(T::Div("1", 0), "Infinity");
    EXPECT_EQ(T::Div("-1", 0), "-Infinity");
    EXPECT_EQ(T::Div("0", 0), "NaN");
    // Refused in turn: empty text, a trailing letter, a decimal point, a value beyond 64 bits and
    // a doubled sign.
    for (const char* bad : {"", "12a", "1.0", "99999999999999999999", "+-1"})
        EXPECT_ANY_THROW(T::Add(bad, 1)) << bad;
}

TEST_F(LuaHostTest, PreferencesCarryTheTestPrefix) {
    LuaUtil::SetInt("sound", 1);
    EXPECT_TRUE(LuaUtil::HasKey("sound"));
    // The helper puts the prefix on before the store sees the key, so a caller uses the bare name
    // on both sides and the raw store knows only the prefixed one.
    EXPECT_TRUE(Engine::PreferenceStore::HasKey("test_sound"));
    EXPECT_FALSE(Engine::PreferenceStore::HasKey("sound"));
    Run(R"LUA(
        LuaUtil.SetString("name", "zed")
        assert(LuaUtil.GetString("name") == "zed")
        assert(LuaUtil.GetInt("sound") == 1)
        LuaUtil.RemoveData("sound")
        assert(not LuaUtil.HasKey("sound"))
        assert(LuaUtil.GetKey("k") == "test_k")
    )LUA");
    EXPECT_TRUE(Engine::PreferenceStore::HasKey("test_name"));
}

TEST_F(LuaHostTest, FileRoadReadsPlainFilesPackagePathsAndReportsMissingOnes) {
    // A copy under the data root wins over the package.
    std::filesystem::create_directories(root_ / "lua");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the loader opens it.
    std::ofstream(root_ / "lua" / "Stored.lua") << "stored = true";
    auto stored = LuaUtil::LoadLuaBytes("lua/Stored.lua");
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::string(stored->begin(), stored->end()), "stored = true");

    // Otherwise "jar://" reads the package through the host.
    auto packaged = LuaUtil::LoadLuaBytes("lua/util_helper.lua");
    ASSERT_TRUE(packaged);
    EXPECT_NE(std::string(packaged->begin(), packaged->end()).find("helper_loads"), std::string::npos);
    // A count of 1 after two loads also proves that the copy under the data root was served
    // without asking the host.
    EXPECT_EQ(host_->CallCount("getFromAssetss"), 1);

    // A missing plain file is logged with both paths.
    LuaUtil::services().getLuaRealPath = [&](const std::string& p, int& kind) {
        // Kind 2 marks a plain file, which steers the loader to the disk instead of the package;
        // package paths carry kind 1.
        kind = 2;
        return (root_ / p).string();
    };
    EXPECT_FALSE(LuaUtil::LoadLuaBytes("lua/Gone.lua"));
    EXPECT_TRUE(Logged("failed to read file:lua/Gone.lua,path:" + (root_ / "lua/Gone.lua").string()));
    Run("assert(not pcall(LuaUtil.ReadFile, 'lua/Gone.lua'))");

    // Package bytes pass the unscramble hooks: decodeRes only with a key and kind 1, decodeLua always.
    LuaUtil::services() = {};
    LuaUtil::services().resEncryptKey = [] { return std::string("k"); };
    LuaUtil::services().decodeRes = [](ZenthoLua::Bytes b) {
        b.insert(b.begin(), 'R');
        return b;
    };
    LuaUtil::services().decodeLua = [](ZenthoLua::Bytes b, const std::string& path, bool flag) {
        EXPECT_FALSE(flag);
        EXPECT_EQ(path, "jar://lua/util_helper.lua");
        b.insert(b.begin(), 'L');
        return b;
    };
    auto decoded = LuaUtil::LoadLuaBytes("lua/util_helper.lua");
    ASSERT_TRUE(decoded);
    // Each hook puts its letter in front, so "LR" shows that decodeRes ran first and decodeLua
    // second. The opposite order would give "RL".
    EXPECT_EQ(std::string(decoded->begin(), decoded->begin() + 2), "LR");
}

TEST_F(LuaHostTest, DeliveryPackServesPackagePathsWhenSet) {
    Zentho::Sys::LocalConfig::isPAD = true;
    LuaUtil::services().padLoad = [](const std::string& p) -> std::optional<ZenthoLua::Bytes> {
        if (p != "lua/FromPad.lua") return std::nullopt;
        std::string s = "from_pad = 1";
        return ZenthoLua::Bytes(s.begin(), s.end());
    };
    manager_->DoFile("FromPad");
    EXPECT_EQ(Number("from_pad"), 1);
    // With the delivery pack on, the hook's answer is used and the package is not read through the
    // host.
    EXPECT_EQ(host_->CallCount("getFromAssetss"), 0);
}

TEST_F(LuaHostTest, LuaSeesTheUtilitySurface) {
    // LuaPath hands its kind back as a second result, and the nil fills the place of that out
    // parameter. The final true in err:find asks for plain text, since the parentheses in the
    // message would otherwise be read as a Lua pattern.
    Run(R"LUA(
        assert(LuaUtil.md5("abc") == "900150983cd24fb0d6963f7d28e17f72")
        assert(LuaUtil.Encode("hello") == "aGVsbG8=")
        assert(LuaUtil.Decode("aGVsbG8=") == "hello")
        local p, kind = LuaUtil.LuaPath("ui.main.MainView", nil)
        assert(p == "jar://lua/ui/main/MainView.lua" and kind == 1, p)
        assert(LuaUtil.Float(0.125) - 0.12 < 1e-6)
        assert(LuaUtil.CheckEnvironment() == true)
        assert(LuaHelper.CheckIsWifi() == 1 and LuaHelper.GetNetworkType() == 2)
        assert(LuaHelper.GetNotchHeight() == 0)
        assert(not pcall(LuaUtil.Int, "x"))
        local ok, err = pcall(LuaUtil.md5file, "/nonexistent/file")
        assert(not ok and err:find("md5file() fail, error:", 1, true), err)
        sent = nil
    )LUA");
    ObjectArray got;
    CSEventTool::Add("SEND_CMD", CSEventTool::EventBack([&](const ObjectArray& a) { got = a; }));
    Run("LuaUtil.SendCmd({ main = 3, sub = 1 })");
    ASSERT_EQ(got.size(), 1u);
    // The pointer form of any_cast gives null for another type instead of throwing. The command
    // table must travel as a reference to the Lua value, not as a converted copy.
    EXPECT_NE(std::any_cast<ZenthoBind::LuaRef>(&got[0]), nullptr);
    // A missing command is ignored with a debug line, not an error in the script.
    got.clear();
    Run("LuaUtil.SendCmd(nil); LuaUtil.SendCmd()");
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(Logged("[DEBUG]: SendCmd: no command, nothing sent"));
}

// Lines logged from Lua carry the Lua caller ("{chunk}.{function}(): ") when they carry one at all.
TEST_F(LuaHostTest, LuaLogLinesNameTheirLuaCaller) {
    // The chunk name starts with "@", Lua's mark for a file name, and the log keeps just its base
    // name, MainView. Code outside a function is reported as main. The second argument turns the
    // caller on or off; without it, Info names the caller and Debug does not.
    lua().DoString(R"LUA(
        function Show() LoggerHelper.Info("opened") end
        Show()
        LoggerHelper.Warning("plain", false)
        LoggerHelper.Debug("from the chunk", true)
        LoggerHelper.Debug("bare")
    )LUA",
                   "@lua/ui/MainView.lua");
    EXPECT_TRUE(Logged("[INFO]: MainView.Show(): opened"));
    EXPECT_TRUE(Logged("[WARNING]: plain"));
    EXPECT_TRUE(Logged("[DEBUG]: MainView.main(): from the chunk Index = "));
    EXPECT_TRUE(Logged("[DEBUG]: bare Index = "));
    EXPECT_FALSE(Logged("BindLocalConfig"));
}

}  // namespace

namespace {

// Adds nothing to the fixture but gives these tests a suite name of their own.
class NotchHeightTest : public lua_test::LuaHostTest {};

TEST_F(NotchHeightTest, ReadsTheNotchOnceAndRoundsDown) {
    // Reports a fixed notch and counts how often it is asked. The counter is a pointer because the
    // utility takes ownership of this object, while the test still has to read the count.
    class FixedNotch : public Zentho::util::NotchUtil_Dummy {
      public:
        int* asked;
        float y;
        FixedNotch(int* a, float v) : asked(a), y(v) {}
        Engine::Vec2 GetNotchSize() override {
            ++*asked;
            return {0, y};
        }
    };
    struct Case {
        float y;
        // Fractions are cut off, 80.7 to 80, and a negative size becomes 0.
        int height;
    } cases[] = {{96, 96}, {80.7f, 80}, {0, 0}, {-3, 0}};
    for (const auto& c : cases) {
        int asked = 0;
        Zentho::util::NotchUtil::SetImplementation(std::make_unique<FixedNotch>(&asked, c.y));
        // The height is cached in static state, so without clearing the flag each later case would
        // see the first case's answer.
        ZenthoLua::LuaHelper::hasGetNotchHeight = false;
        EXPECT_EQ(ZenthoLua::LuaHelper::GetNotchHeight(), c.height) << c.y;
        Run("assert(LuaHelper.GetNotchHeight() == " + std::to_string(c.height) + ")");
        // The C++ call and the Lua call together measure once. This holds for a height of 0 as
        // well, so the flag and not the value tells whether the cache is filled.
        EXPECT_EQ(asked, 1) << c.y;
    }
    // Removes the implementation, whose counter pointer has outlived its loop variable, and
    // empties the cache for the tests that follow.
    Zentho::util::NotchUtil::SetImplementation(nullptr);
    ZenthoLua::LuaHelper::hasGetNotchHeight = false;
}

TEST_F(NotchHeightTest, RemoteDebuggerSwitchesFollowTheBuildKind) {
    // The flag says the sockets were opened in a Lua state; this test's state is a fresh one.
    const bool socketOpened = ZenthoLua::LuaConst::openLuaSocket;
    ZenthoLua::LuaConst::openLuaSocket = false;
    manager_->OpenZbsDebugger("10.1.1.1:8172");
#ifdef ZENTHO_DEV_OPTIONS
    // A build with developer options publishes the server address as a Lua global, preloads the
    // socket modules and lets pdb start. The other build leaves the global nil, and start answers
    // false.
    Run("assert(DebugZbsServerIp == '10.1.1.1:8172')");
    Run("assert(package.preload['socket.core'] ~= nil and package.preload['mime.core'] ~= nil)");
    Run("assert(require('pdb').start('x') == true)");
#else
    Run("assert(DebugZbsServerIp == nil)");
    Run("assert(require('pdb').start('x') == false)");
#endif
    // The flag is static and outlives this Lua state, so its earlier value is put back.
    ZenthoLua::LuaConst::openLuaSocket = socketOpened;
}

}  // namespace

namespace {
using lua_test::LuaHostTest;
TEST_F(LuaHostTest, ByteStreamsAndGridsFromBundleBytes) {
    ZenthoLua::LuaUtil::services().loadAssetBytes =
        [](const std::string& b, const std::string& a) -> std::optional<ZenthoLua::Bytes> {
        if (b != "map" || a != "grid") return std::nullopt;
        return ZenthoLua::Bytes{2, 0, 'h', 'i', 0, 7, 0, 0, 0, 9, 9, 9};
    };
    // The integer is read from 7, 0, 0, 0 in little-endian order, so ReadString must have moved
    // past the first five bytes. In the grid the outer keys stay as in C++, 0 and 10001, while
    // each cell is a Lua array counted from 1: g[10001][3] is the last of the twelve bytes.
    Run(R"LUA(
        local s = LuaHelper.GetByteStream("map", "grid")
        assert(s:ReadString() == "hi" and s:ReadInt() == 7)
        assert(LuaHelper.GetByteStream("map", "none") == nil)
        local g = LuaHelper.GetByteList("map", "grid", 2, 2, 3)
        assert(g[0][1] == 2 and g[10001][3] == 9)
        assert(LuaHelper.GetByteList("map", "grid", 5, 5, 5) == nil)
    )LUA");
}
}  // namespace

namespace {
TEST_F(LuaHostTest, FoundationServicesFromLua) {
    // Damaged input to Decompress answers nil rather than raising an error. The 64-bit sum is
    // passed as text, because a Lua number cannot hold 18446744073709551615 exactly.
    Run(R"LUA(
        local packed = ZlibUtil.Compress("hello hello hello")
        assert(ZlibUtil.Decompress(packed) == "hello hello hello")
        assert(ZlibUtil.Decompress("not zlib") == nil)
        local wf = WordFilter.Instance
        wf:LoadDict({"bad"})
        wf.readComplete = true
        assert(wf:contain("bad") == true and wf:contain("fine") == false)
        assert(wf:Replace("bad") == "***", wf:Replace("bad"))
        assert(StringUtils.uint64Add("18446744073709551615", "0") == "18446744073709551615")
        assert(StringUtils.BitAndOperation(12, 10) == 8)
        assert(StringUtils.Trim("  x ") == "x")
        assert(SceneUtil.terrainMask == 256)
        assert(CommonUtil.Md5Sum("abc") == "900150983cd24fb0d6963f7d28e17f72")
        CommonUtil.ConnectGatewayTime = 3
        assert(CommonUtil.ConnectGatewayTime == 3)
        CommonUtil.ConnectGatewayTime = 1
        assert(StringTools.Format("{0}-{1}", "a", 2) == "a-2")
        assert(StringTools.CompareVer("1.10.0", "1.9.0") ~= nil)
        assert(#StringTools.Split("a,b,c", ",") == 3)
    )LUA");
    // The filter is a shared instance that now holds the test dictionary, so it is dropped here.
    Zentho::game::wordfilter::WordFilter::Dispose();
}
}  // namespace

namespace {
TEST_F(LuaHostTest, ScriptsWriteFilesOnlyUnderTheDataRoot) {
    std::string root = root_.string();
    Run("FileManager.SaveFile('notes/a.txt', 'hi', true)");
    EXPECT_TRUE(std::filesystem::exists(root_ / "notes" / "a.txt"));
    Run("assert(FileManager.ReadFileText('" + root + "/notes/a.txt', true) == 'hi')");
    // A relative path is resolved against the data root, and climbing out of it raises an error,
    // as does an absolute path elsewhere.
    Run("assert(not pcall(FileManager.SaveFile, '../escape.txt', 'x', true))");
    Run("assert(not pcall(FileManager.SaveFile, '/tmp/zentho-escape.txt', 'x', true))");
    Run("assert(not pcall(FileManager.DelFile, '/etc/hostname'))");
    // The raised error alone would not show that nothing was written, so the disk is checked too.
    EXPECT_FALSE(std::filesystem::exists(root_.parent_path() / "escape.txt"));
    Run("FileManager.DelFile('notes/a.txt')");
    EXPECT_FALSE(std::filesystem::exists(root_ / "notes" / "a.txt"));
}

// A path that names the data root itself ("", ".", a number's text resolving there, the root's own name) is
// refused: a script's empty name once deleted the whole root, its day log and installed updates with it.
TEST_F(LuaHostTest, ScriptsCannotRemoveOrMoveTheDataRootItself) {
    const std::string root = root_.string();
    Run("FileManager.SaveFile('keep/a.txt', 'hi', true)");
    // Different spellings of the same folder: "keep/.." comes back to the root after resolving,
    // and the last two name it absolutely, with and without a closing slash.
    const std::vector<std::string> paths = {"", ".", "./", "keep/..", root, root + "/"};
    for (const std::string call : {"DelFolder", "DelDir", "DelFile"})
        for (const std::string& path : paths) {
            Run("assert(not pcall(FileManager." + call + ", '" + path + "'), '" + call + " of " + path +
                "')");
            EXPECT_TRUE(std::filesystem::exists(root_ / "keep" / "a.txt")) << call << " of '" << path << "'";
        }
    // The root is refused both as the source of a move and as its target.
    Run("assert(not pcall(FileManager.MoveFolder, '', 'elsewhere'))");
    Run("assert(not pcall(FileManager.MoveFolder, 'keep', ''))");
    EXPECT_TRUE(std::filesystem::exists(root_ / "keep" / "a.txt"));
    // A folder below the root can still be deleted, so the refusals above are not a general ban.
    Run("FileManager.DelFolder('keep')");
    EXPECT_FALSE(std::filesystem::exists(root_ / "keep"));
}
}  // namespace

namespace {
// Lists travel as arrays (nil for none) and colours as r/g/b/a tables in every binding.
TEST_F(LuaHostTest, ListsAndColoursReachScriptsAsPlainTables) {
    std::string root = root_.string();
    Run(R"LUA(
        local parts = StringTools.Split("a,b,c", ",")
        assert(#parts == 3 and parts[1] == "a" and parts[3] == "c")
        local c = CommonUtil.HexToColor("ff0080")
        assert(c.r == 1 and c.g == 0 and math.abs(c.b - 128 / 255) < 1e-6 and c.a == 1)
    )LUA");
    Run("assert(FileManager.GetSubFolders('" + root + "/missing') == nil)");
    // C++ passes on a backslash and an n, which Lua then reads as a line break, so the file holds
    // two lines.
    Run("FileManager.SaveFile('two.txt', 'x\\ny', true)");
    Run("local l = FileManager.ReadAllLines('" + root + "/two.txt'); assert(#l == 2 and l[2] == 'y')");
}
// A chain of three classes, each deriving from the one before, so a leaf object also passes as a
// middle and as a base.
struct LayerBase : Engine::Component {};
struct LayerMiddle : LayerBase {};
struct LayerLeaf : LayerMiddle {};

// A layer may register a derived class before another layer registers its base: pushes still read as the
// most derived class, not as the one registered last.
TEST_F(LuaHostTest, PushedObjectsReadAsTheirMostDerivedClassWhateverTheRegistrationOrder) {
    lua_State* L = lua().L();
    // Each class is bound with Component as its parent, so the Lua side is not told how the three
    // relate.
    ZenthoBind::BindClass<LayerLeaf, Engine::Component>(L, "Test.LayerLeaf");
    ZenthoBind::BindClass<LayerBase, Engine::Component>(L, "Test.LayerBase");
    ZenthoBind::BindClass<LayerMiddle, Engine::Component>(L, "Test.LayerMiddle");
    // This order defeats both simple rules. If the last match won, a leaf would read as
    // LayerMiddle; if the first match won, a middle object would read as LayerBase.
    ZenthoLua::RegisterDynamicType<LayerLeaf>();
    ZenthoLua::RegisterDynamicType<LayerBase>();
    ZenthoLua::RegisterDynamicType<LayerMiddle>();
    auto* obj = Engine::SceneObject::Create("Layers");
    const std::pair<Engine::Object*, const char*> cases[] = {
        {obj->AddComponent<LayerLeaf>(), "Test.LayerLeaf"},
        {obj->AddComponent<LayerMiddle>(), "Test.LayerMiddle"},
        {obj->AddComponent<LayerBase>(), "Test.LayerBase"},
    };
    for (const auto& [o, name] : cases) {
        ZenthoLua::PushEngineObject(L, o);
        lua_setglobal(L, "pushed");
        // The text form starts with the class name followed by a colon, so the pattern keeps what
        // stands before it.
        Run("name = tostring(pushed):match('^[^:]+')");
        lua_getglobal(L, "name");
        EXPECT_STREQ(lua_tostring(L, -1), name);
        lua_pop(L, 1);
    }
}

}  // namespace
