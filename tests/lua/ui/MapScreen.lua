-- The world map wires its compositing effect when the map scene opens.
MapScreen = {}

function MapScreen.Wire(effect, maskCam, land, composite)
    assert(effect.maskCam == nil and effect.maxWidth == 1920 and effect.mat ~= nil)
    effect.maskCam = maskCam
    assert(effect.maskCam ~= nil)
    assert(effect.neutralMaskCam ~= nil and effect.landChannelCam ~= nil and effect.waterMaskCam ~= nil)
    effect.waterCam = nil
    assert(effect.waterCam == nil)
    effect.maxWidth = 1200
    effect.mat = composite
    effect:SetLandMat(land)
    local ok = pcall(function() effect.maskCam = land end)
    assert(not ok, "a material is not a camera")
end
