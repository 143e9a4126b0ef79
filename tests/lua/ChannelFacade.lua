-- The channel facade driven from Lua through the fake Android host. The test program runs one phase per
-- frame (host replies arrive between phases) and gives the script `FakeHost`: calls() lists the host
-- calls since the last clear() as {method, args...}, reply(method, text) sends a host reply to
-- "BaseSDKRoot" before the next phase, meta(key, value) sets a manifest value, pref(key) reads a
-- preference as stored.
ChannelFacade = {}
local cjson = require("cjson")
local seen = {}
local listeners = {}

local function listen(name)
    listeners[#listeners + 1] = { name, CSEventTool.Add(name, function(...)
        seen[#seen + 1] = { name = name, n = select("#", ...), ... }
    end) }
end

local function take(name)
    local out = {}
    for _, e in ipairs(seen) do
        if e.name == name then out[#out + 1] = e end
    end
    return out
end

local function calls(method)
    local out = {}
    for _, c in ipairs(FakeHost.calls()) do
        if c[1] == method then out[#out + 1] = c end
    end
    return out
end

local function reset()
    seen = {}
    FakeHost.clear()
end

local function loginReply(code, channel, channelUid)
    return cjson.encode({ resultCode = code, data = { nickName = "nick", uid = "u1", accessToken = "tok",
        channel = channel, productId = "p1", channelUid = channelUid, extendInfo = { vip = 1 } } })
end

-- Phases for one "sdk_platform" value; `kind` is "", "tavok" or "qz".
function ChannelFacade.Phases(kind)
    local P = {}
    P[#P + 1] = function()
        for _, name in ipairs({ "SDK_INIT_COMPLETE", "SEND_LOGIN_INFO", "RETURN_TO_LOGIN", "EXTMOTHED_CALLBACK" }) do
            listen(name)
        end
        FakeHost.meta("sdk_platform", kind)
        FakeHost.meta("game_php_channel_id", "235")
        assert(HomeMgr.Instance:GetPermission("android.permission.CAMERA", ""), "no controller grants")
        assert(#calls("GetPermission") == 0, "no host asked before Init")
        HomeMgr.Instance:Init()
        HomeMgr.Instance:Init()
        assert(LocalConfig.sdkPlatform == kind)
        local init = calls("doInit")
        if kind == "" then
            assert(#init == 0, "the plain controller calls nothing")
            CSEventTool.Send("LOGIN_SDK", "x")
            return
        end
        assert(#init == 2 and init[2][2] == "BaseSDKRoot" and init[2][3] == "InitCallBack"
            and init[2][4] == "LoginCallBack" and init[2][5] == "ZFCallBack" and init[2][6] == "" and init[2][7] == "")
        FakeHost.reply("InitCallBack", cjson.encode({ resultCode = 2, data = cjson.encode({ channel = "QQ", biChannel = "b" }) }))
    end
    if kind == "" then
        P[#P + 1] = function()
            assert(#seen == 0, "LOGIN_SDK without a channel raises nothing")
            assert(#calls("doLogin") == 0)
        end
        return P
    end
    P[#P + 1] = function()
        local done = take("SDK_INIT_COMPLETE")
        assert(#done == 1 and done[1][1] == true)
        assert(LocalConfig.SDKInit and LocalConfig.channelName == "QQ" and LocalConfig.channelId == "235")
        if kind == "qz" then assert(LocalConfig.gameId == "G7" and LocalConfig.subGameId == "S8") end
        reset()
        -- Init twice left one listener per event: one host call per event.
        CSEventTool.Send("LOGIN_SDK", "params")
        assert(#calls("doLogin") == 1 and calls("doLogin")[1][2] == "params")
        FakeHost.reply("LoginCallBack", cjson.encode({ resultCode = 3, data = { detail = "d", customParams = "c" } }))
    end
    P[#P + 1] = function()
        assert(#seen == 0 and not HomeMgr.Instance.isLogin, "code 3 changes nothing")
        -- A reply missing a field keeps the gate shut and raises nothing.
        local broken = cjson.decode(loginReply(4, "QQ", "123"))
        broken.data.accessToken = nil
        FakeHost.reply("LoginCallBack", cjson.encode(broken))
    end
    P[#P + 1] = function()
        assert(#seen == 0 and not HomeMgr.Instance.isLogin and not LocalConfig.isSDKLoginSuccess)
        assert(FakeHost.pref("phpuid") == "")
        FakeHost.reply("LoginCallBack", loginReply(4, "QQ", "123"))
    end
    P[#P + 1] = function()
        local info = take("SEND_LOGIN_INFO")
        assert(#info == 1 and info[1].n == 11)
        local a = info[1]
        assert(a[1] == kind and a[2] == "QQ" and a[3] == "235" and a[4] == "123" and a[5] == "u1"
            and a[6] == "qq-123" and a[7] == "tok" and a[8] == "p1" and a[11] == "nick")
        if kind == "qz" then assert(a[9] == "G7" and a[10] == "S8") else assert(a[9] == "" and a[10] == "") end
        assert(HomeMgr.Instance.isLogin and LocalConfig.isSDKLoginSuccess)
        assert(FakeHost.pref("phpuid") == "qq-123" and FakeHost.pref("uid") == "123")
        reset()
        FakeHost.reply("LoginCallBack", cjson.encode({ resultCode = 5 }))
    end
    P[#P + 1] = function()
        assert(#take("RETURN_TO_LOGIN") == 1 and not HomeMgr.Instance.isLogin)
        reset()
        CSEventTool.Send("PAY_SDK", 12.9, "a", "b", "c", "d")
        CSEventTool.Send("PAY_SDK", 0 / 0, "a", "b", "c", "d")
        CSEventTool.Send("PAY_SDK", 3e10, "a", "b", "c", "d")
        CSEventTool.Send("PAY_SDK", 5, "a")
        local pays = calls("doPay")
        assert(#pays == 1 and pays[1][2] == 12 and pays[1][3] == "a" and pays[1][6] == "d")
        -- Tracking records as the host receives them.
        local cases = {
            { { "login" }, '{"ACTION":"login"}' },
            { { "join", "PARTY_NAME", "nil" }, '{"ACTION":"join","PARTY_NAME":"无帮派"}' },
            { { "lv", "level", "nil", "x", 3 }, '{"ACTION":"lv","level":"","x":"3"}' },
            { { "dup", "a", "1", "a", "2" }, nil },
            { { "odd", "a" }, nil },
        }
        for _, c in ipairs(cases) do
            FakeHost.clear()
            CSEventTool.Send("EXTDATA_TV", unpack(c[1]))
            local sent = kind == "tavok" and calls("setExtData") or calls("setBIData")
            if c[2] then
                assert(#sent == 1, c[1][1])
                local json = kind == "tavok" and sent[1][2] or sent[1][3]
                assert(json == c[2], json)
                if kind == "qz" then assert(sent[1][2] == c[1][1]) end
            else
                assert(#sent == 0, c[1][1] .. " must not reach the host")
            end
        end
        FakeHost.clear()
        if kind == "tavok" then
            CSEventTool.Send("SEND_BI", "ev", "a", "1", nil, "b", "2", "a", "3")
            local bi = calls("doSendBIData")
            assert(#bi == 1 and bi[1][2] == "BaseSDKRoot" and bi[1][3] == "SendBIDataCallback" and bi[1][4] == "ev")
            assert(bi[1][5] == '{"a":"3","b":"2"}', bi[1][5])
        else
            CSEventTool.Send("EXTDATA_QZ", "m", "k", "nil")
            local qz = calls("setQZExtData")
            assert(#qz == 1 and qz[1][2] == '{"metric":"m","k":"","gameVersion":"9.9.9"}', qz[1][2])
            CSEventTool.Send("CALL_EXTMOTHED", "share", 2, true)
            assert(calls("CallExtMethodQZ")[1][2] == '["share",2,true]')
            FakeHost.reply("OnCallExtMethodResult", "ext-done")
        end
    end
    P[#P + 1] = function()
        if kind == "qz" then
            local ext = take("EXTMOTHED_CALLBACK")
            assert(#ext == 1 and ext[1][1] == "ext-done")
        end
        reset()
        CSEventTool.Send("EXIT_GAME_SDK")
        local exits = calls("doExit")
        if kind == "qz" then
            assert(#exits == 1 and #exits[1] == 2 and exits[1][2] == "ExitCallBack")
        else
            assert(#exits == 1 and exits[1][2] == "BaseSDKRoot" and exits[1][3] == "ExitCallBack")
        end
        FakeHost.reply("ExitCallBack", cjson.encode({ resultCode = 9 }))
    end
    P[#P + 1] = function()
        if kind == "qz" then
            assert(#calls("ExitGame") == 1 and #calls("ShowExit") == 0, "the publisher quits on any code")
        else
            assert(#calls("ShowExit") == 1 and #calls("ExitGame") == 0, "code 9 shows the game's dialog")
        end
        FakeHost.clear()
        FakeHost.reply("ExitCallBack", cjson.encode({ resultCode = 8 }))
    end
    P[#P + 1] = function()
        local c = FakeHost.calls()
        if kind == "qz" then
            assert(#calls("ExitGame") == 1 and #calls("releaseResource") == 0)
        else
            assert(#c == 2 and c[1][1] == "releaseResource" and c[2][1] == "ExitGame", "release before quitting")
        end
        for _, l in ipairs(listeners) do CSEventTool.Remove(l[1], l[2]) end
        listeners = {}
    end
    return P
end

return ChannelFacade
