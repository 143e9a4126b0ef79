-- The asset layer's classes as the scripts see them: the version database with its entries and value
-- sets, the weak cache and the scene-load record. Out-parameters come back as second results.
local VerMgr, VerData = Zentho.Sys.VerMgr, Zentho.Sys.VerData
local ResPos, ResType = VerData.ResPos, VerData.ResType
local md5 = Zentho.util.CommonUtil.Md5Sum
local function stored(id) return id:sub(1, 1) .. "/" .. id end

VerMgr.Dispose()
local m = VerMgr.Instance
assert(m:GetVerDataCount() == 0 and m:GetVerDataById("x") == nil)
local path, pos = m:GetRealPath("lua/game/main.lua", false)
assert(path == "" and pos == ResPos.NULL)
local url, apos = m:GetAssetUrl("ui", "prefab/a.vexa3d")
assert(apos == ResPos.ORIG and url:sub(-34) == stored(md5("ui/prefab/a.vexa3d")), url)
m:PrepareDb2()

local e = VerData.New()
e.id = md5("lua/game/main.lua")
e.ck = md5("body")
e.len = 4
e.pos = ResPos.LOCAL
e.tp = ResType.LUA
m:BeginTrans()
m:UpdateVerDb(e)
m:EndTrans()
-- The table keeps its own copy of the entry; the caller learns the slot.
assert(m:GetVerDataById(e.id).dirty and e.idx == 0)
path, pos = m:GetRealPath("lua/game/main.lua")
assert(pos == ResPos.LOCAL and path:sub(-34) == stored(e.id), path)
m:Save()
assert(not m:GetVerDataById(e.id).dirty)
assert(m:GetVerDataById(e.id).len == 4 and m:GetVerDataByRealName(e.id).ck == e.ck)
assert(m:GetResPosByRealName("none") == ResPos.NULL)
assert(m:GetVerDataList()[e.id].tp == ResType.LUA and m:GetVerDataCount() == 1)

local r = e:clone()
r.id = md5("ui/prefab/r.vexa3d")
r.pos = ResPos.REMOTE_DATA
r.tp = ResType.UI
m:UpdateVerDb(r)
assert(m:GetVerData("ui", "prefab/r.vexa3d").id == r.id)
assert(m:GetResPos("ui", "prefab/r.vexa3d") == ResPos.REMOTE_DATA)
assert(#m:GetHotDownloadList() == 1 and #m:GetSilentDownloadList() == 0 and #m:GetUIFirstDownloadList() == 0)
local surl, spos = m:GetSyncAssetUrl("ui", "prefab/r.vexa3d")
assert(surl == "" and spos == ResPos.REMOTE_DATA)
assert(not VerMgr.CheckVerDataIsInLocal(r) and VerMgr.CheckVerDataIsInLocal(e) and not VerMgr.CheckVerDataIsInLocal(nil))
assert(VerMgr.CheckIsInLocalByPos(ResPos.REMOTE_APP) and not VerMgr.CheckIsInLocalByPos(ResPos.REMOTE_RES))
assert(not pcall(function() m:GetVerData("lua", "x") end))
m:SaveTempVerFile(r)
m:DelTempVerFile()
m:WriteVerDb(r)
m:DelVerDb(r)
m:DelVerById(e.id)
assert(m:GetVerDataCount() == 0)
m:LoadTempVerFile()

assert(VerMgr.VER_SALT == nil)
VerMgr.VER_SALT = "s"
assert(VerMgr.VER_SALT == "s")
VerMgr.VER_SALT = nil
assert(e:GetFileName() == stored(e.id) and e:GetUrlName() == stored(e.id))
e.sub = 2
assert(e:GetFileName() == stored(e.id) .. "2" and e:GetSaltFileName("") == e:GetFileName())
assert(e:GetSaltFileName("pepper") == stored(md5(e.id .. "pepper")) .. "2")
assert(e:FromStr("a,b,1,2") and e.id == "a" and e.pos == ResPos.NULL and not e:FromStr("a,b"))
assert(not pcall(function() e.len = 2 ^ 40 end))
assert(not pcall(function() e.pos = 300 end))
assert(e:ToString():find("id:a,pos:NULL", 1, true))
assert(VerData.DATA_LEN == 71)
VerMgr.Dispose()

local w = Zentho.Sys.AssetsWeakMgr.Instance
w:InitData()
assert(w.isMustNoZero and w.CheckGCTime == 60000 and w.CheckGCTimeLoeMemory == 20000 and not w.Urgent)
assert(not w.isUnloadLoadedAssets)
w.isUnloadLoadedAssets = true
w.CheckGCTime = 1000
w.CheckGCTimeLoeMemory = 500
w.isMustNoZero = true
w.Urgent = true
w:checkGCWrap()
assert(not w.Urgent)
local tmpl = Engine.SceneObject.New("LuaTemplate")
w:setMainAssets("ui", "prefab/lua.vexa3d", tmpl, "LuaTemplate", "GameObject")
assert(w:getMainAssets("ui", "prefab/lua.vexa3d", "LuaTemplate", "GameObject") == tmpl)
w:addGameObjectName("LuaRoot")
w:addDynamicSceneAssetBundleName("scene/s.vexa3d")
w:clearAllMainResAssetByHandle()
w:setMainAssetsToNullByHandle("ui", "prefab/lua.vexa3d")
w:checkGC(true)
assert(w.Urgent)
w:StartCheckGC()
w:clearAllAssets()
assert(w:getMainAssets("ui", "prefab/lua.vexa3d", "LuaTemplate", "GameObject") == nil)
w:InitData()
Zentho.Sys.AssetsWeakMgr.DisposeClass()

local s = Zentho.Sys.LoadSceneData.New()
assert(s.assetBundleName == "" and s.sceneName == "" and not s.isAddtive and not s.loadOnly)
s.assetBundleName = "scene/a.vexa3d"
s.sceneName = "a"
s.isAddtive = true
s.loadOnly = true
assert(s.assetBundleName == "scene/a.vexa3d" and s.sceneName == "a" and s.isAddtive and s.loadOnly)

assets_ok = true
