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

-- Every Lua member of the view-field ring.
function SheetScreen.ViewField(anim, companion)
    anim.viewFieldGo = companion
    assert(anim.viewFieldGo == companion)
    anim.maxFrame = 4
    anim.anim1Start, anim.anim1End, anim.anim2Start, anim.anim2End = 1, 2, 3, 4
    anim.speed = 20
    assert(anim.maxFrame == 4 and anim.anim2End == 4 and anim.speed == 20)
    anim:PlayAnim2End()
    anim:PlayAnim1End()
    anim:Stop()
    anim:PlayAnim2()
    anim:PlayAnim1()
    return true
end
