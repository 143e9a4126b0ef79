-- Sample game start for the headless client: opens the login connection to the configured zone, sends
-- the version check and a login request built with pb, and logs every reply that reaches
-- CmdHandler.OnRecvCmd. `make run` points the zone at the loopback devserver (ZENTHO_DEV_ZONE). Once logged
-- in it asks the background downloader for the shop screen's bundle, which `make run` leaves on the CDN,
-- and loads a text from it when "DOWNLOAD_COMPLETE" answers.
--
-- A restart (the clean-up after a hot update) runs this file again before it calls DisposeLua: by then
-- every file-local variable and every table this file assigns at its top is a fresh one, so DisposeLua
-- cannot reach an old screen or listener kept there. Keep what DisposeLua must undo in a global that a
-- second run keeps (`GameState = GameState or {}`), as `started` below.

LuaGameStart = {}
CmdHandler = {}
-- Survives the second run of this file at a restart (see above).
GameState = GameState or {}

local shopBundle = "prefab/down/shopui.vexa3d"

local function onDownloadComplete(name, ok, reason)
    if ok == false then
        LoggerHelper.Info("DOWNLOAD_COMPLETE " .. tostring(name) .. " failed: " .. tostring(reason))
        return
    end
    LoggerHelper.Info("DOWNLOAD_COMPLETE " .. tostring(name))
    if name ~= shopBundle then return end
    local text = Zentho.Sys.AssetLoader2.Instance:LuaLoadText(shopBundle, "greeting")
    LoggerHelper.Info("loaded " .. shopBundle .. ": " .. tostring(text))
end

local function send(name, fields)
    local body, err = pb.encode(name, fields)
    if not body then
        LoggerHelper.Error("cannot encode " .. name .. ": " .. tostring(err))
        return
    end
    local cmd = ByteCmd.New()
    cmd.cmdVal, cmd.paramVal = pb.key(name)
    cmd:WriteBuffer(body)
    LuaUtil.SendCmd(cmd)
end

function CmdHandler.OnRecvCmd(cmd)
    local name = pb.name(cmd.cmdVal, cmd.paramVal) or "unknown"
    local msg = pb.decode(cmd.cmdVal, cmd.paramVal, cmd:ReadBuffer())
    local text = name .. " (" .. cmd.cmdVal .. "," .. cmd.paramVal .. ")"
    if name == "stServerReturnLoginSuccessCmd" and msg then
        text = text .. " nickName=" .. msg.nickName .. " gateway=" .. msg.pstrIP .. ":" .. msg.wdPort
    end
    LoggerHelper.Info("received " .. text)
    if name == "stServerReturnLoginSuccessCmd" then
        LoggerHelper.Info("ADD_TO_SILENTDOWNLOAD " .. shopBundle)
        CSEventTool.Send("ADD_TO_SILENTDOWNLOAD", shopBundle)
    end
end

local function onConnected()
    LoggerHelper.Info("login connection open")
    send("stUserVerifyVerCmd", { version = 1 })
    send("stUserRequestLoginCmd", { zoneName = "dev", pstrName = "player1", channelId = 0 })
end

function LuaGameStart.InitLua()
    local zone = os.getenv("ZENTHO_DEV_ZONE")
    if zone then
        local ip, port = zone:match("^(.+):(%d+)$")
        LocalConfig.zoneIp, LocalConfig.zonePort = ip, port
    end
    if not LocalConfig.zoneIp or LocalConfig.zoneIp == "" then
        LoggerHelper.Info("no zone configured; nothing to connect to")
        return
    end
    CSEventTool.Add("DOWNLOAD_COMPLETE", onDownloadComplete)
    CSEventTool.Add("ON_LOGIN_SOCKET_CONNECT", onConnected)
    CSEventTool.Add("ON_LOGIN_SOCKET_CLOSE", function() LoggerHelper.Info("login connection closed") end)
    Zentho.net.ServerHandler.Instance:start()
    GameState.started = true
end

function LuaGameStart.DisposeLua()
    if GameState.started then CSEventTool.Send("CLOSE_ALL_SOCKET") end
    GameState.started = nil
end
