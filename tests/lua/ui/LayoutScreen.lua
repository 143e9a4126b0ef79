-- A screen that sizes rows from texts and listens for link clicks.
LayoutScreen = {}

function LayoutScreen.Check(tle, ref, a, b, sel, fw)
    assert(tle.autoAlignment == true and tle.preferredWidth == 350)
    tle.autoAlignment = false
    tle:UpdateAlignment()
    assert(tle.flexibleWidth == -1 and tle.minHeight == 0)

    local ea = RefLayoutElement.LayoutObject.New()
    ea.layoutType = 2
    ea.text = a
    local eb = RefLayoutElement.LayoutObject.New()
    eb.layoutType = 2
    eb.text = b
    ref.elements = { ea, eb }
    ref.space = 10
    assert(#ref.elements == 2 and ref.elements[2].text == b)
    assert(ref.preferredWidth == 160, ref.preferredWidth)
    ref.preferredWidth = 999 -- ignored: the computed width becomes the base setting
    ref.calculatePreferWidth = function(axis) return 42 end
    assert(ref.preferredWidth == 42)
    ref.calculatePreferWidth = nil

    LayoutScreen.picked = {}
    assert(sel.hasLink == false)
    sel.hasLink = true
    sel.selectEvent:AddListener(function(i) LayoutScreen.picked[#LayoutScreen.picked + 1] = i end)
    local fresh = User.CharSelector.SelectEvent.New()
    sel.selectEvent = fresh
    fresh:AddListener(function(i) LayoutScreen.picked[#LayoutScreen.picked + 1] = i end)
    sel:OnPointerClick(Engine.PointerEventData.New())

    fw.font = Engine.Font.New()
    assert(fw:GetFontPreferredSize("") == 0)
    assert(fw:GetFontPreferredSizeBySize("ab", 20) == 20)
end
