-- A UI class without New: the UI class manager makes its objects.
ManagedPanel = { made = 0 }
UIClassManager = UIClassManager or {}
function UIClassManager.GetClassObject(name)
    if name ~= "ManagedPanel" then return nil end
    ManagedPanel.made = ManagedPanel.made + 1
    local o = { byManager = true }
    ManagedPanel.last = o
    return o
end
return ManagedPanel
