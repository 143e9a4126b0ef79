-- Checks that a bound class offers each member in the shape its owner documents, through the binder's
-- own tables: statics live in the class table, static properties in its metatable's __sget/__sset, and
-- instance members in the class metatable's __methods/__get/__set (walking __base).
local M = {}

local function lookup(dotted)
    local t = _G
    for part in string.gmatch(dotted, "[^.]+") do
        if type(t) ~= "table" then return nil end
        t = t[part]
    end
    return t
end

local function inChain(mt, sub, name)
    while type(mt) == "table" do
        local t = rawget(mt, sub)
        if t and rawget(t, name) ~= nil then return true end
        mt = rawget(mt, "__base")
    end
    return false
end

-- kind -> test(class table, class metatable of instances, static metatable, name)
local kinds = {
    call = function(c, _, _, n) return type(rawget(c, n)) == "function" end,
    const = function(c, _, _, n) local v = rawget(c, n) return v ~= nil and type(v) ~= "function" end,
    prop = function(_, _, s, n) return s ~= nil and rawget(s.__sget, n) ~= nil end,
    rwprop = function(_, _, s, n) return s ~= nil and rawget(s.__sget, n) ~= nil and rawget(s.__sset, n) ~= nil end,
    method = function(_, m, _, n) return inChain(m, "__methods", n) end,
    field = function(_, m, _, n) return inChain(m, "__get", n) end,
    rwfield = function(_, m, _, n) return inChain(m, "__get", n) and inChain(m, "__set", n) end,
}

-- members: { [kind] = {names...}, ... }; returns the list of problems (empty when all is well).
function M.Check(className, members, problems)
    problems = problems or {}
    local c = lookup(className)
    if type(c) ~= "table" then
        problems[#problems + 1] = className .. ": no class table"
        return problems
    end
    local instanceMt = debug.getregistry()["zentho.mt." .. className]
    local staticMt = getmetatable(c)
    for kind, names in pairs(members) do
        local test = assert(kinds[kind], "unknown kind " .. kind)
        for _, n in ipairs(names) do
            if not test(c, instanceMt, staticMt, n) then
                problems[#problems + 1] = className .. "." .. n .. " is not a " .. kind
            end
        end
    end
    return problems
end

-- Checks a whole table of classes and raises one error listing every problem.
function M.CheckAll(classes)
    local problems = {}
    for _, entry in ipairs(classes) do M.Check(entry[1], entry[2], problems) end
    assert(#problems == 0, table.concat(problems, "\n"))
end

return M
