-- A text whose string and quads a Lua table rewrites.
HookedText = { cleared = 0 }

function HookedText.New(doubled)
    local t = { seen = {} }
    function t.HandleString(self, raw)
        assert(self == t)
        if doubled then return raw .. raw end
        return raw
    end
    function t.CustomDraw(self, vh)
        self.verts = vh.currentVertCount
        local list = HookedText.owner:NewUIVertexList()
        assert(list.Count == 0)
        vh:GetUIVertexStream(list)
        self.stream = list.Count
        local p = list:GetPosition(0)
        self.firstX = p.x
    end
    function t.Clear(self) HookedText.cleared = HookedText.cleared + 1 end
    return t
end

function HookedText.Attach(ct, doubled)
    HookedText.owner = ct
    HookedText.table = HookedText.New(doubled)
    ct:SetLuaGenerationTable(HookedText.table)
    ct.onClick = function(e) HookedText.clicked = true end
    ct:OnPointerClick(Engine.PointerEventData.New())
    assert(HookedText.clicked)
    return ct.preferredWidth
end

function HookedText.Wrap(w)
    assert(w.Non_breaking_space == "\194\160" and TextSymbolWrap.Non_breaking_space == "\194\160")
    TextSymbolWrap.strPunctuation = "[，。]"
    assert(w.strPunctuation == "[，。]")
    assert(w.textCom ~= nil)
end
