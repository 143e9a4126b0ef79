-- The background downloader and the screen check as the scripts see them: the instance's fields, its calls,
-- the rate setting through LuaUtil, the screen check and the two static disposers.
local S, R = Zentho.Sys.SilentDownloadMgr, Zentho.Sys.RemoteAssetMgr
local VerMgr, VerData = Zentho.Sys.VerMgr, Zentho.Sys.VerData
local ResPos, ResType = VerData.ResPos, VerData.ResType
local md5 = Zentho.util.CommonUtil.Md5Sum

local m = S.Instance
m:Init()
assert(m.curIdx == 0 and m.curContLen == 0 and m.curDownload == 0)
assert(m.maxDownRate == 2097152 and m.ResponsedownSpeedLimit == 4194304 and m.ResponseforceDown == true)
m.curIdx, m.curContLen, m.curDownload = 7, 5, 3
m.maxDownRate, m.ResponsedownSpeedLimit, m.ResponseforceDown = 1000, 2048, false
assert(m.curIdx == 7 and m.curContLen == 5 and m.curDownload == 3)
assert(m.maxDownRate == 1000 and m.ResponsedownSpeedLimit == 2048 and m.ResponseforceDown == false)
ZenthoLua.LuaUtil.SetSilentDownRate(4096)
assert(S.Instance.maxDownRate == 4096)
assert(not pcall(function() m.ResponsedownSpeedLimit = 0 end))

VerMgr.Dispose()
local vm = VerMgr.Instance
vm:PrepareDb2()
for _, name in ipairs({"screen_a", "sub_a"}) do
    local e = VerData.New()
    e.id = md5("ui/" .. name)
    e.ck = md5(name)
    e.len = 1
    e.pos = ResPos.REMOTE_DATA
    e.tp = ResType.UI
    vm:UpdateVerDb(e)
end
m:Start()  -- nothing of the bulk types: no worker, requests are recorded
m:AddUIDownload("screen_a", {"sub_a", "no_entry"})
assert(not pcall(function() m:AddUIDownload("screen_a", {1, {}}) end))

local r = R.Instance
assert(r:CheckUIIsInLocal("screen_ok", "sub_ok|x_armyselectwidget") == true)
assert(r:CheckUIIsInLocal("screen_b", "sub_ok") == false)
m:Dispose()
S.DisposeClass()
R.DisposeClass()
silent_ok = true
