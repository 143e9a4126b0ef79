-- The sweep's Lua side: one case of one registered member. The C++ test (tests/app/LuaSweepTest.cpp) walks
-- the binder's registry, hands each class's members here (LuaSweep.classes), runs the frames between cases
-- and checks the host; here a case picks its arguments (or its callback) from the seed and calls the member
-- the way a script does. An error the member raises is an answer, not a fault; the C++ side judges.
LuaSweep = {}
local S = LuaSweep

-- name -> { instances, base, methods = {names}, props = {name -> {get, set}}, delegates = {names},
--           statics = {names}, sprops = {name -> {get, set}} }, filled by the C++ side.
S.classes = {}
S.pool = {}  -- class name -> a live instance met so far
S.disposed = {}  -- class name -> an instance one of its members disposed
S.calls = 0  -- callback invocations, for the coverage line
S.depth = 0

local MB = string.rep("x", 1024 * 1024)
-- Rich-text and emoji mark-up as chat lines carry it.
local MARKUP = "<size=1>□7</size> a <size=2>□12</size><color=#ff0000>b</color><link=\"x\">c</link>"
local classof = SweepClassOf
local member = SweepMember

-- Park-Miller: exact in doubles, the same sequence on every machine.
local function Rng(seed)
    local s = seed % 2147483647
    if s <= 0 then s = s + 2147483646 end
    return function(n)
        s = (s * 16807) % 2147483647
        return (s % n) + 1
    end
end

local function Hash(text)
    local h = 5381
    for i = 1, #text do h = (h * 33 + text:byte(i)) % 2147483647 end
    return h
end

local behaviours = {
    "re-enters the member", "destroys its object", "destroys its parent", "raises", "collects garbage",
    "replaces itself", "changes the data under walk", "returns edge numbers",
}
S.behaviours = behaviours

local returns = { 0 / 0, 1 / 0, -1 / 0, 1e300, -1e300, -1, 0, 2147483647, "x", true }

local function Destroy(o)
    if o == nil then return end
    local ok, go = pcall(function() return o.gameObject end)
    if ok and go then
        Engine.Object.Destroy(go)
        return
    end
    local disp = pcall(function() return o.Dispose end) and o.Dispose
    if type(disp) == "function" then pcall(disp, o) else pcall(Engine.Object.Destroy, o) end
end

-- Everything that ends o or its manager: its Dispose/Close members, its class's Dispose statics, and its object.
local function End(ctx)
    local c = S.classes[ctx.cname]
    local o = ctx.self
    if c then
        for _, m in ipairs(c.methods) do
            if o and (m:match("^Dispose") or m:match("^Close")) then pcall(member(c.name, "method", m), o) end
        end
        for _, m in ipairs(c.statics) do
            if m:match("^Dispose") or m:match("^Close") then pcall(member(c.name, "static", m)) end
        end
    end
    Destroy(o)
end

local function DestroyParent(o)
    local ok, parent = pcall(function() return o.transform.parent end)
    if ok and parent then Engine.Object.Destroy(parent.gameObject) else Destroy(o) end
end

-- Every method of the class and its bases.
local function MethodsOf(cname)
    local out = {}
    local c = S.classes[cname]
    while c do
        for _, m in ipairs(c.methods) do out[#out + 1] = { c.name, m } end
        c = S.classes[c.base]
    end
    return out
end

local edges  -- built below
local Trigger  -- defined below
S.owner = setmetatable({}, { __mode = "k" })  -- instance -> the object whose property handed it out: { name, function(ctx) -> value }

local function Edge(ctx, i) return edges[i][2](ctx) end

-- A member of self's class chain called with up to two plain edge arguments.
local function RandomCall(ctx)
    local ms = ctx.methods
    if not ctx.self or #ms == 0 then return end
    local m = ms[ctx.r(#ms)]
    local fn = member(m[1], "method", m[2])
    local a, b = Edge(ctx, ctx.r(ctx.plain)), Edge(ctx, ctx.r(ctx.plain))
    pcall(fn, ctx.self, a, b)
end

-- A callback doing behaviour b when C++ calls it.
function S.Callback(ctx, b)
    local ret = returns[ctx.r(#returns)]
    local cb
    cb = function(...)
        S.calls = S.calls + 1
        if b == 1 then
            -- What fired the callback, again: the member call or the trigger under way.
            local again = S.firing or ctx.again
            if again then again() end
        elseif b == 2 then
            End(ctx)
        elseif b == 3 then
            DestroyParent(ctx.self)
        elseif b == 4 then
            error("sweep: raised by a callback")
        elseif b == 5 then
            collectgarbage("collect")
        elseif b == 6 then
            if ctx.replace then ctx.replace(S.Callback(ctx, ctx.r(#behaviours))) end
        elseif b == 7 then
            -- Other members of the same object, a few levels deep at most: each call may fire callbacks.
            if S.depth < 1 then
                S.depth = S.depth + 1
                pcall(function()
                    -- Each member of the object with mark-up (a new text for a walk over the old one's
                    -- parts), then a few with plain edge values.
                    if ctx.self then
                        for _, m in ipairs(ctx.cls.methods) do pcall(member(ctx.cname, "method", m), ctx.self, MARKUP) end
                    end
                    for _ = 1, 3 do RandomCall(ctx) end
                    if ctx.owner then Trigger(ctx, ctx.owner) end
                end)
                S.depth = S.depth - 1
            end
        end
        return ret, ret
    end
    return cb
end

local function NewProxyDisposing(ctx)
    -- A finaliser that ends the member's object while a later call may still be converting arguments.
    local p = newproxy(true)
    local self = ctx.self
    getmetatable(p).__gc = function() End(ctx) end
    return p
end

edges = {
    { "nil", function() return nil end },
    { "false", function() return false end },
    { "true", function() return true end },
    { "empty string", function() return "" end },
    { "1 MB string", function() return MB end },
    { "invalid UTF-8", function() return "\255\254\192\128\237\160\128" end },
    { "short string", function() return "a" end },
    { "mark-up", function() return MARKUP end },
    { "NaN", function() return 0 / 0 end },
    { "+inf", function() return 1 / 0 end },
    { "-inf", function() return -1 / 0 end },
    { "1e300", function() return 1e300 end },
    { "-1e300", function() return -1e300 end },
    { "0", function() return 0 end },
    { "-1", function() return -1 end },
    { "INT_MAX", function() return 2147483647 end },
    { "INT_MIN", function() return -2147483648 end },
    { "0.5", function() return 0.5 end },
    { "2^53", function() return 2 ^ 53 end },
    { "empty table", function() return {} end },
    { "array", function() return { 1, 2, 3 } end },
    { "destroyed object", function(ctx) return ctx.destroyed end },
    { "other object", function(ctx) return SweepOther end },
    { "self", function(ctx) return ctx.self end },
    { "disposed object", function(ctx) return S.disposed[ctx.cname] or ctx.destroyed end },
    -- Callbacks last: RandomCall uses only the plain values above.
    { "callback", function(ctx) return S.Callback(ctx, ctx.r(#behaviours)) end },
    { "re-entering callback", function(ctx) return S.Callback(ctx, 1) end },
}
local nPlain = #edges - 2
S.edgeCount = #edges

function S.EdgeName(i) return edges[i] and edges[i][1] or "?" end

-- Keeps what a call returned that is a bound object, so later members have instances to work on.
local function Keep(...)
    for i = 1, select("#", ...) do
        local v = select(i, ...)
        local c = classof(v)
        if c and not S.pool[c] then S.pool[c] = v end
    end
end

local function Live(v) return v ~= nil and SweepAlive(v) end

local function Instance(cname)
    local v = S.pool[cname]
    if Live(v) then return v end
    S.pool[cname] = nil
    return nil
end
S.Instance = Instance

-- Statics that hand out instances, and the readable properties of what they give: run before a shard so
-- that classes without a factory of their own still get an instance.
local function Harvest(cname)
    local c = S.classes[cname]
    for _, s in ipairs(c.statics) do
        if s:match("^Get") or s:match("^New") or s:match("^Create") or s:match("Instance") or s:match("^Find") then
            Keep(pcall(member(cname, "static", s)))
        end
    end
    for s in pairs(c.sprops) do
        if c.sprops[s].get then Keep(pcall(member(cname, "sget", s))) end
    end
end

function S.Harvest()
    for _ = 1, 2 do
        for cname in pairs(S.classes) do Harvest(cname) end
        for cname, v in pairs(S.pool) do
            local c = S.classes[cname]
            while c and Live(v) do
                for _, p in ipairs(c.propOrder) do
                    if c.props[p].get then
                        local function Own(ok, w, ...)
                            if ok and type(w) == "userdata" and S.owner[w] == nil then S.owner[w] = v end
                            return ok, w, ...
                        end
                        Keep(Own(pcall(member(c.name, "get", p), v)))
                    end
                end
                c = S.classes[c.base]
            end
        end
    end
end

function S.Refresh(cname)
    if not Instance(cname) then Harvest(cname) end
end

local function Call(ctx, fn, ...)
    local n = select("#", ...)
    local args = { ... }
    ctx.again = function() return fn(unpack(args, 1, n)) end
    local function After(ok, ...)
        S.firing = nil
        if ok then Keep(...) end
        return ok
    end
    S.firing = ctx.again
    return After(pcall(fn, ...))
end

local function Args(ctx, count, first)
    local a = {}
    for i = 1, count do a[i] = Edge(ctx, ctx.r(#edges)) end
    if first then a[1] = first end
    return a
end

-- Calls of the object's own members that may fire its callbacks: each method without arguments, and each
-- writable property set to a value other than the one it holds.
Trigger = function(ctx, self)
    self = self or ctx.self
    if not Live(self) then return end
    local c = S.classes[classof(self)] or ctx.cls
    local function Fire(fn, ...)
        local n, args = select("#", ...), { ... }
        S.firing = function() return fn(unpack(args, 1, n)) end
        pcall(fn, ...)
        S.firing = nil
    end
    for _, m in ipairs(c.methods) do
        Fire(member(c.name, "method", m), self)
        Fire(member(c.name, "method", m), self, MARKUP)
    end
    for _, p in ipairs(c.propOrder) do
        local pr = c.props[p]
        if pr.get and pr.set and not c.isDelegate[p] then
            local ok, v = pcall(member(c.name, "get", p), self)
            if ok then
                local t = type(v)
                local w = v
                if t == "boolean" then
                    w = not v
                elseif t == "number" then
                    w = v + 1
                elseif t == "string" then
                    w = v == MARKUP and "plain" or MARKUP
                elseif v == nil then
                    -- An unset object field gets an instance of the class it names (font, material...).
                    local want = p:lower()
                    for cname, inst in pairs(S.pool) do
                        local short = cname:match("([^.]+)$"):lower()
                        if short == want and Live(inst) then w = inst end
                    end
                end
                if w ~= v then Fire(member(c.name, "set", p), self, w) end
            end
        end
    end
end

-- Runs case k of member mname (kind as the registry lists it). Returns a short description of the case.
function S.Case(cname, mname, kind, k, seed)
    local c = S.classes[cname]
    local self = Instance(cname)
    local r = Rng(seed * 7919 + Hash(cname .. "." .. mname) + k * 104729)
    local ctx = {
        cls = c, cname = cname, self = self, r = r, plain = nPlain,
        destroyed = SweepDestroyed[cname] or SweepDestroyed["Engine.SceneObject"],
        methods = MethodsOf(cname),
    }
    ctx.owner = self and S.owner[self]
    local nE = #edges
    local function Named(i) return edges[i][1] end
    if kind == "method" or kind == "static" then
        local fn = member(cname, kind, mname)
        local pre = kind == "method" and { self } or {}
        local function Go(selfv, ...)
            if kind == "method" then return Call(ctx, fn, selfv, ...) end
            return Call(ctx, fn, ...)
        end
        local what
        if k == 0 then
            what = "no arguments"
            Go(self)
        elseif k <= nE then
            what = "argument " .. Named(k)
            Go(self, Edge(ctx, k))
        elseif kind == "method" and k == nE + 1 then
            what = "self nil"
            Go(nil)
        elseif kind == "method" and k == nE + 2 then
            what = "self destroyed"
            Go(ctx.destroyed, 1, "a")
        elseif kind == "method" and k == nE + 3 then
            what = "self another class"
            Go(SweepOther, 1, "a")
        elseif k == nE + 4 then
            what = "finaliser ending self during the call"
            local a = Args(ctx, 3)
            for _ = 1, 8 do NewProxyDisposing(ctx) end
            collectgarbage("setpause", 1)
            Go(self, 12345, 67890, unpack(a, 1, 3))
            collectgarbage("setpause", 200)
        else
            local n = r(4)
            local a = Args(ctx, n)
            local names = {}
            for i = 1, n do names[i] = classof(a[i]) or type(a[i]) end
            what = "random " .. table.concat(names, ",")
            Go(self, unpack(a, 1, n))
            -- A callback handed over is fired by what the object (or the one that handed it out) does.
            for i = 1, n do
                if type(a[i]) == "function" then
                    Trigger(ctx, ctx.owner or self)
                    break
                end
            end
        end
        if k == nE - 1 or k == nE then Trigger(ctx, ctx.owner or self) end
        if mname:match("Dispose") or mname:match("Close") then
            if self and kind == "method" then S.disposed[cname] = self end
        end
        return what
    elseif kind == "property" or kind == "delegate" then
        local pr = c.props[mname]
        local get = pr.get and member(cname, "get", mname)
        local set = pr.set and member(cname, "set", mname)
        ctx.replace = set and function(f) pcall(set, self, f) end
        if kind == "delegate" and k >= 1 and k <= 2 * #behaviours then
            local b = (k - 1) % #behaviours + 1
            local cb = S.Callback(ctx, b)
            pcall(set, self, cb)
            Trigger(ctx)
            return "callback that " .. behaviours[b]
        end
        if k == 0 then
            if get then Call(ctx, get, self) end
            return "read"
        elseif k <= nE then
            if set then Call(ctx, set, self, Edge(ctx, k)) end
            if get then Call(ctx, get, self) end
            if kind == "delegate" then Trigger(ctx) end
            return "set to " .. Named(k)
        elseif k == nE + 1 then
            if get then Call(ctx, get, nil) end
            if set then Call(ctx, set, nil, 1) end
            return "self nil"
        elseif k == nE + 2 then
            if get then Call(ctx, get, ctx.destroyed) end
            if set then Call(ctx, set, ctx.destroyed, 1) end
            return "self destroyed"
        else
            local v = Edge(ctx, r(nE))
            if set then Call(ctx, set, self, v) end
            if get then Call(ctx, get, self) end
            if kind == "delegate" then Trigger(ctx) end
            return "random " .. (classof(v) or type(v))
        end
    elseif kind == "static property" then
        local pr = c.sprops[mname]
        local v = Edge(ctx, k % nE + 1)
        if pr.get then Call(ctx, member(cname, "sget", mname)) end
        if pr.set and k > 0 then Call(ctx, member(cname, "sset", mname), v) end
        return k == 0 and "read" or ("set to " .. Named(k % nE + 1))
    end
    return "nothing to call"
end

-- The number of cases that cover every fixed argument of a member once.
function S.FixedCases(kind)
    if kind == "delegate" then return math.max(2 * #behaviours, #edges + 2) + 1 end
    if kind == "method" or kind == "static" then return #edges + 5 end
    if kind == "property" then return #edges + 3 end
    return #edges + 1
end

-- The probes after a member: a timer next frame, through the scripts' own road.
function S.ArmTimer()
    SweepTimerFired = false
    Zentho.util.TimerManager2.CallNextFrame(function() SweepTimerFired = true end)
end

return S
