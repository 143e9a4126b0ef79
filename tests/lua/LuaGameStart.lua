-- Start script of the host tests: listens on the bus, answers pings, runs a countdown and stores a
-- preference, the way the game's own start script wires itself up.
LuaGameStart = {}

function LuaGameStart.InitLua()
    LuaGameStart.pings = {}
    LuaGameStart.pingId = CSEventTool.Add("TEST_PING", function(value)
        LuaGameStart.pings[#LuaGameStart.pings + 1] = value
        CSEventTool.Send("TEST_PONG", value * 2, "pong")
    end)
    LuaGameStart.badId = CSEventTool.Add("TEST_BAD", function()
        error("listener exploded")
    end)
    LuaGameStart.ticks = 0
    LuaGameStart.done = false
    local clock = TimeCtrl.Instance
    LuaGameStart.countId = clock:SetCountDown(2, function(id)
        LuaGameStart.done = true
        LuaGameStart.doneId = id
    end, function(id, left)
        LuaGameStart.ticks = LuaGameStart.ticks + 1
    end)
    LuaGameStart.failId = clock:SetCountDown(1, function(id)
        error("timer exploded")
    end)
    LuaUtil.SetInt("sound", 1)
end

function LuaGameStart.DisposeLua()
    CSEventTool.Remove("TEST_PING", LuaGameStart.pingId)
    LuaGameStart.disposed = true
end

return LuaGameStart
