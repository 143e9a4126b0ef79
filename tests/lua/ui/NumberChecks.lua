-- Numbers a screen script might hand the widgets by mistake: each float setter, the radar values and the
-- grid's cell sizes and counts.
NumberChecks = {}

local function On(kind)
    local go = Engine.SceneObject.New("Check" .. kind)
    return go:AddComponent(kind)
end

-- Every float the widgets take from Lua, as { name the error gives, setter }.
function NumberChecks.FloatSetters()
    local rt = On("Engine.RectTransform")
    local scroll = On("Engine.ScrollRect")
    local list = On("User.UIGrid")
    local grid = On("GridAndLoop")
    local relay = On("EventListener")
    local camera = On("Engine.Camera")
    local scaler = On("Engine.CanvasScaler")
    local snap = On("NewCenterOnChild")
    local centre = On("CenterOnChild")
    local ref = On("RefLayoutElement")
    local radar = On("TFTRadarChart")
    local U = Zentho.util.UGUICSUtil
    return {
        { "size", function(v) rt:SetSizeWithCurrentAnchors(0, v) end },
        { "horizontalNormalizedPosition", function(v) scroll.horizontalNormalizedPosition = v end },
        { "verticalNormalizedPosition", function(v) scroll.verticalNormalizedPosition = v end },
        { "delay", function(v) list:DrawListDelay(3, v) end },
        { "ease", function(v) grid:SetScrollRectPos(v) end },
        { "EasySpeed", function(v) grid.EasySpeed = v end },
        { "minimum", function(v) grid.minimum = v end },
        { "maximum", function(v) grid.maximum = v end },
        { "durationThreshold", function(v) relay.durationThreshold = v end },
        { "orthographicSize", function(v) camera.orthographicSize = v end },
        { "matchWidthOrHeight", function(v) scaler.matchWidthOrHeight = v end },
        { "'x'", function(v) U.GetTerrainHeight(v, 0) end },
        { "'z'", function(v) U.GetTerrainHeight(0, v) end },
        { "centerSpeed", function(v) snap.centerSpeed = v end },
        { "centerSpeed", function(v) centre.centerSpeed = v end },
        { "dragDistance", function(v) centre.dragDistance = v end },
        { "space", function(v) ref.space = v end },
        { "fillPercent", function(v) radar.fillPercent = v end },
        { "angleOffset", function(v) radar.angleOffset = v end },
        { "lineWidth", function(v) radar.lineWidth = v end },
        { "lineLength", function(v) radar.lineLength = v end },
    }
end

-- Calls fn(v) and answers the error text, or nil when it went through.
function NumberChecks.Error(fn, v)
    local ok, err = pcall(fn, v)
    if ok then return nil end
    return tostring(err)
end

function NumberChecks.Expect(fn, v, name)
    local err = NumberChecks.Error(fn, v)
    assert(err and err:find(name, 1, true), name .. " took " .. tostring(v) .. ": " .. tostring(err))
end

function NumberChecks.Accept(fn, v, name)
    local err = NumberChecks.Error(fn, v)
    assert(err == nil, name .. " refused " .. tostring(v) .. ": " .. tostring(err))
end

return NumberChecks
