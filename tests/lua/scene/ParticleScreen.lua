-- An effect's sorting order from a script.
ParticleScreen = {}

function ParticleScreen.Depth(depth)
    assert(depth.order == 100, tostring(depth.order))
    depth:SetOrder(200, false)
    assert(depth.order == 200)
    depth.order = 300 -- stored only; applied at the next SetOrder or enable
    assert(depth.order == 300)
    assert(not pcall(function() depth.order = 2 ^ 40 end))
    assert(not pcall(function() depth:SetOrder(1.5e10, true) end))
end
