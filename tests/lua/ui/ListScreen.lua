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

return ListScreen
