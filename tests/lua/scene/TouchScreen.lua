-- A screen that listens to every touch event of the bridge and writes down what it hears.
TouchScreen = { heard = {} }

local names = {"TOUCH_DOWM", "CLICK_UGUI_CHECK", "CLICK_ON_UI", "CLICK_UGUI_JUST", "CLICK_SCREEN",
    "ON_SWIPE_START", "ON_UI_SWIPE_START", "ON_SWIPE", "ON_UI_SWIPE", "ON_SWIPE_END", "ON_UI_SWIPE_END",
    "ON_PINCH_IN", "ON_UI_PINCH_IN", "ON_PINCH_OUT", "ON_UI_PINCH_OUT", "SHOW_UI"}

local function show(v)
    if type(v) == "number" then return string.format("%.2f", v) end
    if type(v) == "userdata" and v.name ~= nil then return v.name end
    if type(v) == "userdata" and v.touchCount ~= nil then
        TouchScreen.lastGesture = { touchCount = v.touchCount, swipe = v.swipe, deltaPinch = v.deltaPinch,
            x = v.position.x, startX = v.startPosition.x, angle = v:GetSwipeOrDragAngle(),
            picked = v.pickedObject and v.pickedObject.name, camera = v.pickedCamera and v.pickedCamera.name,
            gui = v.isGuiCamera, selection = v.selection and v.selection.name, world = v:GetTouchToWorldPoint(10) }
        return "G"
    end
    return tostring(v)
end

function TouchScreen.Listen()
    for _, n in ipairs(names) do
        CSEventTool.Add(n, function(...)
            local parts = { n }
            for i = 1, select("#", ...) do parts[#parts + 1] = show((select(i, ...))) end
            TouchScreen.heard[#TouchScreen.heard + 1] = table.concat(parts, " ")
        end)
    end
end

function TouchScreen.Take()
    local t = table.concat(TouchScreen.heard, ";")
    TouchScreen.heard = {}
    return t
end

-- What a UI widget's click relay raises: the memory without an object.
function TouchScreen.WidgetClick()
    CSEventTool.Send("CLICK_UGUI_CHECK")
end
