-- Called once the asset layer's Lua road is installed: the module is a scrambled file of the package
-- found through the version database.
function road_check()
    local m = require("zt.secret")
    assert(m.answer == 42, "unexpected module contents")
    return true
end
