-- A name label floating over a unit on the map.
WorldLabel = {}
labelBuilds = 0

function WorldLabel.Show(label, font)
    assert(label.text == "x" and label.fontSize == 16 and label.anchor == 3)
    assert(label.isBold == false and label.isForceUpdate == false and label.material ~= nil)
    assert(label.onUpdateBounds == nil)
    local f = function(b)
        labelBuilds = labelBuilds + 1
        labelWidth = b.size.x
    end
    label.onUpdateBounds = f
    assert(label.onUpdateBounds == f)
    label.anchor = 4
    label._text = "ab"
    assert(labelBuilds == 0 and label.text == "ab")
    label.font = font
    assert(label.font ~= nil)
    label:ForceRebuild()
    label.text = "ab"
    label.fontSize = 16
    assert(labelBuilds == 1)
end

function WorldLabel.Recolour(label, font)
    label.fontColor = { r = 1, g = 0, b = 0, a = 1 }
    label.fontColor = { r = 1, g = 0, b = 0, a = 1 }
    assert(labelBuilds == 2 and label._fontColor.g == 0)
    label:OnFontRebuild(nil)
    assert(labelBuilds == 2)
    label:OnFontRebuild(font)
    label._fontSize = 20
    label.isBold = true
    label.isForceUpdate = false
    label._fontColor = { r = 1, g = 0, b = 0, a = 1 }
    label.material = label.material
    assert(labelBuilds == 3 and label.fontSize == 20)
end
