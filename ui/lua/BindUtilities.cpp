// Lua bindings of the camera, canvas and animator types and the UI utilities (UGUICSUtil, sort orders, effect
// depth).

#include "ui/lua/UiBindingSupport.h"

#include "engine/core/ComponentRegistry.h"
#include "ui/UIUtilities.h"

namespace Zentho::ui {

using namespace bindings;

// Registers on L0 while the host sets up; the bodies inside ZFN run later and use L, the state of
// the call in progress. A body returns the number of results it pushed, so getters return 1 and
// setters 0. Instance members find the object at index 1 and the new value at index 2. Static
// functions and static property setters have no object, so their arguments start at index 1;
// mixing the two layouts reads the wrong argument.
void BindUtilities(lua_State* L0) {
    namespace d = ZenthoLua::detail;
    using Engine::Camera;
    using Engine::CanvasScaler;
    using Engine::SceneObject;
    // main is added with Static, so a script calls it as a function instead of reading it as a
    // field. orthographicSize takes its value from CheckFinite, which raises a Lua error before
    // the assignment happens, so a refused number leaves the camera's old size in place.
    BindClass<Camera, Engine::Component>(L0, "Engine.Camera")
        .Static("main", ZFN(PushObject(L, Camera::main()); return 1;))
        .Property("orthographic", ZFN(Push(L, Check<Camera>(L, 1)->orthographic); return 1;),
                  ZFN(Check<Camera>(L, 1)->orthographic = ToBool(L, 2); return 0;))
        .Property(
            "orthographicSize", ZFN(Push(L, Check<Camera>(L, 1)->orthographicSize); return 1;),
            ZFN(Check<Camera>(L, 1)->orthographicSize = CheckFinite(L, 2, "orthographicSize"); return 0;))
        .Method("WorldToScreenPoint",
                ZFN(d::PushVec3(L, Check<Camera>(L, 1)->WorldToScreenPoint(d::CheckVec3(L, 2))); return 1;));
    // Both setters go through the bounded checks of LuaNumbers.h, with the field name passed along
    // so that the error names it. The right side of an assignment runs first, so a bad value is
    // reported before the object at index 1 is looked at.
    BindClass<CanvasScaler, Engine::Component>(L0, "Engine.CanvasScaler")
        .Property(
            "referenceResolution",
            ZFN(d::PushVec2(L, Check<CanvasScaler>(L, 1)->referenceResolution); return 1;),
            ZFN(Check<CanvasScaler>(L, 1)->referenceResolution = CheckFiniteVec2(L, 2, "referenceResolution");
                return 0;))
        .Property("matchWidthOrHeight",
                  ZFN(Push(L, Check<CanvasScaler>(L, 1)->matchWidthOrHeight); return 1;),
                  ZFN(Check<CanvasScaler>(L, 1)->matchWidthOrHeight = CheckFinite(L, 2, "matchWidthOrHeight");
                      return 0;));
    // Bound without members of its own: a script can still hold an animator and hand it back,
    // which CheckHasAnimatorState below needs.
    BindClass<Engine::Animator, Engine::Component>(L0, "Engine.Animator");

    using U = util::UGUICSUtil;
    // AddComponent picks its overload by argument count. AddComponent("A", obj) has two arguments
    // and takes the one-string form; AddComponent("A", "B", nil) has three, since an explicit nil
    // counts, and takes the two-string form. Leaving out that last nil makes "B" be read as the
    // object. SetParentTranform tries its first argument as a scene object and, if it is not one,
    // reads it as a transform. GetLinesEle casts the start index to float beside the other fields,
    // which is exact up to 16777216.
    BindClass<U>(L0, "Zentho.util.UGUICSUtil")
        .StaticProperty("isPlayingOrWillChangePlaymode",
                        ZFN(Push(L, U::isPlayingOrWillChangePlaymode); return 1;),
                        ZFN(U::isPlayingOrWillChangePlaymode = ToBool(L, 1); return 0;))
        .Static("GetRoot", ZFN(PushObject(L, U::GetRoot()); return 1;))
        .Static("GetCanvasScaler", ZFN(PushObject(L, U::GetCanvasScaler()); return 1;))
        .Static("ClearCommonRoot", ZFN(U::ClearCommonRoot(); return 0;))
        .Static("SetCanvasWidthHeightMatch", ZFN(U::SetCanvasWidthHeightMatch(); return 0;))
        .Static("WorldPossToUguiPosByCam",
                ZFN(d::PushVec2(L, U::WorldPossToUguiPosByCam(CheckOpt<Camera>(L, 1), d::CheckVec3(L, 2),
                                                              CheckOpt<CanvasScaler>(L, 3)));
                    return 1;))
        .Static("WorldPossToUguiPos",
                ZFN(d::PushVec2(L, U::WorldPossToUguiPos(d::CheckVec3(L, 1), CheckOpt<CanvasScaler>(L, 2)));
                    return 1;))
        .Static("ScreenPointToLocalPoint",
                ZFN(d::PushVec2(L, U::ScreenPointToLocalPoint(CheckOpt<Engine::RectTransform>(L, 1),
                                                              d::CheckVec2(L, 2), CheckOpt<Camera>(L, 3)));
                    return 1;))
        .Static("GetFingerPos", ZFN(d::PushVec3(L, U::GetFingerPos(CheckNumber(L, 1))); return 1;))
        .Static("GetTerrainHeight",
                ZFN(Push(L, U::GetTerrainHeight(CheckFinite(L, 1, "x"), CheckFinite(L, 2, "z"))); return 1;))
        .Static("AddComponent",
                ZFN(Engine::Component* c =
                        lua_gettop(L) >= 3 ? U::AddComponent(CheckString(L, 1), CheckString(L, 2),
                                                             CheckOpt<SceneObject>(L, 3))
                                           : U::AddComponent(CheckString(L, 1), CheckOpt<SceneObject>(L, 2));
                    ZenthoLua::PushEngineObject(L, c); return 1;))
        .Static("AddComponentByCustom",
                ZFN(ZenthoLua::PushEngineObject(
                        L, U::AddComponentByCustom(CheckString(L, 1), CheckOpt<SceneObject>(L, 2)));
                    return 1;))
        .Static("AddComponentByType",
                ZFN(ZenthoLua::PushEngineObject(
                        L, U::AddComponentByType(CheckOpt<SceneObject>(L, 1), CheckString(L, 2)));
                    return 1;))
        .Static("GetComponent", ZFN(ZenthoLua::PushEngineObject(
                                        L, U::GetComponent(CheckOpt<SceneObject>(L, 1), CheckString(L, 2)));
                                    return 1;))
        .Static(
            "GetComponentInChildren",
            ZFN(ZenthoLua::PushEngineObject(L, U::GetComponentInChildren(CheckOpt<SceneObject>(L, 1),
                                                                         CheckString(L, 2), ToBool(L, 3)));
                return 1;))
        .Static("CheckHasAnimatorState",
                ZFN(Push(L, U::CheckHasAnimatorState(CheckOpt<Engine::Animator>(L, 1), OptString(L, 2)));
                    return 1;))
        // Lua holds no character or line lists of its own: it passes the text whose layout they come from.
        .Static("GetCharactersEle",
                ZFN(auto* t = CheckOpt<Engine::Text>(L, 1);
                    auto ch = U::GetCharactersEle(t ? &t->cachedTextGenerator().characters() : nullptr,
                                                  CheckInt(L, 2));
                    d::PushNumberFields(
                        L, {{"x", ch.cursorPos.x}, {"y", ch.cursorPos.y}, {"charWidth", ch.charWidth}});
                    return 1;))
        .Static("GetLinesEle",
                ZFN(auto* t = CheckOpt<Engine::Text>(L, 1);
                    auto ln = U::GetLinesEle(t ? &t->cachedTextGenerator().lines() : nullptr, CheckInt(L, 2));
                    d::PushNumberFields(L, {{"startCharIdx", static_cast<float>(ln.startCharIdx)},
                                            {"height", ln.height},
                                            {"topY", ln.topY},
                                            {"leading", ln.leading}});
                    return 1;))
        .Static("GetByte", ZFN(Push(L, U::GetByte(CheckString(L, 1))); return 1;))
        .Static("SetParentTranform",
                ZFN(auto* obj = CheckOpt<SceneObject>(L, 2);
                    if (auto* p = To<SceneObject>(L, 1)) U::SetParentTranform(p, obj);
                    else U::SetParentTranform(CheckOpt<Engine::Transform>(L, 1), obj); return 0;))
        .Static("appendAbConent", ZFN(U::appendAbConent(OptString(L, 1)); return 0;));

    // Constants only, with no instances and no base class. PET and ITEM hold the plurals "pets"
    // and "items" while the other four hold their own key in lower case, so a script must read the
    // constant and not build the string from its key.
    ClassBuilder(L0, Tag<util::ChatEvtClickConstants>(), "Zentho.util.ChatEvtClickConstants")
        .Constant("PET", "pets")
        .Constant("ITEM", "items")
        .Constant("HORSE", "horse")
        .Constant("FABAO", "fabao")
        .Constant("WING", "wing")
        .Constant("HUNYU", "hunyu");
    // Nothing is chained here, so the class name is registered but this function gives it no
    // members.
    ClassBuilder(L0, Tag<util::UIListCameraBigposNum>(), "Zentho.util.UIListCameraBigposNum");

    // The setter only stores the integer; the binding itself makes no call that would apply the
    // new order.
    BindClass<UISortOrderCtrl, Engine::Component>(L0, "UISortOrderCtrl")
        .Property("addOrder", ZFN(Push(L, Check<UISortOrderCtrl>(L, 1)->addOrder); return 1;),
                  ZFN(Check<UISortOrderCtrl>(L, 1)->addOrder = CheckInt(L, 2); return 0;));
    // Takes the depth as an argument on each call, and no depth field is exposed for scripts to
    // read back.
    BindClass<UIEffectDepthCtrl, Engine::Component>(L0, "UIEffectDepthCtrl")
        .Method("RefreshDepth", ZFN(Check<UIEffectDepthCtrl>(L, 1)->RefreshDepth(CheckInt(L, 2)); return 0;));
}

}  // namespace Zentho::ui
