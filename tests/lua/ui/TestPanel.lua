-- A UI class with New: the bound table records what the behaviour wrote and forwarded.
TestPanel = {}
TestPanel.__index = TestPanel

function TestPanel.New()
    local o = setmetatable({ calls = {} }, TestPanel)
    TestPanel.last = o
    return o
end

function TestPanel:Awake(lb)
    self.calls[#self.calls + 1] = "Awake"
    self.awakeArg = lb
    self.clicks = 0
    lb:AddClick(self.okBtn, function(obj)
        self.clicks = self.clicks + 1
        self.clickedObj = obj
    end)
    -- The second binding of the same object is ignored.
    lb:AddClick(self.okBtn, function() self.clicks = self.clicks + 100 end)
    lb:AddSelfClick(self.icon, function(tbl, obj)
        tbl.selfClicked = obj
    end, self)
    lb:AddSpecialDesc(self.icon, "icon-sound")
end

function TestPanel:Start()
    self.calls[#self.calls + 1] = "Start"
end

function TestPanel:OnClick(obj)
    self.calls[#self.calls + 1] = "OnClick"
end

function TestPanel:OnClose()
    self.calls[#self.calls + 1] = "OnClose"
    TestPanel.closed = (TestPanel.closed or 0) + 1
end

return TestPanel
