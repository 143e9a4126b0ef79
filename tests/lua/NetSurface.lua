-- The server-connection classes as game scripts see them: the command every script builds and reads.
local S = require("SurfaceCheck")

S.CheckAll({
    {"Cmd.ByteCmd", {
        call = {"New"},
        rwprop = {"ByteCmdTimestamp"},
        rwfield = {"cmdVal", "paramVal", "timestampVal", "data"},
        method = {"ReadBuffer", "WriteBuffer"},
    }},
})

local cmd = ByteCmd.New()
cmd.cmdVal, cmd.paramVal = 14, 3
cmd:WriteBuffer("abc")
assert(cmd:ReadBuffer() == "abc" and cmd.data == "abc")
assert(not pcall(function() ByteCmd.New():ReadBuffer() end), "a command without payload")
local saved = ByteCmd.ByteCmdTimestamp
ByteCmd.ByteCmdTimestamp = 7
assert(ByteCmd.New().timestampVal == 7)
ByteCmd.ByteCmdTimestamp = saved

net_surface_ok = true
