-- The quaternion rules as the scripts see them: tables in, plain numbers out (one nil per out value).
local Q = Rewrite.Quaternion
local function near(a, b, eps) return math.abs(a - b) <= (eps or 1e-4) end

assert(Q.Angle(nil, {w = 1}) == 0)
assert(Q.Angle({x = 0, y = 0, z = 0, w = 1}, {x = 0, y = 0, z = 0, w = 1}) == 0)
assert(Q.Angle({x = 0, y = 0, z = 0, w = 1}, {}) == 0)
assert(Q.Dot({}, {}) == 1)

local x, y, z, w = Q.Normalize({x = 0, y = 0, z = 0, w = 0}, nil, nil, nil, nil)
assert(x == 0 and y == 0 and z == 0 and w == 1)
x, y, z, w = Q.Normalize({w = 2}, nil, nil, nil, nil)
assert(x == 0 and y == 0 and z == 0 and w == 1)

local ex, ey, ez, ew = Q.Euler(-30, 0, 0, nil, nil, nil, nil)
local rx, ry, rz = Q.ToEuler({x = ex, y = ey, z = ez, w = ew}, nil, nil, nil)
assert(near(rx, 330, 1e-3) and near(ry, 0, 1e-3) and near(rz, 0, 1e-3), rx)

local a = {x = ex, y = ey, z = ez, w = ew}
local tx, ty, tz, tw = Q.RotateTowards(a, a, 5, nil, nil, nil, nil)
assert(tx == a.x and ty == a.y and tz == a.z and tw == a.w)

local l1 = {Q.SetLookRotation({x = 1, y = 2, z = 3, w = 4}, {x = 1, y = 0, z = 0}, {x = 0, y = 1, z = 0}, nil, nil, nil, nil)}
local l2 = {Q.SetLookRotation(nil, {x = 1, y = 0, z = 0}, {x = 0, y = 1, z = 0}, nil, nil, nil, nil)}
for i = 1, 4 do assert(l1[i] == l2[i]) end

-- Ninety degrees about y, two ways.
local ax, ay, az, aw = Q.AngleAxis(90, {y = 1}, nil, nil, nil, nil)
local bx, by, bz, bw = Q.Euler(0, 90, 0, nil, nil, nil, nil)
assert(near(ax, bx) and near(ay, by) and near(az, bz) and near(aw, bw))
local angle, vx, vy, vz = Q.ToAngleAxis({x = ax, y = ay, z = az, w = aw}, 0, nil, nil, nil, nil, nil)
assert(near(angle, 90, 1e-3) and near(vy, 1))

assert(not pcall(Q.Dot, {}, {x = "a"}))
assert(not pcall(Q.Normalize, {}))
assert(not pcall(Q.Dot, 5, {}))
quaternion_ok = true
