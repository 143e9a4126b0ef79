-- Mesh controls and integer points from a script.
MeshScreen = {}

function MeshScreen.Clip(ctrl)
    ctrl.len = 0.25          -- stored only
    assert(ctrl.len == 0.25)
    ctrl:SetLength(0.5)
end

function MeshScreen.Sliced(ctrl, len, high)
    ctrl:SetLength(len)
    ctrl:SetHigh(high)
    assert(ctrl.len == len and ctrl.high == high)
end

function MeshScreen.Paint(ctrl)
    assert(ctrl.meshFilter ~= nil)
    ctrl.color = { r = 1, g = 0, b = 0, a = 1 }
end

function MeshScreen.Points()
    local P = Zentho.game.model.IntPoint
    local v = P.FromVector({ x = -1.7, y = 2.9 })
    assert(v.x == -1 and v.y == 2, tostring(v))
    local l = P.Lerp(P.New(0, 0), P.New(10, 10), 0.25)
    assert(l == P.New(2, 2), tostring(l))
    assert(P.New(1, 1):skillDistance(P.New(4, -1)) == 3)
    assert(P.New(0, 0):distance(P.New(3, 4)) == 5)
    assert(P.New(0, 0):distance2(P.New(3, 4)) == 25)
    assert((P.New(3, 4) * 1.5) == P.New(4, 6))
    assert(P.New(3, 4):ToString() == "3,4" and tostring(P.New(-3, 4)) == "-3,4")
    local c = l:clone()
    c.x = 7
    assert(l.x == 2 and c ~= l)
    assert(P.zero == P.New(0, 0) and P.New() == P.zero)
    -- Far corners: the sums do not wrap.
    local far = P.New(-2147483648, -2147483648):distance(P.New(2147483647, 2147483647))
    assert(math.abs(far - 6074000999.95) < 1e3, tostring(far))
    assert(math.abs(P.New(-2147483648, 0):skillDistance(P.New(2147483647, 0)) - 4294967295) < 1e3)
    assert(not pcall(P.New, 2147483648, 0), "out of range is refused")
    return true
end
