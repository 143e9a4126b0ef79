-- A battle review that plays one action once and records the callback.
SheetScreen = {}

function SheetScreen.PlayOnce(ctrl, img, tex)
    ctrl.img = img
    ctrl.texs = { tex, tex }
    ctrl.tileX = { 4, 5 }
    ctrl.tileY = { 2, 1 }
    ctrl.speed = { 10, 10 }
    ctrl.maxFrames = { 8, 5 }
    assert(#ctrl.tileX == 2 and ctrl.maxFrames[2] == 5)
    ctrl:PlayLoop(0)
    ctrl:PlayLoop(3)
    assert(not ctrl.isPlaying, "ids outside the table are refused")
    ctrl:PlayOnce(2, function(id) SheetScreen.ended = id end)
    assert(ctrl.isPlaying)
end
