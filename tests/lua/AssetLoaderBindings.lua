-- The asset facade as the scripts see it: static settings, loads by bundle and asset name, location
-- queries, unscramble routines, plain package files and shaders. Called by the C++ test once the
-- package holds the fixture bundles.
local AssetLoader2 = Zentho.Sys.AssetLoader2

function loader_check()
    assert(AssetLoader2.LOAD_MANIFEST_READY == "assetloader.load.manifest.ready")
    assert(AssetLoader2.UNLOAD_BUNDLE == "assetloader.load.unload.bundle")
    AssetLoader2.debugRes = false
    assert(AssetLoader2.debugRes == false)
    AssetLoader2.debugTextureRef = true
    assert(AssetLoader2.debugTextureRef == true)
    AssetLoader2.debugTextureRef = false
    assert(AssetLoader2.resEncryptKey == nil)
    AssetLoader2.luaEncryptKey = "ab"
    assert(AssetLoader2.luaEncryptKey == "ab")
    assert(AssetLoader2.decodeLua("\3\3", "x.lua", false) == "ba")
    AssetLoader2.luaEncryptKey = nil
    assert(AssetLoader2.decodeLua("plain") == "plain")

    local f = AssetLoader2.Instance
    assert(f ~= nil and f == AssetLoader2.Instance)
    f:Initialize()
    AssetLoader2.resEncryptKey = "k"
    assert(f:decodeRes("\0\0") == "kk")
    AssetLoader2.resEncryptKey = nil
    f.encryptPath = false
    assert(f.encryptPath == false)
    f.canUnloadUnusedAssets = false
    assert(f.canUnloadUnusedAssets == false)
    f:SetMainUIAb("prefab/panel.vexa3d")
    assert(f.curMainAb == "prefab/panel.vexa3d")
    f:DumpUIAsset()

    local parent = Engine.SceneObject.New("parent")
    local copy = f:LoadUI("prefab/panel.vexa3d", "Panel", "GameObject", parent)
    assert(copy ~= nil and copy.name == "Panel(Clone)")
    assert(f:LuaLoadUI("prefab/panel.vexa3d", "Panel", nil).name == "Panel(Clone)")
    assert(f:LoadUI("prefab/panel.vexa3d", "") == nil)
    local tmpl = f:LuaLoadUIGameObject("prefab/panel.vexa3d", "Panel")
    assert(tmpl ~= nil and tmpl.name == "Panel")
    assert(f:loadUIObject("prefab/panel.vexa3d", "Panel", "GameObject") ~= nil)
    assert(f:LoadAssetSync("prefab/panel.vexa3d", "readme", "TextAsset").name == "readme")
    assert(f:LuaLoadText("prefab/panel.vexa3d", "readme") == "read me")
    assert(f:LoadAssetBytes("prefab/panel.vexa3d", "readme") == "read me")
    assert(f:LuaLoadText("prefab/panel.vexa3d", "nothing") == nil)
    assert(f:LoadUISprite("Atlas/Icon.vexa3d", "icon").name == "icon")
    assert(f:LoadUISprite("atlas/icon.vexa3d").name == "icon")
    assert(f:LoadUITexture("atlas/icon.vexa3d").name == "icon")
    assert(f:LoadUIRawTexture("atlas/raw.vexa3d").name == "raw")
    f:PreLoadUI({ "atlas/icon.vexa3d" })

    assert(f:CheckUIInLocal("prefab/panel.vexa3d") == true)
    local deps = f:GetUIDepends("prefab/panel.vexa3d")
    assert(deps ~= nil and deps[1] == "atlas/icon.vexa3d")
    assert(f:GetUIDepends("atlas/icon.vexa3d") == nil)
    assert(type(f:GetResPos("ui", "prefab/panel.vexa3d")) == "number")
    assert(f:GetVideoUrl("") == "")
    local path, pos = AssetLoader2.GetLuaRealPath("lua/none.lua", 2)
    assert(path == "" and pos == 6)

    assert(f:LoadTxtOutSide("note.txt") == "outside")
    assert(f:LoadBytesOutSide("note.txt") == "outside")
    assert(f:LoadBytesOutSide("../note.txt") == nil)
    assert(f:LoadUITextureOutSide("bg.png") ~= nil)
    assert(f:LoadUIRawTextureOutSide("bg.png") ~= nil)
    assert(f:LoadRes("config") == nil)

    assert(f:GetShaderByName("UI/Lua") ~= nil)
    assert(f:GetShader("UI/Lua") ~= nil)
    assert(AssetLoader2.CheckShader(f:GetShader("UI/Lua"), "UI/Lua"))
    f:ReplaceShader(copy, "UI/Lua", "UI/Lua")
    f:ReplaceShader(copy, "UI/Lua")
    f:ReplaceShader(copy)
    f:ReplaceSceneShader()
    f:UnloadUnusedAssets()

    loaded = {}
    local id = f:LoadUIAsync("prefab/panel.vexa3d", "readme", "TextAsset", function(asset, args)
        loaded[#loaded + 1] = (asset and asset.name or "nil") .. ":" .. tostring(args[1])
    end, { "first" })
    assert(id > 0)
    local sid = f:LoadUISpriteAsync("atlas/late.vexa3d", "late", function(asset, args)
        loaded[#loaded + 1] = "sprite:" .. tostring(args[1])
    end, { "cancelled" })
    assert(sid == id + 1)
    f:RemoveUICallBack("atlas/late.vexa3d", sid)
    assert(f:LoadUIAsync("prefab/panel.vexa3d", "0", "TextAsset", function(asset, args)
        loaded[#loaded + 1] = "empty:" .. tostring(asset)
    end) == 0)
    f:LoadAudio("missing.mp3", function(clip, args)
        loaded[#loaded + 1] = "audio:" .. tostring(clip) .. ":" .. tostring(args[1])
    end, { "a" })
    return true
end

function loader_after()
    local seen = table.concat(loaded, ",")
    assert(seen == "empty:nil,audio:nil:a,readme:first", seen)
    AssetLoader2.Dispose()
    return true
end
