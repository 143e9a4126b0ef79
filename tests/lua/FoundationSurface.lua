-- The foundation classes as game scripts see them: each member in its documented shape (call, property,
-- constant), then the documented worked examples of the members scripts use most.
local S = require("SurfaceCheck")

S.CheckAll({
    {"Zentho.Sys.LocalConfig", {
        rwprop = {"noUpdate", "useInsideUI", "useInsideLua", "useOutsideLua", "useOutsideUI", "noDebug", "useSDK",
                  "isSDKLoginSuccess", "ptid", "testPTID", "languageType", "isAuditing", "ver", "ShowFPS",
                  "isLowMemroy", "SDKInit", "forceUpdate", "isAuditingCode", "sdkPlatform", "channelName",
                  "channelId", "cdnUrl", "cdnNum", "zoneCdnNum", "cdn2", "uid", "baseUrl", "apiUrl", "commonUrl",
                  "testCdnUrl", "testCdnNum", "testPhpUrl", "testDataUrl", "testChannelName", "noZoneState",
                  "intJHSDK", "gameId", "subGameId", "zoneIp", "zonePort", "zoneId", "uiVer", "isCheckHotLogin",
                  "roleId", "gameIsQuit", "gameLife", "isPAD", "isLoginAnim", "appid", "appkey", "secretKey",
                  "productId", "isQQPC", "is360PC", "downloadRes", "downloadResUrl", "isUnzipRes",
                  "appendAbRecord", "dataBaseUrl"},
        call = {"GetPhpUrl", "GetPhpApiUrl", "GetPhpCommonUrl", "GetPTID", "GetCdnUrl", "GetCdnNum",
                "GetDataBaseUrl", "CreateDataBaseUrl", "GetVersionTranslate", "ChangeGameLife", "CheckNewPackage"},
    }},
    {"BitStream", {
        call = {"New"},
        method = {"WriteByte", "WriteUShort", "WriteInt", "WriteString", "SetBytes", "ReadByte", "ReadUShort",
                  "ReadInt", "ReadString", "EOF"},
        field = {"bytes"},
    }},
    {"CommonLib.zlib.ZlibUtil", {call = {"Compress", "Decompress", "DecompressToStream"}}},
    {"StringTools", {
        call = {"GetFirstMatch", "GetFirstMatchStruct", "GetAllMatchs", "GetAllMatchsStruct", "GetAllMatchs2",
                "GetLegitimateIP", "Format", "FormatTable", "AppendString", "Split", "Split2", "SplitStr",
                "Replace", "RemoveReturn", "isNeedUpdata", "CompareVer", "GetExName", "RemoveExName",
                "String2Unicode", "String2Unicodes", "IsNumber", "RemoveAndInsert", "Insert", "ChangePathFormat",
                "UrlEncode", "Encrypt", "Decrypt", "EncryptDES", "DecryptDES"},
        prop = {"Instance"},
    }},
    {"Zentho.util.StringUtils", {
        call = {"drawTextColor", "StringToNguiColor", "As3HtmlToNguiHtml", "ColorFromStr", "substitute",
                "JoinString", "ConcatStr", "subString", "lastsubString", "Trim", "ConvertB_M_KType",
                "convertMoneyUnit", "BitAndOperation", "BitOrOperation", "GetHaveSpaceCode", "uint64Add",
                "uint64Minus", "uint64multiply", "uint64divide", "uint64divide2", "uint64Compare", "uint64ratio"},
        prop = {"textColor"},
    }},
    {"Zentho.util.CommonUtil", {
        rwprop = {"ConnectGatewayTime", "SocketBeginPassCmdTime", "SocketStopPassCmdTime"},
        call = {"Md5Sum", "Md5File", "GetLocalEncryptPath", "SetKey", "Decrypt", "Encrypt", "ClearData",
                "HexToColor", "getObjectValue", "setObjectValue", "countArray", "simpleRelation",
                "properlyToOccupation", "getIdByOccupy", "SetActiveSelf", "Verify", "LoadImage", "ApplicationQuit",
                "GetAppVersionName", "GetPermission", "CheckApishareLinkFacebook", "CheckHasKakaoShare",
                "GetObjSize", "ShowMemInfo"},
    }},
    {"Zentho.game.wordfilter.WordFilter", {
        prop = {"Instance"},
        call = {"Dispose"},
        field = {"cfg"},
        rwfield = {"loadComplete", "readComplete"},
        method = {"LoadDataPath", "LoadData", "loadCfg", "LoadDict", "Search", "Replace", "contain", "replaceToRed"},
    }},
    {"Tools.FileManager", {
        const = {"SAVE_PATH"},
        call = {"SaveFile", "SaveFileUTF8NoBom", "SaveFileByCode", "SaveLine", "SaveAllLines", "SaveBytes",
                "CheckFileSavePath", "CheckDirection", "ReadFileText", "ReadFileTextByEncode", "ReadAllLines",
                "ReadFileBytes", "GetFileSize", "IsFileExists", "IsDirectoryExists", "DelFile", "DelFolder", "DelDir",
                "CopyFile", "MoveFile", "MoveFolder", "CopyFolder", "CopyFolderByExName", "CopyFolderByExceptExName",
                "GetAllFiles", "GetAllFilesExcept", "GetAllFilesIncludeList", "GetAllFilesExceptList", "GetSubFiles",
                "GetSubFilesExcept", "GetSubFilesIncude", "GetSubFolders"},
    }},
    {"Tools.FilePathHelper", {
        call = {"GetFileName", "GetExName", "RemoveExName", "GetFileNameRemoveEx", "GetPackName", "GetTableName",
                "GetProjectPath", "GetToolConfigPath"},
    }},
    {"Zentho.util.AndroidUtil", {
        call = {"ReportMsg", "getScreenBrightness", "setScreenBrightness", "PSMDelayTime", "PSMGetDelayTime",
                "PSMStart", "PSMEnd", "getUnixTimeByCalendar", "getElectricValue", "getPackageName",
                "GetDownLoadPath", "CopyLabelText", "ShowExit", "ExitGame", "ScanQrCode", "GetMemInfo", "GetUSS",
                "TestCrash", "GetVersionName", "GetVersionCode", "Restart", "getFileDir", "GetDCIMPath", "RefreshFile",
                "GetCpuInfo", "HideSplashScreen", "GetScreenBrightness", "SetScreenBrightness", "LoadByteByFile",
                "GetStreamAssetByte", "ReadAssetFile", "GetChannelID", "GetQQAid", "GetIsMainGame",
                "GetCountryCode4Kimvo"},
        prop = {"batteryLevel", "isbatteryCharge", "isWifiNet", "wifiLevel", "netWorkType", "getIP", "imeiStr"},
    }},
    {"Zentho.util.ChannelConstant", {
        rwprop = {"pf", "snid", "sourcePlatform", "subChannel", "extraChannel", "productName", "pfChannel", "pfptid",
                  "versionCheckBG", "appPtid"},
        prop = {"biPf"},
        call = {"biUID"},
    }},
    {"IOSUtil", {call = {"New"}}},
    {"iOSNotificationMessage", {
        prop = {"Instance"},
        method = {"resetiOSNotificationMessages", "NotificationMessage", "OnApplicationPause", "CleanNotification"},
    }},
    {"Zentho.util.GameObjectUtil", {call = {"Instantiate", "DisposeGameObject", "GetOrAddComponent", "AddToNoDestroy",
                                            "ChangeLayers", "ChangeObjLayer", "ChangeLayersExcept",
                                            "ChangeCanvasLayers", "SetLocalPos", "SetWorldPos", "GetObjectPath"}}},
    {"Zentho.util.LayerUtil", {
        rwprop = {"Default", "Tile", "Npc", "Monster", "Player", "Terrain", "SceneEffect", "Pendant", "Model",
                  "ShadowGround", "Trigger", "Story", "SceneGameObjectHide", "ModelNodeEffect", "PhotographUI",
                  "ARPlane", "ARSelf"},
        call = {"SetLayer", "GetNormalMapLayer", "GetNpcCamLayer", "GetSceneRoleLayer", "GetStoryLayerCullingMask"},
    }},
    {"Zentho.util.MathUtil", {call = {"Cos", "Sin", "AxesTransfer", "AxesTransfer2", "Cross", "RandPos", "RandomInt",
                                      "RandomFloat"}}},
    {"Rewrite.Quaternion", {call = {"Angle", "Dot", "AngleAxis", "Euler", "FromToRotation", "Inverse", "Lerp",
                                    "LerpUnclamped", "Slerp", "SlerpUnclamped", "LookRotation", "Normalize",
                                    "RotateTowards", "SetNormalize", "SetFromToRotation", "SetLookRotation",
                                    "ToAngleAxis", "ToEuler", "eulerAngles"}}},
    {"Zentho.util.SceneUtil", {
        rwprop = {"terrainMask"},
        call = {"AddToNoDestroySys", "ClearNoDestroySys", "AddToNoDestroy", "ClearNoDestroy", "GetTerrainHeight",
                "ChangeLayers"},
    }},
})

-- Worked examples.
local saved = LayerUtil.Story
LayerUtil.Story = 8
assert(LayerUtil.Story == 8)
local okMask, errMask = pcall(function() LayerUtil.Story = 2^31 end)
assert(not okMask and string.find(errMask, "'Story'", 1, true), errMask)
LayerUtil.Story = saved

local LC = LocalConfig
LC.cdnUrl, LC.cdnNum, LC.testCdnUrl, LC.testCdnNum, LC.zoneCdnNum, LC.testDataUrl = "http://u/", 3, "", 0, 0, ""
LC.dataBaseUrl = "written"
assert(LC.dataBaseUrl == "http://u/3/appres/android/release/data", LC.dataBaseUrl)
LC.cdnUrl, LC.cdnNum = "", 0

local bs = BitStream.New(string.char(1, 0, 0, 0))
assert(bs:EOF() == false and bs:ReadInt() == 1 and bs:EOF() == true)

local packed = ZlibUtil.Compress("abcabcabc")
local ok, total, out = ZlibUtil.DecompressToStream(packed)
assert(ok == true and total == 9 and out == "abcabcabc")
ok, total = ZlibUtil.DecompressToStream(string.sub(packed, 1, 6))
assert(ok == false and total == 0)

local ST = StringTools
assert(ST.GetFirstMatch(nil, "a") == nil and ST.GetFirstMatch("abc", nil) == nil)
assert(ST.Split(nil, "a") == nil and ST.Split2(nil, "a") == nil and ST.SplitStr(nil, ",") == nil)
assert(ST.GetAllMatchs(nil, "a") == nil and ST.GetAllMatchsStruct("", "a") == nil)
assert(ST.GetLegitimateIP(nil) == false and ST.Replace(nil, "a", "b") == nil and ST.RemoveReturn(nil) == nil)
assert(ST.GetExName(nil) == nil and ST.RemoveExName(nil) == nil)
assert(ST.FormatTable("{0}/{1}", {"a", "b"}) == "a/b" and ST.FormatTable("{0}/{1}", {"a"}) == "a/")
local parts = ST.SplitStr("a,,b", ",")
assert(#parts == 3 and parts[2] == "" and parts[3] == "b")
assert(#ST.Split2("a1b", "[0-9]") == 2)
local m = ST.GetFirstMatchStruct("xab12", "([a-z])([0-9]+)")
assert(m.Value == "b12" and m.Index == 2 and m.Length == 3 and m.Groups[2].Value == "12", m.Value)
local all = ST.GetAllMatchsStruct("a1b2", "[0-9]")
assert(#all == 2 and all[2].Value == "2" and all[2].Index == 3)
assert(#ST.GetAllMatchs2("a1b2", "[0-9]") == 2)
local codes = ST.String2Unicodes("A\u{20AC}\u{1F600}")
assert(#codes == 4 and codes[1] == 65 and codes[2] == 0x20AC and codes[3] == 0xD83D)
assert(ST.Instance ~= nil and ST.Instance == ST.Instance)
assert(not pcall(ST.SplitStr, "a,b", ",;"))

local SU = StringUtils
local c = SU.ColorFromStr("ff8000")
assert(c.r == 1 and math.abs(c.g - 0.50196) < 1e-4 and c.b == 0 and c.a == 1)
c = SU.ColorFromStr("fff")
assert(c.r == 1 and c.g == 1 and c.b == 1 and c.a == 1)
assert(SU.subString("a[b]c[d]", "[", "]") == "b" and SU.lastsubString("a[b]c[d]", "[", "]") == "d")
assert(SU.subString("abc", "b", nil) == "c" and SU.subString("abc", "x", nil) == nil)
assert(SU.textColor[0] == "[ffffff]" and SU.textColor[16] == "[005eff]")
assert(SU.drawTextColor("t", 13) == SU.textColor[13] .. "t[-]")

local CU = CommonUtil
local t = {hp = 5, name = "x", run = function() end}
assert(CU.getObjectValue("hp", t) == 5 and CU.getObjectValue("missing", t) == nil)
assert(CU.getObjectValue("hp", nil) == nil and CU.getObjectValue("run", t) == nil)
CU.setObjectValue("hp", t, "7")
assert(t.hp == 7)
assert(not pcall(CU.setObjectValue, "hp", t, "seven"))
assert(not pcall(CU.setObjectValue, "missing", t, 1))
assert(CU.countArray({1, 2, 3}) == 3 and CU.countArray({}) == 0)
assert(CU.GetObjSize({}) == -1)

local wf = WordFilter.Instance
wf:LoadDict({"ab", "abc", "bc"})
wf.readComplete = true
assert(wf:Replace("xabcd") == "x***d", wf:Replace("xabcd"))
local dict = wf.cfg
assert(dict ~= nil)
WordFilter.Dispose()
local fresh = WordFilter.Instance
assert(fresh:contain("ab") == false)
fresh:loadCfg(dict)
assert(fresh.readComplete == true and fresh:contain("ab") == true and fresh:Replace("abab") == "****")
fresh:LoadData(ZlibUtil.Decompress(ZlibUtil.Compress(string.rep("\0", 8))))
assert(fresh.loadComplete == true)
WordFilter.Dispose()

local FM, FP = FileManager, FilePathHelper
FM.SaveFileByCode("enc/u.txt", "hi", "UTF8BOM")
assert(FM.ReadFileBytes("enc/u.txt") == "\239\187\191hi")
assert(FM.ReadFileTextByEncode("enc/u.txt", "UTF8") == "hi")
assert(not pcall(FM.SaveFileByCode, "enc/v.txt", "hi", "Latin9"))
FM.SaveFile("tree/a.txt", "a", true)
FM.SaveFile("tree/d/e.TXT", "e", true)
FM.SaveFile("tree/d/f.png", "f", true)
assert(#FM.GetAllFiles("tree", "txt") == 2 and #FM.GetAllFiles("tree", "") == 3)
assert(#FM.GetAllFilesExcept("tree", "png") == 2 and FM.GetAllFiles("nowhere", "") == nil)
local filter = {"PNG"}
assert(#FM.GetAllFilesIncludeList("tree", filter) == 1 and filter[1] == "png")
assert(#FM.GetAllFilesExceptList("tree", {"png"}) == 2)
assert(#FM.GetSubFilesExcept("tree/d", "png") == 1 and #FM.GetSubFilesIncude("tree/d", {"png"}) == 1)
FM.CopyFolderByExName("tree", "onlytxt", "txt")
assert(FM.IsFileExists("onlytxt/d/e.TXT") and not FM.IsFileExists("onlytxt/d/f.png"))
FM.CopyFolderByExceptExName("tree", "nopng", "png")
assert(FM.IsFileExists("nopng/a.txt") and not FM.IsFileExists("nopng/d/f.png"))
assert(FP.RemoveExName("a.b.txt") == "a" and FP.RemoveExName("name") == "name" and FP.RemoveExName(nil) == nil)
assert(FP.GetFileName(nil) == nil and FP.GetExName(nil) == nil and FP.GetPackName(nil) == nil)
assert(FP.GetFileName("C:\\x\\y.txt") == "y.txt" and FP.GetExName("/data/a.b.txt") == "txt")
assert(FP.GetToolConfigPath() == FP.GetProjectPath() .. "/DORX4/")

foundation_surface_ok = true
