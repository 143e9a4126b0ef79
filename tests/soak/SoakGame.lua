-- The soak's game script, run by zentho-client as "LuaGameStart": every frame it does what game screens
-- do, all at once, and writes what it finds into the day log as "SOAK ..." lines (soak_test.sh reads them):
-- "SOAK FAIL <what broke>" for each fault, "SOAK level ..." for threads, descriptors and memory,
-- "SOAK restarted N" after each hot-update restart, "SOAK done" at the last frame. Each screen is a table
-- with Open, Frame and Close; a subsystem that gains a screen adds one to `screens`.

-- The host runs this file again before it calls DisposeLua: the first run's state stays.
if LuaGameStart and LuaGameStart.soak then return end
LuaGameStart = { soak = true }
CmdHandler = {}

local TOTAL = tonumber(os.getenv("ZENTHO_SOAK_FRAMES")) or 3000
local RESTARTS = 3
local ART = "prefab/soak/art.vexa3d"
local PANEL = "prefab/soak/panel.vexa3d"
local DOWNLOADS = { "prefab/down/soak_a.vexa3d", "prefab/down/soak_b.vexa3d" }
local T2 = Zentho.util.TimerManager2

local session = (LuaUtil.GetInt("soak.session") or 0) + 1
local frame = 0 -- frames of this session
local fails = {}

local function fail(what)
    if fails[what] then return end -- one line per kind and session
    fails[what] = true
    LoggerHelper.Info("SOAK FAIL " .. what)
end

local function check(ok, what)
    if not ok then fail(what) end
    return ok
end

-- A step that raises is a fault too: the message names the screen.
local function guarded(name, fn, ...)
    local ok, err = pcall(fn, ...)
    if not ok then fail(name .. ": " .. tostring(err)) end
end

local function readStatus(key)
    local f = io.open("/proc/self/status", "r")
    if not f then return -1 end
    local text = f:read("*a")
    f:close()
    return tonumber(text:match(key .. ":%s*(%d+)")) or -1
end

local function fdCount()
    local n = 0
    for i = 0, 4095 do
        local f = io.open("/proc/self/fdinfo/" .. i, "r")
        if f then
            n = n + 1
            f:close()
        end
    end
    return n - 1 -- the one open while counting
end

local function level(label)
    collectgarbage("collect")
    LoggerHelper.Info(string.format("SOAK level %s: threads %d fds %d rss_kb %d", label, readStatus("Threads"),
        fdCount(), readStatus("VmRSS")))
end

local function loader() return Zentho.Sys.AssetLoader2.Instance end

-- ---- screens ----------------------------------------------------------------------------------------

-- Loads sprites, textures and a UI panel, keeps them for later frames, reads them back, then drops them.
local Art = { held = {} }
function Art.Open() Art.held, Art.async, Art.cancelled = {}, {}, {} end
function Art.Frame()
    local f = loader()
    -- An asynchronous load every other frame; every third one still in flight is taken back.
    if frame % 2 == 0 then
        local id
        id = f:LoadUISpriteAsync(ART, "icon", function(asset, args)
            local key = args[1]
            Art.async[key] = Art.async[key] + 1
            check(Art.async[key] == 1, "an asynchronous load was answered twice")
            check(not Art.cancelled[key], "a taken-back asynchronous load was answered")
            check(asset ~= nil and asset.name == "icon", "an asynchronous sprite load came back empty")
        end, { frame })
        Art.async[frame] = 0
        -- Id 0: answered from the cache next frame, nothing to take back.
        if frame % 6 == 0 and id > 0 then
            f:RemoveUICallBack(ART, id)
            Art.cancelled[frame] = true
        end
    end
    local entry = {
        frame = frame,
        icon = f:LoadUISprite(ART, "icon"),
        banner = f:LoadUISprite(ART, "banner"),
        texture = f:LoadUIRawTexture(ART),
        note = f:LuaLoadText(ART, "note"),
    }
    if frame % 10 == 0 then
        local parent = Engine.SceneObject.Find("ZenthoClient")
        entry.panel = f:LoadUI(PANEL, "Panel", "GameObject", parent and parent.transform)
    end
    check(entry.icon ~= nil, "the art bundle's sprite did not load")
    check(entry.texture ~= nil, "the art bundle's texture did not load")
    Art.held[#Art.held + 1] = entry
    -- What was loaded 30 frames ago is still what it was.
    for _, e in ipairs(Art.held) do
        if frame - e.frame == 30 then
            local ok, err = pcall(function()
                assert(e.icon.name == "icon", "a held sprite's name is " .. tostring(e.icon.name))
                assert(e.icon.rect.width == 32 and e.icon.rect.height == 32, "a held sprite's rect changed")
                assert(e.banner.texture ~= nil and e.banner.texture.width == 64, "a held sprite has no texture")
                assert(e.texture.width == 64 and e.texture.height == 32, "a held texture's size changed")
                assert(e.note == "the soak's art bundle", "a loaded text changed")
                if e.panel then
                    assert(e.panel.name == "Panel(Clone)" and e.panel.transform.childCount == 2,
                        "a held UI panel is not whole")
                end
            end)
            check(ok, "an asset Lua holds is unusable 30 frames after its load: " .. tostring(err))
        end
    end
    -- Drop what is older than 40 frames, and let the cache free what nobody holds.
    while #Art.held > 0 and frame - Art.held[1].frame > 40 do
        local e = table.remove(Art.held, 1)
        if e.panel then Engine.Object.Destroy(e.panel) end
    end
    if frame % 50 == 0 then
        collectgarbage("collect")
        f:UnloadUnusedAssets()
    end
end
function Art.Close()
    for key, n in pairs(Art.async) do
        check(n == 1 or Art.cancelled[key] or frame - key < 30, "an asynchronous load was never answered")
    end
    Art.held = {}
end

-- Every list type over thousands of rows, scrolled a step each frame; each fill names a row in range.
local Lists = {}
local function uiObject(name, parent, w, h)
    local go = Engine.SceneObject.New(name)
    if parent then go.transform:SetParent(parent.transform, false) end
    local rt = go:AddComponent("Engine.RectTransform")
    rt.sizeDelta = { x = w, y = h }
    return go, rt
end
local function loopList(canvas, name, lineCount, rows)
    local go, rt = uiObject(name, canvas, 300, 450)
    local scroll = go:AddComponent("Engine.ScrollRect")
    uiObject("Renderer", go, 100, 100)
    local grid, grt = uiObject("Grid", go, 300, 1000)
    grt.anchorMin = { x = 0, y = 1 }
    grt.anchorMax = { x = 0, y = 1 }
    grt.pivot = { x = 0, y = 1 }
    scroll.content = grt
    grid:AddComponent("GridAndLoop").ConstraintCount = lineCount
    local list = go:AddComponent("User.UILoop")
    local s = { list = list, scroll = scroll, rows = rows, fills = 0, bad = 0 }
    list.onInitializeItem = function(obj, index, real)
        s.fills = s.fills + 1
        if real < 0 or real >= s.rows then s.bad = s.bad + 1 end
        obj.name = "row" .. real
    end
    list:DrawListAndSelect(rows, 0)
    return s
end
local function chatList(canvas, rows)
    local go = uiObject("Chat", canvas, 400, 600)
    local scroll = go:AddComponent("Engine.ScrollRect")
    local content, crt = uiObject("Content", go, 400, 600)
    scroll.content = crt
    local template = uiObject("Line", nil, 400, 40)
    template:AddComponent("Engine.Text")
    template:AddComponent("EmojiField")
    template:AddComponent("ZenthoBind.LuaBehaviour").luaFile = "SoakChatItem.lua"
    template:SetActive(false)
    local layout = go:AddComponent("User.UserLoopLayout")
    local s = { layout = layout, template = template, rows = rows, made = 0, dropped = 0, shown = 0 }
    layout.onWillCreateItem = function(trans, index)
        s.made = s.made + 1
        local line = Zentho.util.GameObjectUtil.Instantiate(template, trans, false)
        line:SetActive(true)
        return line:GetComponent("ZenthoBind.LuaBehaviour")
    end
    layout.onInitializeItem = function(item, index)
        item.index = index
        local field = item.gameObject:GetComponent("EmojiField")
        local text = Lists.Hostile(index)
        field.textComponent.text = field:TransformText(text)
        s.shown = s.shown + 1
    end
    layout.onWillDestroyItem = function(item, index)
        s.dropped = s.dropped + 1
        Engine.Object.Destroy(item.gameObject)
    end
    layout:DrawList(rows, 20, 0)
    return s
end
-- Text from other players: bad UTF-8, control bytes, emoji mark-up good and bad, long punctuation runs.
local hostile = {
    "\255\254\253 broken", "\192\128 overlong", "\237\160\128 lone surrogate", "cut at the end \226\130",
    "tab\tnew\nline\rreturn\0nul\27[31mescape", "<size=1>□7</size>", "<size=1.2.3>□5</size>",
    "<size=99999999999>□5</size>", "<size=1>□1234567890123456789012345678901234567890</size>",
    "<color=#00000000><size=20>一</size></color>", string.rep("!", 5000), string.rep("<size=1>□1</size>", 200),
    string.rep("？。", 2000), "😀👍🏽👨‍👩‍👧‍👦", string.rep("\226\128\174", 300) .. "rtl",
}
function Lists.Hostile(i) return hostile[i % #hostile + 1] .. " #" .. i end
function Lists.Open()
    local canvas = Engine.SceneObject.New("SoakCanvas")
    canvas:AddComponent("Engine.RectTransform")
    canvas:AddComponent("Engine.Canvas")
    Lists.canvas = canvas
    Lists.loops = { loopList(canvas, "Loop3", 3, 5000), loopList(canvas, "Loop1", 1, 3000) }
    Lists.chat = chatList(canvas, 2000)
end
function Lists.Frame()
    for _, s in ipairs(Lists.loops) do
        local pos = (frame % 200) / 200
        s.scroll.verticalNormalizedPosition = 1 - pos
        if frame % 97 == 0 then
            s.rows = s.rows + 500
            s.list.count = s.rows
        end
        check(s.bad == 0, "a list filled a row outside its count")
    end
    local c = Lists.chat
    if frame % 5 == 0 then
        c.rows = c.rows + 1
        c.layout:AddItem(c.rows, 20, 1)
    end
    if frame % 3 == 0 then c.layout:ScrollBottom() end
    if frame % 150 == 0 then c.layout:DrawListAndScrollToBegin(c.rows, 20, 0) end
end
function Lists.Close()
    local fills = 0
    for _, s in ipairs(Lists.loops) do fills = fills + s.fills end
    check(fills > 0, "no list row was ever filled")
    check(Lists.chat.shown > 0, "the chat list showed no line")
    Engine.Object.Destroy(Lists.chat.template)
    Engine.Object.Destroy(Lists.canvas)
end

-- Timers set each frame, half of them cancelled; each kept one fires once, no cancelled one fires.
local Timers = { fired = {}, pending = {}, cancelled = {} }
function Timers.Open() Timers.fired, Timers.pending, Timers.cancelled, Timers.next = {}, {}, {}, 0 end
function Timers.Frame()
    Timers.next = Timers.next + 1
    local id = Timers.next
    local fn = function()
        Timers.fired[id] = (Timers.fired[id] or 0) + 1
        Timers.pending[id] = nil
    end
    T2.AddTimer(5 + id % 40, 0, fn)
    if id % 2 == 0 then
        T2.DelTimer(fn)
        Timers.cancelled[id] = true
    else
        Timers.pending[id] = frame
    end
end
function Timers.Close()
    for id, n in pairs(Timers.fired) do
        check(n == 1, "a timer fired " .. n .. " times")
        check(not Timers.cancelled[id], "a cancelled timer fired")
    end
    for id, at in pairs(Timers.pending) do
        check(frame - at < 60, "a timer set 60 frames ago never fired")
    end
end

-- Commands: a version check every few frames, each answered once; the devserver's pushes keep arriving.
local Net = {}
function Net.Open()
    Net.sent, Net.answers, Net.pushes, Net.lastSerial, Net.open = {}, {}, 0, 0, false
    Net.downloads = {}
end
local function send(name, fields)
    local body = pb.encode(name, fields)
    if not body then return fail("cannot encode " .. name) end
    local cmd = ByteCmd.New()
    cmd.cmdVal, cmd.paramVal = pb.key(name)
    cmd:WriteBuffer(body)
    LuaUtil.SendCmd(cmd)
end
function Net.Frame()
    if Net.open and frame % 4 == 0 then
        local v = session * 100000 + frame
        Net.sent[v] = frame
        send("stUserVerifyVerCmd", { version = v })
    end
end
function Net.Recv(cmd)
    local name = pb.name(cmd.cmdVal, cmd.paramVal)
    local msg = pb.decode(cmd.cmdVal, cmd.paramVal, cmd:ReadBuffer())
    if name == "stUserVerifyVerCmd" and msg then
        local v = msg.version
        if Net.sent[v] then
            Net.answers[v] = (Net.answers[v] or 0) + 1
            check(Net.answers[v] == 1, "a command was answered twice")
        end
    elseif name == "stGameTimeTimerUserCmd" and msg then
        Net.pushes = Net.pushes + 1
        check(tonumber(msg.qwGameTime) and tonumber(msg.qwGameTime) > 0, "a push arrived without its serial")
    elseif name == "stServerReturnLoginSuccessCmd" then
        Net.loggedIn = true
        for _, b in ipairs(DOWNLOADS) do
            Net.downloads[b] = 0
            CSEventTool.Send("ADD_TO_SILENTDOWNLOAD", b)
        end
    end
end
function Net.Close()
    if session == 1 then return end -- the first session restarts from the login-time update check
    local answered, late = 0, 0
    for v, at in pairs(Net.sent) do
        if Net.answers[v] then answered = answered + 1 elseif frame - at > 60 then late = late + 1 end
    end
    check(answered > 0, "no command was answered")
    check(late == 0, late .. " commands were never answered")
    check(Net.pushes > 0, "no push from the server arrived")
    check(Net.loggedIn, "the login never succeeded")
    for b, n in pairs(Net.downloads) do
        check(n == 1, "a background download was answered " .. n .. " times: " .. b)
    end
end

local function onDownload(name, ok, reason)
    if Net.downloads[name] == nil then return end
    Net.downloads[name] = Net.downloads[name] + 1
    LoggerHelper.Info("SOAK downloaded " .. tostring(name) .. " " .. tostring(ok ~= false))
    check(Net.downloads[name] == 1, "a download was answered twice: " .. tostring(name))
    check(ok ~= false, "a background download failed: " .. tostring(name) .. " " .. tostring(reason))
    if ok ~= false then
        check(loader():LuaLoadText(name, "greeting") ~= nil, "a downloaded bundle cannot be read")
    end
end

local screens = { Art, Lists, Timers, Net }

-- ---- the game ---------------------------------------------------------------------------------------

local function restartDue()
    -- Sessions 2..RESTARTS+1 end at even shares of the run; the last one runs to the end.
    return session <= RESTARTS and frame >= math.floor(TOTAL / (RESTARTS + 2))
end

local stepping = false
local function step()
    frame = frame + 1
    for _, s in ipairs(screens) do guarded("a screen's frame", s.Frame) end
    if frame == 5 and session == 2 then level("after restart 1") end
    -- The last of these before the run ends is the end level (the process is still whole then).
    if session > 2 and frame % 100 == 0 then level("at end") end
    if restartDue() and not LuaGameStart.restarting then
        LuaGameStart.restarting = true
        LoggerHelper.Info("SOAK restart from session " .. session)
        CSEventTool.Send("CHECK_HOT_RESTART_GAME")
    end
end

function CmdHandler.OnRecvCmd(cmd) guarded("receiving a command", Net.Recv, cmd) end

function LuaGameStart.InitLua()
    LuaUtil.SetInt("soak.session", session)
    if session > 1 then LoggerHelper.Info("SOAK restarted " .. (session - 1)) end
    local zone = os.getenv("ZENTHO_DEV_ZONE")
    local ip, port = zone:match("^(.+):(%d+)$")
    LocalConfig.zoneIp, LocalConfig.zonePort = ip, port
    for _, s in ipairs(screens) do guarded("opening a screen", s.Open) end
    CSEventTool.Add("DOWNLOAD_COMPLETE", function(...) guarded("a download answer", onDownload, ...) end)
    CSEventTool.Add("ON_LOGIN_SOCKET_CONNECT", function()
        Net.open = true
        send("stUserVerifyVerCmd", { version = 1 })
        send("stUserRequestLoginCmd", { zoneName = "dev", pstrName = "soak", channelId = 0 })
    end)
    Zentho.net.ServerHandler.Instance:start()
    LuaGameStart.tick = function() guarded("the frame", step) end
    T2.AddTimer(0, 1, LuaGameStart.tick)
end

function LuaGameStart.DisposeLua()
    if LuaGameStart.tick then T2.DelTimer(LuaGameStart.tick) end
    for _, s in ipairs(screens) do guarded("closing a screen", s.Close) end
    CSEventTool.Send("CLOSE_ALL_SOCKET")
    if LocalConfig.gameLife == 6 then -- quitting, not restarting
        LoggerHelper.Info("SOAK done after " .. session .. " sessions")
    end
end
