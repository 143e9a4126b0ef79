// Lua scripts read by module name through the version database and unscrambled.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "assets/AssetLoader2.h"
#include "assets/AssetsWeakMgr.h"
#include "assets/PadAssetLoader.h"
#include "assets/VerMgr.h"
#include "assets/lua/AssetsLua.h"
#include "engine/render/Texture.h"
#include "engine/resources/BundleBuilder.h"
#include "foundation/CommonUtil.h"
#include "runtime/lua/LuaLoader.h"
#include "tests/runtime/lua/LuaTestSupport.h"

namespace {

using Zentho::Sys::AssetLoader2;
using Bytes = std::vector<std::uint8_t>;
using ResPos = Zentho::Sys::VerData::ResPos;

// Gives the digest used as a Lua file's id in the version database and, for the byte overload, the
// digest of decoded output.
std::string Md5(std::string_view s) {
    return Zentho::util::CommonUtil::Md5Sum(s);
}
std::string Md5(const Bytes& b) {
    return Md5(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}
// A literal passed here ends at its first zero byte, since the view is built from a C string.
Bytes B(std::string_view s) {
    return {s.begin(), s.end()};
}

// Gives each test a fresh version database and a known Lua key. The keys and the LocalConfig
// switches are static and outlive a test, so they are set in SetUp() and put back in TearDown().
// Files at position ORIG live under package_, those at LOCAL under root_.
class LuaRoadTest : public lua_test::LuaHostTest {
  protected:
    // The base class runs first because root_ is needed for the package folder. The version
    // manager is disposed before it is asked for again, so PrepareDb2() does not work on entries
    // left by an earlier test.
    void SetUp() override {
        LuaHostTest::SetUp();
        package_ = root_ / "pkg";
        std::filesystem::create_directories(package_);
        // Saved and not just cleared afterwards, because the key may have been set from outside
        // the tests, as the ZENTHO_LUA_ENCRYPT_KEY setting allows.
        savedLuaKey_ = AssetLoader2::luaEncryptKey;
        AssetLoader2::luaEncryptKey = "Qwertyui";
        AssetLoader2::resEncryptKey.clear();
        Zentho::Sys::LocalConfig::useOutsideLua = false;
        Zentho::Sys::VerMgr::Dispose();
        Zentho::Sys::VerMgr::Instance()->PrepareDb2();
    }
    // The Lua services are uninstalled before the facade and the version manager they read through
    // are disposed, and the base class is torn down last.
    void TearDown() override {
        AssetLoader2::UninstallLuaServices();
        AssetLoader2::luaEncryptKey = savedLuaKey_;
        AssetLoader2::resEncryptKey.clear();
        Zentho::Sys::LocalConfig::useOutsideLua = false;
        AssetLoader2::Dispose();
        Zentho::Sys::VerMgr::Dispose();
        LuaHostTest::TearDown();
    }
    // A Lua file stored where its position says, scrambled with the Lua key (and the resource key for
    // package files when one is set).
    void Store(const std::string& luaPath, ResPos pos, std::string_view source) {
        auto e = std::make_shared<Zentho::Sys::VerData>();
        // The id is the digest of the whole path, so a reader finds the entry only if it builds
        // exactly the same path from the module name.
        e->id = Md5(luaPath);
        e->ck = Md5(e->id);
        // XOR does not change the length, so the size of the plain source is also the size of the
        // stored file.
        e->len = static_cast<int>(source.size());
        e->pos = pos;
        e->tp = Zentho::Sys::VerData::ResType::LUA;
        Zentho::Sys::VerMgr::Instance()->UpdateVerDb(e);
        Bytes bytes = B(source);
        // Both steps XOR bytes by position, so their order makes no difference, and an empty key
        // leaves the bytes alone. The keys are read at the time of the call: a test that changes
        // one must do so before storing the file.
        AssetLoader2::XorLua(bytes, AssetLoader2::luaEncryptKey);
        if (pos == ResPos::ORIG) AssetLoader2::XorRes(bytes, AssetLoader2::resEncryptKey);
        auto dir = (pos == ResPos::ORIG ? package_ : root_) / e->id.substr(0, 1);
        std::filesystem::create_directories(dir);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a test reads it.
        std::ofstream(dir / e->id, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Reads a module through the loader and also checks the length it reports. The length starts
    // at -1, so a loader that leaves it untouched fails on both branches: a refused file must
    // report 0, a read one the size of its bytes.
    std::optional<std::string> Read(const std::string& module) {
        int len = -1;
        auto bytes = ZenthoLua::LuaLoader().ReadFile(module, len);
        if (!bytes) {
            EXPECT_EQ(len, 0);
            return std::nullopt;
        }
        EXPECT_EQ(len, static_cast<int>(bytes->size()));
        return std::string(bytes->begin(), bytes->end());
    }

    std::filesystem::path package_;
    std::string savedLuaKey_;
};

TEST_F(LuaRoadTest, ModuleNamesBecomeOneLuaPath) {
    // Dots become folders, but a last part "lua" in either case is taken as the extension: a.b.LUA
    // gives lua/a/b.lua and not lua/a/b/LUA.lua.
    for (const char* name : {"a.b", "a.b.lua", "a.b.LUA"})
        EXPECT_EQ(ZenthoLua::LuaUtil::LuaModulePath(name), "lua/a/b.lua") << name;
}

TEST_F(LuaRoadTest, ReadsPackageAndLocalFilesByPositionAndRefusesUnknownOnes) {
    // Package files are looked up below the streaming assets path, so it has to point at package_
    // before the first read of an ORIG file.
    Engine::Application::SetStreamingAssetsPath(package_.string());
    AssetLoader2::InstallLuaServices();
    Store("lua/a/b.lua", ResPos::ORIG, "return 'orig'");
    Store("lua/a/c.lua", ResPos::LOCAL, "return 'local'");
    EXPECT_EQ(Read("a.b"), "return 'orig'");
    EXPECT_EQ(Read("a.c.lua"), "return 'local'");
    // Nothing was stored under this name. The loader refuses it at the database lookup and logs
    // the full path it built, not the module name.
    EXPECT_EQ(Read("a.unknown"), std::nullopt);
    EXPECT_TRUE(Logged("assetbundle is not in ver data :lua/a/unknown.lua"));

    // From here on package files carry both keys. The file a.b was stored without this one and
    // would no longer read correctly, so a new file is stored for the check.
    AssetLoader2::resEncryptKey = "pk";
    Store("lua/a/r.lua", ResPos::ORIG, "return 'both keys'");
    EXPECT_EQ(Read("a.r"), "return 'both keys'");

    // With both keys empty, Store() writes the source as it is and the reader must hand it back
    // unchanged.
    AssetLoader2::luaEncryptKey.clear();
    AssetLoader2::resEncryptKey.clear();
    Store("lua/a/plain.lua", ResPos::LOCAL, "return 'plain'");
    EXPECT_EQ(Read("a.plain"), "return 'plain'");
}

TEST_F(LuaRoadTest, WithTheDeliveryPackAPackageFileIsReadFromThePack) {
    Engine::Application::SetStreamingAssetsPath(package_.string());
    AssetLoader2::InstallLuaServices();
    const std::string source = "return 'from the pack'";
    Bytes bytes = B(source);
    AssetLoader2::XorLua(bytes, AssetLoader2::luaEncryptKey);
    // This gives the module its database entry at position ORIG. The text differs from the one in
    // the pack, so reading the package copy by mistake would show in the result.
    Store("lua/p/q.lua", ResPos::ORIG, "not read: the package copy");
    const std::string id = Md5(std::string_view("lua/p/q.lua"));
    auto pad = root_ / "padpack";
    std::filesystem::create_directories(pad);
    {
        // The enclosing scope closes the blob stream, so all its bytes are on disk before the pack
        // is loaded.
        std::ofstream blob(pad / "pad.blob", std::ios::binary);
        // Four bytes in front move the script to offset 4, the number written in the index line. A
        // reader that ignored offsets would start with these bytes.
        blob << "junk";
        blob.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // The index key has the same form as a stored file's relative path: first character of the
        // id, a slash, the id. Tabs separate it from offset and length.
        std::ofstream(pad / "pad.index") << id.substr(0, 1) << "/" << id << "\t4\t" << bytes.size() << "\n";
    }
    Engine::DeliveryPack::SetFolder(pad);
    Zentho::Sys::LocalConfig::isPAD = true;
    // The pack answers nothing until this has run, and the folder must be set before it.
    Zentho::Sys::PadAssetLoader::Instance().LoadRootPack();
    EXPECT_EQ(Read("p.q"), source);
    EXPECT_EQ(Read("p.missing"), std::nullopt);
    // The switch, the loaded pack and the pack folder are process-wide and not covered by this
    // fixture's TearDown(), so they are put back here.
    Zentho::Sys::LocalConfig::isPAD = false;
    Zentho::Sys::PadAssetLoader::Instance().root.reset();
    Engine::DeliveryPack::Reset();
}

TEST_F(LuaRoadTest, AnOutsideFileIsReadPlainInDeveloperBuilds) {
#ifndef ZENTHO_DEV_OPTIONS
    // The skip returns from the test body, so in other builds the rest is compiled but not run.
    GTEST_SKIP() << "the outside switch is a developer-build switch";
#endif
    AssetLoader2::InstallLuaServices();
    Zentho::Sys::LocalConfig::useOutsideLua = true;
    std::filesystem::create_directories(root_ / "res/lua/a");
    // Written as plain text although SetUp() set a Lua key, so the expected result also shows that
    // outside files are not unscrambled.
    std::ofstream(root_ / "res/lua/a/b.lua") << "return 'outside'";
    EXPECT_EQ(Read("a.b"), "return 'outside'");
    Zentho::Sys::VerData::ResPos pos = ResPos::NULL_;
    // Seen from the res folder, lua/.. is res itself and the second .. leaves it, so the path is
    // refused with an empty string.
    EXPECT_EQ(AssetLoader2::GetLuaRealPath("lua/../../x.lua", pos), "");
}

// Both roads that take an outside Lua file (the asset facade's and the runtime's own default, used before the
// facade installs itself) refuse a path that leaves the outside folder.
TEST_F(LuaRoadTest, NoOutsideRoadTakesAPathThatLeavesItsFolder) {
#ifndef ZENTHO_DEV_OPTIONS
    GTEST_SKIP() << "the outside switch is a developer-build switch";
#endif
    Zentho::Sys::LocalConfig::useOutsideLua = true;
    std::filesystem::create_directories(root_ / "res/lua");
    // The file really exists one level above res, the folder the roads may read from. A path that
    // got through would therefore point at a real file.
    std::ofstream(root_ / "secret.lua") << "return 'secret'";
    std::ofstream(root_ / "res/lua/in.lua") << "return 'in'";
    // Puts both ways of resolving a path behind one signature, so the same bad and good paths run
    // through each. Their own functions differ in the type of the second, outgoing argument.
    struct Road {
        const char* name;
        std::function<std::string(const std::string&)> path;
    } roads[] = {
        {"asset facade",
         [](const std::string& p) {
             ResPos pos = ResPos::NULL_;
             return AssetLoader2::GetLuaRealPath(p, pos);
         }},
        {"runtime default",
         [](const std::string& p) {
             int kind = 0;
             return ZenthoLua::LuaUtil::GetLuaRealPath(p, kind);
         }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        // Installing the facade replaces the runtime's default, so it must be uninstalled again
        // before the second road is tried; otherwise both rounds would test the facade.
        if (std::string(road.name) == "asset facade")
            AssetLoader2::InstallLuaServices();
        else
            AssetLoader2::UninstallLuaServices();
        for (const char* bad : {"../secret.lua", "lua/../../secret.lua", "lua\\..\\..\\secret.lua"})
            EXPECT_EQ(road.path(bad).find("secret"), std::string::npos) << bad;
        // A good path must still resolve, or a road that refused everything would pass the loop
        // above.
        EXPECT_EQ(road.path("lua/in.lua"), (root_ / "res/lua/in.lua").string());
    }
}

// The input is all zeros, so the output is the key itself at the touched positions and zero
// elsewhere. No key character is zero, so counting the nonzero bytes counts the touched ones.
TEST_F(LuaRoadTest, DecodeResStrideAgainstPythonMadeDigests) {
    // python: d = bytearray(n); step = (n // 10**6)**2 + 1; d[p] ^= key[p % 4] for p in range(0, n, step)
    struct Case {
        std::size_t n;
        const char* md5;
        // Bytes the stride touches. For 999,999 bytes the step is 0*0+1 = 1, so all change; for
        // 1,000,000 it is 1*1+1 = 2, giving 500,000; for 2,500,000 it is 2*2+1 = 5, again 500,000.
        std::size_t changed;
    } cases[] = {
        {999'999, "eca332442cda6c57bc687d6e9fa71340", 999'999},
        {1'000'000, "6b23d75c0d77cc2cc68942e3573fc37c", 500'000},
        {2'500'000, "3ca556b544daef02262b0f4db66d00a2", 500'000},
    };
    // Four characters long, to match the p % 4 in the formula above. The key index follows the
    // byte's position, not the number of bytes touched so far.
    AssetLoader2::resEncryptKey = "k3Y!";
    auto* f = AssetLoader2::Instance();
    for (const auto& c : cases) {
        auto out = f->decodeRes(Bytes(c.n, 0));
        EXPECT_EQ(Md5(out), c.md5) << c.n;
        EXPECT_EQ(
            static_cast<std::size_t>(std::count_if(out.begin(), out.end(), [](auto b) { return b != 0; })),
            c.changed);
    }
    // Empty input gives empty output even with a key set, and below, an empty key gives the input
    // back.
    EXPECT_TRUE(f->decodeRes({}).empty());
    AssetLoader2::resEncryptKey.clear();
    EXPECT_EQ(f->decodeRes(B("same")), B("same"));
}

TEST_F(LuaRoadTest, DecodeLuaIsItsOwnInverse) {
    // Byte 9 is checked against 'w' below: 9 mod 8 is 1, and character 1 of the key from SetUp(),
    // counted from 0, is 'w'.
    Bytes src = B("local x = 1 -- any bytes \x01\xff");
    auto once = AssetLoader2::decodeLua(src);
    EXPECT_NE(once, src);
    // Byte i is XORed with key character i mod 8.
    EXPECT_EQ(once[9], static_cast<std::uint8_t>(src[9] ^ 'w'));
    EXPECT_EQ(AssetLoader2::decodeLua(once), src);
    // An empty key has no character to pick, so the bytes must come back as they are.
    AssetLoader2::luaEncryptKey.clear();
    EXPECT_EQ(AssetLoader2::decodeLua(src), src);
}

TEST_F(LuaRoadTest, AScriptRequiresAScrambledModuleThroughTheRealHost) {
    ASSERT_NO_THROW(manager_->DoFile("AssetsLuaRoad"));  // read from tests/lua before the road is installed
    Engine::Application::SetStreamingAssetsPath(package_.string());
    AssetLoader2::InstallLuaServices();
    // Stored under the path that the module name zt.secret maps to, and scrambled with the Lua
    // key, so a script can use the returned table only if the installed road decodes it.
    Store("lua/zt/secret.lua", ResPos::ORIG, "return { answer = 42 }");
    Run("assert(road_check())");
}

}  // namespace

namespace {

TEST_F(LuaRoadTest, TheScriptReachesEveryBoundMemberOfTheFacade) {
    // The bindings are registered before the script file is run, so the bound names exist for any
    // code that runs while it loads.
    Zentho::Sys::RegisterLuaBindings(lua());
    ASSERT_NO_THROW(manager_->DoFile("AssetLoaderBindings"));
    Engine::Application::SetStreamingAssetsPath(package_.string());
    Zentho::Sys::LocalConfig::useOutsideUI = true;
    // With useOutsideUI set, bundles are read from this folder under their own names, not under
    // hashed ids from the version database.
    auto ui = package_ / "AssetBundles" / Zentho::Sys::VerHelper::Instance().GetPlatformFolder() / "ui";
    // One small image serves as both sprites, the plain texture and the loose picture file.
    auto png = Engine::Texture::Create(2, 2)->EncodeToPNG();
    Engine::BundleBuilder panel;
    panel.AddTemplate("Panel", R"({"name":"Panel"})").AddText("readme", "read me");
    ASSERT_TRUE(panel.Write(ui / "prefab/panel.vexa3d"));
    Engine::BundleBuilder icon;
    icon.AddSprite("icon", png);
    ASSERT_TRUE(icon.Write(ui / "atlas/icon.vexa3d"));
    Engine::BundleBuilder raw;
    raw.AddTexture("raw", png);
    ASSERT_TRUE(raw.Write(ui / "atlas/raw.vexa3d"));
    Engine::BundleBuilder late;
    late.AddSprite("late", png);
    ASSERT_TRUE(late.Write(ui / "atlas/late.vexa3d"));
    Engine::BundleBuilder shaders;
    shaders.AddShader("UI/Lua");
    ASSERT_TRUE(shaders.Write(ui / "shader/shaders.vexa3d"));
    // Only the panel has a dependency, the icon bundle; the others are listed with none.
    auto manifest = Engine::BundleBuilder::BuildManifest({{"prefab/panel.vexa3d", {"atlas/icon.vexa3d"}},
                                                          {"atlas/icon.vexa3d", {}},
                                                          {"atlas/raw.vexa3d", {}},
                                                          {"atlas/late.vexa3d", {}},
                                                          {"shader/shaders.vexa3d", {}}});
    // The manifest file has the same name as the folder it describes, hence ui/ui.
    std::ofstream(ui / "ui", std::ios::binary)
        .write(reinterpret_cast<const char*>(manifest.data()), static_cast<std::streamsize>(manifest.size()));
    std::ofstream(package_ / "note.txt") << "outside";
    std::ofstream(package_ / "bg.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));

    Engine::Shader::Register("UI/Lua");
    Run("assert(loader_check())");
    // Gives the asynchronous loads started by loader_check() time to answer before loader_after()
    // looks at the results.
    for (int i = 0; i < 4; ++i) Frame(0.016);
    Run("assert(loader_after())");
    // No C++ line of this test disposes the facade, so it must have gone through the script.
    EXPECT_FALSE(AssetLoader2::HasInstance());
    Zentho::Sys::LocalConfig::useOutsideUI = false;
    Engine::Shader::ClearRegistry();
}

// The first answer disposes the facade while its loader is still delivering. The second request is
// waiting at that moment and must still be answered, with nil, which gives "true,false".
TEST_F(LuaRoadTest, AScriptDisposingTheFacadeFromALoadCallbackRunsOn) {
    Zentho::Sys::RegisterLuaBindings(lua());
    Engine::Application::SetStreamingAssetsPath(package_.string());
    Zentho::Sys::LocalConfig::useOutsideUI = true;
    auto ui = package_ / "AssetBundles" / Zentho::Sys::VerHelper::Instance().GetPlatformFolder() / "ui";
    Engine::BundleBuilder main;
    main.AddTemplate("Main", R"({"name":"Main"})");
    ASSERT_TRUE(main.Write(ui / "prefab/main.vexa3d"));
    auto manifest = Engine::BundleBuilder::BuildManifest({{"prefab/main.vexa3d", {}}});
    std::ofstream(ui / "ui", std::ios::binary)
        .write(reinterpret_cast<const char*>(manifest.data()), static_cast<std::streamsize>(manifest.size()));
    Run(R"(
        got = {}
        local f = Zentho.Sys.AssetLoader2.Instance
        f:LoadUIAsync("prefab/main.vexa3d", "Main", "GameObject", function(a)
            got[#got + 1] = tostring(a ~= nil)
            Zentho.Sys.AssetLoader2.Dispose()
        end)
        f:LoadUIAsync("prefab/main.vexa3d", "Main", "GameObject", function(a) got[#got + 1] = tostring(a ~= nil) end)
    )");
    // Far more frames than the load needs, so anything still scheduled after the disposal gets its
    // turn while the test is watching.
    for (int i = 0; i < 100; ++i) Frame(0.016);
    Run("answers = table.concat(got, ',')");
    lua_getglobal(lua().L(), "answers");
    EXPECT_STREQ(lua_tostring(lua().L(), -1), "true,false");
    // The string is compared before this pop, because the pointer from lua_tostring() is only good
    // while its value is on the stack. The pop balances the lua_getglobal().
    lua_pop(lua().L(), 1);
    EXPECT_FALSE(AssetLoader2::HasInstance());
    Zentho::Sys::LocalConfig::useOutsideUI = false;
}

}  // namespace
