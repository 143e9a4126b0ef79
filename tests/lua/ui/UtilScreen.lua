-- A screen that uses the UI utilities' bound statics and components.
UtilScreen = {}

function UtilScreen.Check(obj, parent)
    local U = Zentho.util.UGUICSUtil
    assert(U.isPlayingOrWillChangePlaymode == true)
    U.isPlayingOrWillChangePlaymode = false
    assert(U.isPlayingOrWillChangePlaymode == false)
    assert(U.GetByte("a□") == 4)
    assert(Zentho.util.ChatEvtClickConstants.PET == "pets" and Zentho.util.ChatEvtClickConstants.HUNYU == "hunyu")
    assert(U.GetRoot().name == "UIRoot")
    local scaler = U.GetCanvasScaler()
    assert(scaler.referenceResolution.x == 1920)
    U.SetCanvasWidthHeightMatch()
    assert(scaler.matchWidthOrHeight == 1)
    assert(U.GetTerrainHeight(0, 0) == 12 and U.GetTerrainHeight(5000, 0) == 0)
    local p = U.WorldPossToUguiPos({ x = 0, y = 0, z = 0 }, scaler)
    -- The screen centre at match 1 (scale 1080 / 1080).
    assert(math.abs(p.x - 1200) < 0.01 and math.abs(p.y - 540) < 0.01, p.x)
    local sort = U.AddComponent("UISortOrderCtrl", obj)
    assert(U.AddComponent("UISortOrderCtrl", obj) == sort, "get before add")
    assert(U.AddComponentByCustom("NoSuchType", obj) == nil)
    assert(U.GetComponent(obj, "UISortOrderCtrl") == sort)
    sort.addOrder = 4
    assert(sort.addOrder == 4)
    local depth = U.AddComponentByType(obj, "UIEffectDepthCtrl")
    depth:RefreshDepth(3)
    assert(U.GetComponentInChildren(parent, "UIEffectDepthCtrl", true) == depth)
    local f = U.GetFingerPos(7)
    assert(f.x == 0 and f.y == 0)
    assert(U.CheckHasAnimatorState(nil, "Idle") == false)
    local ch = U.GetCharactersEle(nil, 0)
    assert(ch.x == 0 and ch.charWidth == 0)
    U.SetParentTranform(parent, obj)
    U.appendAbConent("x")
    U.ClearCommonRoot()
end
