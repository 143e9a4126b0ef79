-- A screen that wires the pointer relays through their bound members; each step records what it saw.
PointerScreen = { log = {} }

local function note(text)
    local log = PointerScreen.log
    log[#log + 1] = text
end

function PointerScreen.Wire(pad, btn, cube, panel)
    local l = EventListener.Get(pad)
    assert(EventListener.Get(pad) == l, "Get finds the listener it added")
    assert(l.durationThreshold > 0.0499 and l.durationThreshold < 0.0501)
    l.durationThreshold = 0.5
    local repeatFn = function(down) note("repeat:" .. tostring(down)) end
    l.onRepeat = repeatFn
    assert(l.onRepeat == repeatFn, "a callback field gives back its function")
    l.onDown = function(e) note("down:" .. e.position.x) end
    l.onEnter = function(obj) note("enter:" .. obj.name) end
    for _, f in ipairs({ "onClick", "onExit", "onUp", "onDrag", "onBeginDrag", "onEndDrag", "onDrop",
                         "onScroll", "onSelect", "onDeselect" }) do
        assert(l[f] == nil, f)
        l[f] = function() end
        assert(type(l[f]) == "function", f)
        l[f] = nil
    end

    local c = btn:AddComponent("uiext.ClickListener")
    c.onClick = function(obj) note("click:" .. obj.name) end
    c.onPress = function(obj) note("press:" .. obj.name) end
    c.onClickEvent = function(e) note("clickEvent") end
    c.onDown = function(e) note("cdown") end
    c.onUp = function(e) note("cup") end
    c.onEnter = function(e) note("center") end
    c.onExit = function(e) note("cexit") end
    local e = Engine.PointerEventData.New()
    c:OnPointerEnter(e)
    c:OnPointerDown(e)
    c:OnPointerUp(e)
    c:OnPointerClick(e)
    c:OnPointerExit(e)

    local m = cube:AddComponent("MonoClickListener")
    m.onClick = function(obj) note("mono:" .. obj.name) end
    assert(m.onClick ~= nil)

    local close = panel:AddComponent("EmptyClickClose")
    assert(close.DisableOnClose == true and close.IsPointerDown == false)
    close:OnPointerDown(e)
    assert(close.IsPointerDown == true)
    close:OnPointerUp(e)
    assert(close.IsPointerDown == false)
    close:OnPointerDown(e)
    close:OnDrop(e)
    assert(close.IsPointerDown == false)
    close:OnPointerDown(e)
    close:OnPointerExit(e)
    assert(close.IsPointerDown == false)
    close.OnClose:AddListener(function() note("closed") end)
    close.OnClosePanel = function() note("closePanel") end
end
