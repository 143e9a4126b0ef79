// What the asset facade hands to Lua, seen from a script over many frames: assets stay usable while the
// script keeps them, their bundles unload once it lets go, and engine objects C++ keeps for a later answer
// never dangle.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "assets/AssetLoader2.h"
#include "assets/AssetsWeakMgr.h"
#include "assets/SubAssetLoader.h"
#include "assets/VerMgr.h"
#include "assets/lua/AssetsLua.h"
#include "engine/render/Texture.h"
#include "engine/resources/BundleBuilder.h"
#include "engine/ui/Image.h"
#include "runtime/TimerManager2.h"
#include "tests/runtime/lua/LuaTestSupport.h"

namespace {

using Zentho::Sys::AssetLoader2;
using Zentho::Sys::AssetsWeakMgr;

class AssetLifetimeLuaTest : public lua_test::LuaHostTest {
  protected:
    void SetUp() override {
        LuaHostTest::SetUp();
        package_ = root_ / "pkg";
        ui_ = package_ / "AssetBundles" / Zentho::Sys::VerHelper::Instance().GetPlatformFolder() / "ui";
        std::filesystem::create_directories(ui_);
        AssetLoader2::resEncryptKey.clear();
        Zentho::Sys::VerMgr::Dispose();
        Zentho::Sys::VerMgr::Instance()->PrepareDb2();
        Zentho::Sys::RegisterLuaBindings(lua());
        Engine::Application::SetStreamingAssetsPath(package_.string());
        Zentho::Sys::LocalConfig::useOutsideUI = true;
        Engine::Shader::Register("UI/P");

        auto png = Engine::Texture::Create(2, 2)->EncodeToPNG();
        Engine::BundleBuilder panel;
        panel.AddTemplate("Panel", R"({"name":"Panel"})")
            .AddText("readme", "read me")
            .AddMaterial("m", "UI/P");
        Write("prefab/panel.vexa3d", panel);
        Engine::BundleBuilder x;
        x.AddTemplate("X", R"({"name":"X"})").AddText("b", "bee");
        Write("prefab/x.vexa3d", x);
        for (const char* atlas : {"icon", "late", "other"}) {
            Engine::BundleBuilder b;
            b.AddSprite(atlas, png);
            Write(std::string("atlas/") + atlas + ".vexa3d", b);
        }
        Engine::BundleBuilder raw;
        raw.AddTexture("raw", png);
        Write("atlas/raw.vexa3d", raw);
        Engine::BundleBuilder shaders;
        shaders.AddShader("UI/P");
        Write("shader/shaders.vexa3d", shaders);
        auto manifest = Engine::BundleBuilder::BuildManifest({{"prefab/panel.vexa3d", {}},
                                                              {"prefab/x.vexa3d", {}},
                                                              {"atlas/icon.vexa3d", {}},
                                                              {"atlas/late.vexa3d", {}},
                                                              {"atlas/other.vexa3d", {}},
                                                              {"atlas/raw.vexa3d", {}},
                                                              {"shader/shaders.vexa3d", {}}});
        std::ofstream(ui_ / "ui", std::ios::binary)
            .write(reinterpret_cast<const char*>(manifest.data()),
                   static_cast<std::streamsize>(manifest.size()));
    }
    void TearDown() override {
        AssetLoader2::Dispose();
        AssetsWeakMgr::DisposeClass();
        Zentho::Sys::VerMgr::Dispose();
        Zentho::Sys::LocalConfig::useOutsideUI = false;
        Engine::Shader::ClearRegistry();
        LuaHostTest::TearDown();
    }
    void Write(const std::string& name, Engine::BundleBuilder& b) { ASSERT_TRUE(b.Write(ui_ / name)); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Frame(0.016);
            Zentho::util::TimerManager2::Tick();
        }
    }
    std::string Global(const char* name) {
        lua_getglobal(lua().L(), name);
        std::string s = lua_isnil(lua().L(), -1) ? "nil" : lua_tostring(lua().L(), -1);
        lua_pop(lua().L(), 1);
        return s;
    }
    bool BundleOpen(const std::string& bundle) {
        return AssetLoader2::HasInstance() &&
               AssetLoader2::Instance()->uiLoader->m_LoadedAssetBundles.count(bundle);
    }

    std::filesystem::path package_;
    std::filesystem::path ui_;
};

// Every facade road that hands an asset to Lua; the script keeps each in a table and reads it later.
TEST_F(AssetLifetimeLuaTest, AssetsAScriptKeepsStayUsableAndTheirBundlesUnloadOnceItLetsGo) {
    struct Case {
        const char* key;
        const char* load;  // Lua, with f the facade, storing into kept[key] (a callback may do it later)
        const char* name;  // what kept[key].name reads 30 frames later
    } cases[] = {
        {"spriteByName", R"(kept.spriteByName = f:LoadUISprite("atlas/icon.vexa3d", "icon"))", "icon"},
        {"sprite", R"(kept.sprite = f:LoadUISprite("atlas/icon.vexa3d"))", "icon"},
        {"texture", R"(kept.texture = f:LoadUITexture("atlas/icon.vexa3d"))", "icon"},
        {"raw", R"(kept.raw = f:LoadUIRawTexture("atlas/raw.vexa3d"))", "raw"},
        {"text", R"(kept.text = f:LoadAssetSync("prefab/panel.vexa3d", "readme", "TextAsset"))", "readme"},
        {"shader", R"(kept.shader = f:LoadAssetSync("shader/shaders.vexa3d", "UI/P", "Shader"))", "UI/P"},
        {"material", R"(kept.material = f:loadUIObject("prefab/panel.vexa3d", "m", "Material"))", "m"},
        {"asyncSprite",
         R"(f:LoadUISpriteAsync("atlas/late.vexa3d", "late", function(a) kept.asyncSprite = a end))", "late"},
        {"asyncTexture",
         R"(f:LoadUIAsync("atlas/other.vexa3d", "other", "Texture2D", function(a) kept.asyncTexture = a end))",
         "other"},
        {"template", R"(kept.template = f:LuaLoadUIGameObject("prefab/x.vexa3d", "X"))", "X"},
        {"asyncTemplate",
         R"(f:LoadUIAsync("prefab/x.vexa3d", "X", "GameObject", function(a) kept.asyncTemplate = a end))",
         "X"},
    };
    Run("kept = {} f = Zentho.Sys.AssetLoader2.Instance");
    for (const auto& c : cases) Run(c.load);
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        Run("collectgarbage()");
        AssetsWeakMgr::Instance().checkGC(false);
    }
    for (const auto& c : cases) {
        Run(std::string("local ok, v = pcall(function() return kept.") + c.key +
            ".name end) got = ok and tostring(v) or 'error: ' .. tostring(v)");
        EXPECT_EQ(Global("got"), c.name) << c.key;
    }
    // A kept template still copies.
    Run("local ok, copy = pcall(Zentho.util.GameObjectUtil.Instantiate, kept.template) "
        "got = ok and tostring(copy and copy.name) or 'error: ' .. tostring(copy)");
    EXPECT_EQ(Global("got").substr(0, 1), "X") << Global("got");
    for (const char* b : {"atlas/icon.vexa3d", "atlas/late.vexa3d", "atlas/other.vexa3d", "atlas/raw.vexa3d",
                          "prefab/x.vexa3d"})
        EXPECT_TRUE(BundleOpen(b)) << b;

    Run("kept = nil collectgarbage() collectgarbage()");
    AssetsWeakMgr::Instance().checkGC(false);
    Frames(10);
    for (const char* b : {"atlas/icon.vexa3d", "atlas/late.vexa3d", "atlas/other.vexa3d", "atlas/raw.vexa3d"})
        EXPECT_FALSE(BundleOpen(b)) << b;
}

// An engine object passed in a load's argument list (or a queued event's) and destroyed before the answer
// arrives as nil; one still alive arrives as itself.
TEST_F(AssetLifetimeLuaTest, AnObjectInALoadsArgumentsDestroyedBeforeTheAnswerArrivesAsNil) {
    struct Case {
        const char* key;
        const char* load;  // Lua, with f the facade, gone and kept two scene objects; answers into got[key]
    } cases[] = {
        {"ui", R"(f:LoadUIAsync("prefab/panel.vexa3d", "Panel", "GameObject", answer("ui"), {gone, kept}))"},
        {"sprite",
         R"(f:LoadUISpriteAsync("atlas/late.vexa3d", "late", answer("sprite"), {gone.transform, kept}))"},
        {"audio", R"(f:LoadAudio("missing.mp3", answer("audio"), {gone, kept}))"},
        {"event", R"(CSEventTool.Add("held.args", function(...) answer("event")(nil, {...}) end)
                     CSEventTool.SendMain("held.args", gone, kept))"},
    };
    Run(R"(
        f = Zentho.Sys.AssetLoader2.Instance
        got = {}
        gone = Engine.SceneObject.New("gone")
        kept = Engine.SceneObject.New("kept")
        function answer(key)
            return function(_, args) got[key] = tostring(args[1]) .. "," .. tostring(args[2] and args[2].name) end
        end
    )");
    for (const auto& c : cases) Run(c.load);
    lua_getglobal(lua().L(), "gone");
    Engine::Object::DestroyImmediate(ZenthoBind::To<Engine::SceneObject>(lua().L(), -1));
    lua_pop(lua().L(), 1);
    Run("gone = nil collectgarbage()");
    Frames(10);
    Run("collectgarbage()");
    for (const auto& c : cases) {
        Run(std::string("answer_seen = got.") + c.key);
        EXPECT_EQ(Global("answer_seen"), "nil,kept") << c.key;
    }
}

// A low-memory sweep runs a full Lua collection; a finaliser that disposes the cache or the facade during
// it must not pull the cache from under the running sweep, by the Lua call or by the sweep timer.
TEST_F(AssetLifetimeLuaTest, AFinaliserDisposingTheCacheDuringALowMemorySweepIsSafe) {
    struct Case {
        const char* dispose;
        bool byTimer;
    } cases[] = {
        {"Zentho.Sys.AssetsWeakMgr.DisposeClass()", false},
        {"Zentho.Sys.AssetLoader2.Dispose()", false},
        {"Zentho.Sys.AssetsWeakMgr.DisposeClass()", true},
        {"Zentho.Sys.AssetLoader2.Dispose()", true},
    };
    Zentho::Sys::LocalConfig::isLowMemroy = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dispose) + (c.byTimer ? " by the timer" : " by Lua"));
        Run(std::string(R"(
            f = Zentho.Sys.AssetLoader2.Instance
            kept = { f:LoadUISprite("atlas/icon.vexa3d") }
            local p = newproxy(true)
            getmetatable(p).__gc = function() finalised = true )") +
            c.dispose + R"( end
            p = nil
            finalised = false
            w = Zentho.Sys.AssetsWeakMgr.Instance
            w.CheckGCTimeLoeMemory = 1
        )");
        if (c.byTimer) {
            Run("w:StartCheckGC()");
            Frames(3);
        } else {
            Run("w:checkGC(true)");
        }
        Run("done = tostring(finalised)");
        EXPECT_EQ(Global("done"), "true");
        EXPECT_FALSE(AssetsWeakMgr::HasInstance());
        Run("assert(not pcall(function() return w.CheckGCTime end)) kept = nil");
        AssetLoader2::Dispose();
    }
    Zentho::Sys::LocalConfig::isLowMemroy = false;
}

// A callback id that is NaN matches no callback and would break an ordered table: every call taking one
// refuses it with a Lua error, and what is pending is still answered.
TEST_F(AssetLifetimeLuaTest, ANaNCallbackIdIsRefusedWithALuaError) {
    const char* calls[] = {
        R"(f:RemoveUICallBack("prefab/panel.vexa3d", 0/0))",
        R"(CSEventTool.Remove("some.event", 0/0))",
        R"(CSEventTool.HasEvent("some.event", 0/0))",
        R"(Zentho.util.TimeCtrl.Instance:RemoveTime(0/0))",
    };
    Run(R"(
        f = Zentho.Sys.AssetLoader2.Instance
        got = {}
        f:LoadUIAsync("prefab/panel.vexa3d", "readme", "TextAsset", function(a) got[#got + 1] = a and a.name end)
        f:LoadUIAsync("prefab/panel.vexa3d", "Panel", "GameObject", function(a) got[#got + 1] = a and a.name end)
    )");
    for (const char* call : calls) {
        Run(std::string("refused = tostring(not pcall(function() ") + call + " end))");
        EXPECT_EQ(Global("refused"), "true") << call;
    }
    Frames(10);
    Run("answers = table.concat(got, ',')");
    EXPECT_EQ(Global("answers"), "readme,Panel");
}

// Requests made inside a load callback: each is answered from the next frame on, also one that joins an
// operation already in the pass, and one cancelled in the same callback is never called.
TEST_F(AssetLifetimeLuaTest, RequestsMadeInsideALoadCallbackWaitForTheNextFrameAndCanBeCancelled) {
    Run(R"LUA(
        f = Zentho.Sys.AssetLoader2.Instance
        frame = 0
        got = {}
        local function note(what) return function() got[#got + 1] = what .. "@" .. frame end end
        f:LoadUIAsync("prefab/x.vexa3d", "X", "GameObject", function()
            got[#got + 1] = "A@" .. frame
            f:LoadUISpriteAsync("atlas/icon.vexa3d", "icon", note("S"))
            f:LoadUIAsync("prefab/x.vexa3d", "b", "TextAsset", note("B"))
            f:LoadUIAsync("prefab/panel.vexa3d", "readme", "TextAsset", note("P"))
            local c1 = f:LoadUISpriteAsync("atlas/late.vexa3d", "late", note("cancelled sprite"))
            f:RemoveUICallBack("atlas/late.vexa3d", c1)
            local c2 = f:LoadUIAsync("prefab/panel.vexa3d", "readme", "TextAsset", note("cancelled join"))
            f:RemoveUICallBack("prefab/panel.vexa3d", c2)
            local c3 = f:LoadUIAsync("atlas/other.vexa3d", "other", "Sprite", note("cancelled new"))
            f:RemoveUICallBack("atlas/other.vexa3d", c3)
        end)
        f:LoadUIAsync("prefab/x.vexa3d", "b", "TextAsset", note("early"))
        -- A second operation in the same pass, after the first: a request from A's callback joins it.
        f:LoadUIAsync("prefab/panel.vexa3d", "readme", "TextAsset", note("early panel"))
    )LUA");
    for (int i = 1; i <= 20; ++i) {
        Run("frame = " + std::to_string(i));
        Frames(1);
    }
    Run(R"LUA(
        local at = {}
        for _, g in ipairs(got) do local w, n = g:match("(.-)@(%d+)") at[w] = tonumber(n) end
        later = tostring(at.A ~= nil and at.S ~= nil and at.B ~= nil and at.P ~= nil and
                         at.S > at.A and at.B > at.A and at.P > at.A)
        answers = table.concat(got, ",")
    )LUA");
    EXPECT_EQ(Global("later"), "true") << Global("answers");
    EXPECT_EQ(Global("answers").find("cancelled"), std::string::npos) << Global("answers");
}

// An audio file of the package named by its path below the package folder is found and answered.
TEST_F(AssetLifetimeLuaTest, LoadAudioFindsAPackageFileByItsRelativePath) {
    std::filesystem::create_directories(package_ / "sound");
    std::ofstream(package_ / "sound/click.mp3", std::ios::binary) << "ID3 not really audio";
    Run(R"(
        got = "none"
        Zentho.Sys.AssetLoader2.Instance:LoadAudio("sound/click.mp3", function(clip, args)
            got = tostring(clip and clip.name) .. "," .. tostring(args[1])
        end, { "a" })
    )");
    Frames(5);
    EXPECT_EQ(Global("got"), "sound/click.mp3,a");
}

// A sweep period of NaN has no timer period: a script setting one gets a Lua error.
TEST_F(AssetLifetimeLuaTest, ANaNSweepPeriodIsRefused) {
    for (const char* field : {"CheckGCTime", "CheckGCTimeLoeMemory"}) {
        Run(std::string(
                "local w = Zentho.Sys.AssetsWeakMgr.Instance refused = tostring(not pcall(function() w.") +
            field + " = 0/0 end)) kept = tostring(w." + field + " == w." + field + ")");
        EXPECT_EQ(Global("refused"), "true") << field;
        EXPECT_EQ(Global("kept"), "true") << field;
    }
    AssetsWeakMgr::Instance().CheckGCTime = std::nan("");
    AssetsWeakMgr::Instance().StartCheckGC();  // the default period instead of an undefined cast
    Frames(3);
    EXPECT_TRUE(AssetsWeakMgr::HasInstance());
}

// Dispose then a load, asked inside a load callback or outside one: the load goes to the next facade and
// is answered with the asset; what the disposed facade still had pending is answered with none.
TEST_F(AssetLifetimeLuaTest, ALoadAskedAfterADisposeGoesToTheNextFacade) {
    struct Case {
        const char* name;
        bool insideCallback;
    } cases[] = {{"outside a callback", false}, {"inside a callback", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Run(R"(
            got = {}
            function disposeThenLoad()
                Zentho.Sys.AssetLoader2.Dispose()
                Zentho.Sys.AssetLoader2.Instance:LoadUIAsync("prefab/x.vexa3d", "X", "GameObject", function(a)
                    got[#got + 1] = "next:" .. tostring(a and a.name)
                end)
            end
            local f = Zentho.Sys.AssetLoader2.Instance
            f:LoadUIAsync("prefab/panel.vexa3d", "Panel", "GameObject", function(a)
                got[#got + 1] = "first:" .. tostring(a and a.name)
                if inside then disposeThenLoad() end
            end)
            f:LoadUIAsync("prefab/panel.vexa3d", "Panel", "GameObject", function(a)
                got[#got + 1] = "second:" .. tostring(a and a.name)
            end)
        )");
        Run(std::string("inside = ") + (c.insideCallback ? "true" : "false"));
        if (!c.insideCallback) {
            Frames(5);
            Run("disposeThenLoad()");
        }
        Frames(10);
        Run("answers = table.concat(got, ',')");
        EXPECT_EQ(Global("answers"),
                  c.insideCallback ? "first:Panel,second:nil,next:X" : "first:Panel,second:Panel,next:X");
        EXPECT_TRUE(AssetLoader2::HasInstance());
        AssetLoader2::Dispose();
    }
}

// A sprite a script loaded and set on an image keeps its bundle after the script lets go of it; once the
// image is gone too, the sweep unloads the bundle.
TEST_F(AssetLifetimeLuaTest, ASpriteSetOnAnImageKeepsItsBundleUntilTheImageGoes) {
    Run(R"(s = Zentho.Sys.AssetLoader2.Instance:LoadUISprite("atlas/icon.vexa3d"))");
    auto* obj = Engine::SceneObject::Create("icon image");
    auto* image = obj->AddComponent<Engine::Image>();
    lua_getglobal(lua().L(), "s");
    auto* sprite = dynamic_cast<Engine::Sprite*>(ZenthoBind::To<Engine::Object>(lua().L(), -1));
    lua_pop(lua().L(), 1);
    ASSERT_TRUE(sprite);
    image->sprite = std::static_pointer_cast<Engine::Sprite>(sprite->shared_from_this());
    Run("s = nil collectgarbage() collectgarbage()");
    AssetsWeakMgr::Instance().checkGC(false);
    Frames(10);
    EXPECT_TRUE(BundleOpen("atlas/icon.vexa3d"));
    Engine::Object::DestroyImmediate(obj);
    AssetsWeakMgr::Instance().checkGC(false);
    Frames(10);
    EXPECT_FALSE(BundleOpen("atlas/icon.vexa3d"));
}

}  // namespace

namespace {

// A finaliser that disposes the facade (or its cache) while one of its calls converts its arguments: the
// call is refused with a Lua error (the facade is looked up once the arguments are converted, and kept
// alive until the call returns), and later calls find the facade disposed. Every allocation runs a whole
// collection here, so the finaliser of `p` runs at the first one after `arm` returns: the string made from
// the number argument (the call's closure is made beforehand).
TEST_F(AssetLifetimeLuaTest, AFinaliserDisposingTheFacadeWhileACallConvertsItsArgumentsIsSafe) {
    struct Case {
        const char* dispose;
        const char* facade;
        const char* call;  // f's call; its first argument is a number, so converting it allocates
    } cases[] = {
        {"Zentho.Sys.AssetLoader2.Dispose()", "Zentho.Sys.AssetLoader2.Instance",
         "f:LoadUITextureOutSide(12345)"},
        {"Zentho.Sys.AssetLoader2.Dispose()", "Zentho.Sys.AssetLoader2.Instance",
         "f:LoadUIAsync(12345, 'X', 'GameObject', cb)"},
        {"Zentho.Sys.AssetsWeakMgr.DisposeClass()", "Zentho.Sys.AssetsWeakMgr.Instance",
         "f:setMainAssets(12345, 'b', nil, 'a', 'GameObject')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        Run(std::string("f = ") + c.facade + R"(
            cb = function() end
            finalised = false
            function arm()
                local p = newproxy(true)
                getmetatable(p).__gc = function() finalised = true )" +
            c.dispose + R"( end
            end
            local call = function() return )" +
            c.call + R"( end
            function go()
                collectgarbage("setpause", 0)
                collectgarbage("setstepmul", 1000000)
                collectgarbage("collect")
                arm()
                during = tostring(pcall(call))
                collectgarbage("setpause", 200)
                collectgarbage("setstepmul", 200)
            end
        )");
        Run("go()");
        Run("done = tostring(finalised)");
        EXPECT_EQ(Global("done"), "true");
        EXPECT_EQ(Global("during"), "false") << "the call whose arguments disposed the facade is refused";
        Run("alive = tostring(pcall(function() return " + std::string(c.call) + " end))");
        EXPECT_EQ(Global("alive"), "false") << "the disposed facade reads as missing";
        Run("f = nil cb = nil");
        Frames(2);
        AssetLoader2::Dispose();
        AssetsWeakMgr::DisposeClass();
    }
}

}  // namespace
