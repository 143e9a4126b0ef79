-- The runtime classes as game scripts see them: each member in its documented shape, then the worked
-- examples of the event bus, the server clock and the timer heaps.
local S = require("SurfaceCheck")

S.CheckAll({
    {"CSEventTool", {call = {"Add", "Remove", "Send", "SendMain", "OnUpdate", "HasEvent", "RemoveAllThisType",
                             "Dispose", "Dump"}}},
    {"BaseClass", {call = {"New"}, method = {"AddEventListen", "RemoveEventListen", "RemoveAllEvent", "Dispose"}}},
    {"Zentho.util.TimeCtrl", {
        prop = {"Instance"},
        call = {"Tick", "DisposeClass"},
        method = {"GetSysTime", "GetNowTimeMs", "GetNowTime", "SetServerTime", "GetFrameTime", "GetEngineRealTimeMs",
                  "GetAddTime", "RemoveTime", "Clear", "SetDeadLine", "SetDeadLineStr", "SetDeadLineMs",
                  "SetDeadLineMsStr", "SetCountDown", "SetCountDownMs", "SetEverySecond", "SetEverySecondByTime",
                  "SetEveryMs", "SetEveryMsByTime", "SetEveryMinute", "SetEveryMinuteByTime"},
    }},
    {"Zentho.util.TimerManager2", {call = {"getCurrentTime", "timerlistinfo", "CallNextFrame", "CallNextFrame2",
                                           "AddTimer", "DelTimer", "Reset", "Tick", "getTimeFmt", "getTimeFm",
                                           "getTimeStr"}}},
    {"Zentho.util.TimerManager", {call = {"timerlistinfo", "getCurrentTime", "CallNextFrame", "AddTimer",
                                          "AddTimer2", "DelTimer", "Reset", "Tick", "getTimeFmt",
                                          "getTimeFmtPlusDay", "UnixConvertDate"}}},
    {"ZenthoBind.LuaBehaviour", {
        rwfield = {"luaFile", "bindObjs", "singleton", "instantiate", "closeAct", "LogTf", "LogStr"},
        field = {"tb"},
        method = {"SetLuaFile", "SetBindObjsInfo", "OnAwake", "bindAsSubItem", "CallMethod", "CacheCallMethod",
                  "Call", "AddClick", "AddClick2", "AddSelfClick", "AddSpecialDesc", "ClearClick", "SetCloseBt",
                  "OnClose", "OnInit", "GetGameObject", "GetSelf"},
    }},
    {"ZenthoLua.LuaUtil", {call = {
        "Int", "Long", "Float", "RandomInt", "Random", "Uid", "GetTime", "IsNumeric", "IsNumber", "GetOrCreate",
        "Child", "Peer", "ClearChild", "GetInParent", "CheckNull", "AddComponent", "PrepareFont", "SetColdMask",
        "UnloadAsset", "SetBackgroundLoadingPriority", "Encode", "Decode", "HashToMD5Hex", "md5", "md5file",
        "GetKey", "GetInt", "GetString", "HasKey", "SetInt", "SetString", "RemoveData", "copyText", "LuaPath",
        "GetLuaRealPath", "GetRealPath", "LoadLuaBytes", "ReadFile", "GetFileText", "GetRelativePath",
        "AppContentPath", "SearchLuaPath", "AddLuaPath", "RemoveLuaPath", "LuaWrapPath", "Log", "LogWarning",
        "LogError", "reportBIData", "SendCmd", "LoadAsset", "LoadPrefab", "ClearMemory", "SetBuglyKey",
        "SetSilentDownRate", "NetAvailable", "IsWifi", "isApplePlatform", "isWifiNet", "netWorkType",
        "batteryLevel", "isbatteryCharge", "GetCpuInfo", "SetScreenBrightness", "GetScreenBrightness", "ScanQrCode",
        "CheckEnvironment", "CheckGetHasAndroidAR", "CheckIsUseNewMainUIPackage", "CheckIOSShareByIpad", "Vibrate",
        "BeginSample", "EndSample", "OpenIOSEvaluation", "LuaListenerChanged"}}},
    {"ZenthoLua.LuaHelper", {call = {
        "GetType", "GameObjectSendMessage", "OnCallLuaFunc", "OnJsonCallFunc", "CopyToClipBoard", "CheckIsWifi",
        "GetWifiStrength", "GetNetworkType", "IsbatteryCharge", "GetBatteryLevel", "GetImeiStr", "GetNotchHeight",
        "GetTextContent", "GetBytes", "GetByteStream", "GetByteList"}}},
    {"LuaInt64Tool", {call = {"CompareLess", "CompareLessEqu", "CompareEqu", "CompareMore", "CompareMoreEqu", "Add",
                              "Sub", "Multi", "Div", "Mod"}}},
    {"ZenthoBind.ByteBuffer", {
        call = {"New"},
        method = {"WriteByte", "ReadByte", "WriteShort", "ReadShort", "WriteInt", "ReadInt", "WriteLong",
                  "ReadLong", "WriteFloat", "ReadFloat", "WriteDouble", "ReadDouble", "WriteString", "ReadString",
                  "WriteBytes", "ReadBytes", "WriteBuffer", "ReadBuffer", "ToBytes", "Flush", "Close"},
    }},
})

-- Send with nil for the array reaches a listener with no arguments; with values, with exactly those.
local counts = {}
local id = CSEventTool.Add("SURFACE_EVT", function(...) counts[#counts + 1] = select("#", ...) end)
CSEventTool.Send("SURFACE_EVT", nil)
CSEventTool.Send("SURFACE_EVT")
CSEventTool.Send("SURFACE_EVT", 1, nil)
assert(counts[1] == 0 and counts[2] == 0 and counts[3] == 2, table.concat(counts, ","))
CSEventTool.SendMain("SURFACE_EVT", nil)
CSEventTool.OnUpdate()
assert(counts[4] == 0)
for i = 1, 6 do CSEventTool.Add("SURFACE_MANY", function() end) end
for i = 1, 5 do CSEventTool.Add("SURFACE_FEW", function() end) end
local dump = CSEventTool.Dump()
assert(string.sub(dump, 1, 12) == "dump event:\n" and string.find(dump, "SURFACE_MANY:6\n", 1, true))
assert(not string.find(dump, "SURFACE_FEW", 1, true))
CSEventTool.Dispose()
assert(CSEventTool.HasEvent("SURFACE_EVT", id) == false)
assert(CSEventTool.Add("SURFACE_EVT", function() end) == 1, "ids start again at 1")
CSEventTool.Dispose()

local TC = TimeCtrl
local first = TC.Instance
first:SetServerTime(5000)
assert(first:GetNowTimeMs() >= 5000)
assert(type(first:GetEngineRealTimeMs()) == "number")
assert(first:SetCountDownMs(60000, function() end) == 1)
assert(first:SetCountDownMs(60000, function() end) == 2)
TC.Tick()
TC.DisposeClass()
first = nil
-- A fresh clock: its ids start again.
assert(TC.Instance:SetCountDownMs(60000, function() end) == 1)
TC.DisposeClass()

runtime_surface_ok = true
