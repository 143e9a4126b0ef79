-- A screen that fills the list widgets through their bound members; each step records what it saw.
ListScreen = { filled = {}, clicks = {}, completed = 0 }

function ListScreen.FillLoop(list)
    local s = ListScreen
    s.filler = function(obj, index, real) s.filled[#s.filled + 1] = real end
    list.onInitializeItem = s.filler
    assert(list.onInitializeItem == s.filler, "a callback field gives back its function")
    list.OnRendererClick = function(obj, index, real) s.clicks[#s.clicks + 1] = real end
    list.OnWillSelectItem = function(real) return real ~= 7 end
    list.OnListDrawCompleted:AddListener(function() s.completed = s.completed + 1 end)
    assert(list.loop.ConstraintCount == 3 and list.loop.cell_y == 100)
    assert(list.scroll ~= nil and list.rendererObject.name == "Renderer")
    list:DrawListAndSelect(40, 4)
end

function ListScreen.CheckLoop(list)
    local s = ListScreen
    assert(s.completed == 1, "completed " .. s.completed)
    assert(#s.filled == 18, "filled " .. #s.filled)
    assert(list.selectedIndex == 4 and list.preSelectedIndex == -1)
    assert(list:GetRenderer(0) ~= nil and list:GetRenderer(18) == nil)
    assert(list:GetRendererLua(0) == nil)  -- items without a LuaBehaviour have no table
    local p = list:GetRendererPositionSameRoot(0)
    assert(type(p.x) == "number")
    list:Select(7)  -- vetoed
    assert(list.selectedIndex == 4)
    list.count = 30
    assert(list.loop.dataNum == 30)
    local grid = list.loop
    grid.EasyAnimation = false
    grid:SetScrollRectPos(1)
    assert(grid:Index2RealIndex(0) >= 0)
    assert(grid.CurrentScrollRect ~= nil and grid.CurrentRTrans ~= nil)
    list.OnWillSelectItem = nil
    assert(list.OnWillSelectItem == nil)
    list:Redraw()
end

function ListScreen.Widgets(cube, drop, toggle, switch)
    local s = ListScreen
    cube:DrawList()
    assert(cube.item_ == "")
    s.toggled = {}
    toggle.onValueChanged:AddListener(function(on) s.toggled[#s.toggled + 1] = on end)
    toggle.isOn = true
    assert(toggle.isOn and s.toggled[1] == true)
    toggle:OnPointerClick()
    assert(not toggle.isOn and s.toggled[2] == false)
    drop.count = 3
    drop:Select(1)
    assert(drop.selectedIndex == -1)
    local opened = 0
    drop.OnListWillOpen = function() opened = opened + 1 end
    drop:OnPointerClick()
    assert(opened == 1 and drop.selectedIndex == 1 and drop.list ~= nil and drop.mode ~= nil)
    local sprites = switch.sprites
    assert(#sprites == 1)
    switch.sprites = { sprites[1], sprites[1] }
    assert(#switch.sprites == 2)
    switch:Select(2)
    local ok = pcall(function() switch.sprites = { 1 } end)
    assert(not ok, "a non-sprite is refused")
end

-- The members the other steps leave out: table-form callbacks, item factory and disposer, the grid's
-- own operations and the drop-down's and toggle's remaining fields.
function ListScreen.More(loop, gridList, cube, drop, toggle, on, off)
    local s = ListScreen
    s.lua = {}
    cube.OnLuaInitializeItem = function(tbl, i, real) s.lua[#s.lua + 1] = "init" .. i .. tostring(tbl) end
    cube.OnLuaRendererSelect = function(tbl, i, real, sel) if sel then s.lua[#s.lua + 1] = "sel" .. real end end
    cube.OnRendererSelect = function(obj, i, real, sel) end
    cube.OnLuaRendererClick = function(tbl, i, real) s.lua[#s.lua + 1] = "click" .. i end
    cube.DontDestroyItem = true
    assert(cube.DontDestroyItem and cube.listContainer ~= nil)
    cube:DrawListDelay(3, 0)
    gridList.OnWillCreateItem = function(container, index)
        local go = Zentho.util.GameObjectUtil.Instantiate(gridList.rendererObject, container, false)
        go.name = "made" .. index
        return go
    end
    gridList.OnWillDestroyItem = function(obj, i, real)
        s.destroyed = (s.destroyed or 0) + 1
        Engine.Object.Destroy(obj)
    end
    assert(gridList.grid ~= nil and gridList.scroll ~= nil and gridList.rendererObject ~= nil)
    gridList:DrawList(4)
    drop:DrawList(2)
    drop.onInitializeItem = function(obj, i, real) s.dropFilled = (s.dropFilled or 0) + 1 end
    drop.OnRendererSelect = function(obj, i, real, sel) end
    drop.OnRendererClick = function(obj, i, real) end
    drop.OnListWillClose = function() end
    assert(drop.OnRendererClick ~= nil and drop.OnListWillClose ~= nil)
    toggle.active = on
    toggle.deactive = off
    assert(toggle.active == on and toggle.deactive == off)
    toggle.isOn = true
    assert(on.gameObject.activeSelf and not off.gameObject.activeSelf)
    local g = loop.loop
    g:SetArrangeType(false)
    assert(g.arrangeType == 0)
    assert(not pcall(function() g.arrangeType = 5 end), "an unknown arrangement is refused")
    g.onWrapList = function() s.wrapped = (s.wrapped or 0) + 1 end
    g:RePosition()
    g:RePosition(false)
    g:SetSelectIndex(5)
    g:SetSelectIndex(6, true, true)
    g:ResetPosition()
    loop:ResetPosition()
    loop:DrawListDelay(40, 0.5)
    g:AddItem(loop:GetRenderer(0).transform, 1)  -- the pool already holds more: nothing changes
    local e = Engine.PointerEventData.New()
    e.position = { x = 1, y = 2 }
    g:OnBeginDrag(e)
    g:OnDrag(e)
    g:OnEndDrag(e)
end

function ListScreen.CheckMore(gridList, drop)
    local s = ListScreen
    assert(s.lua[1] == "init0nil" and s.lua[3] == "init2nil", tostring(s.lua[1]))
    assert(gridList:GetRenderer(0).name == "made0")
    gridList:DrawList(2)
    assert(s.destroyed == 4, tostring(s.destroyed))
    drop:Open()
end

return ListScreen
