#include "ui/lua/WidgetsLua.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/render/Renderer.h"
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/DelegateFields.h"
#include "runtime/lua/LuaValues.h"
#include "ui/EmojiField.h"
#include "ui/PointerRelays.h"
#include "ui/TextAids.h"
#include "ui/UIUtilities.h"

namespace ZenthoBind {
template <>
struct Pusher<Engine::Transform*> {
    static void Push(lua_State* L, Engine::Transform* v) { PushObject(L, v); }
};
// A Lua hook's answer: a live rectangle, else null (a scene object or anything else is not one).
template <>
struct Reader<Engine::RectTransform*> {
    static Engine::RectTransform* Read(lua_State* L, int idx) { return To<Engine::RectTransform>(L, idx); }
};
}  // namespace ZenthoBind

namespace Zentho::ui {

namespace {

using namespace ZenthoBind;

#define ZHANDLER(T, method) \
    Method(#method, ZFN(Check<T>(L, 1)->method(*Check<Engine::PointerEventData>(L, 2)); return 0;))

void BindPointerRelays(lua_State* L0) {
    using E = EventListener;
    using Ev = void(Engine::PointerEventData&);
    using Obj = void(Engine::SceneObject*);
    using Base = void(Engine::BaseEventData&);
    BindClass<E, Engine::Component>(L0, "EventListener")
        .Static("Get", ZFN(PushObject(L, E::Get(Check<Engine::SceneObject>(L, 1))); return 1;))
        .ZENTHO_DELEGATE_FIELD(E, Ev, onClick)
        .ZENTHO_DELEGATE_FIELD(E, Obj, onEnter)
        .ZENTHO_DELEGATE_FIELD(E, Obj, onExit)
        .ZENTHO_DELEGATE_FIELD(E, Ev, onDown)
        .ZENTHO_DELEGATE_FIELD(E, Ev, onUp)
        .ZENTHO_DELEGATE_FIELD(E, Ev, onDrag)
        .ZENTHO_DELEGATE_FIELD(E, Ev, onBeginDrag)
        .ZENTHO_DELEGATE_FIELD(E, Ev, onEndDrag)
        .ZENTHO_DELEGATE_FIELD(E, void(bool), onRepeat)
        .ZENTHO_DELEGATE_FIELD(E, Ev, onDrop)
        .ZENTHO_DELEGATE_FIELD(E, Ev, onScroll)
        .ZENTHO_DELEGATE_FIELD(E, Base, onSelect)
        .ZENTHO_DELEGATE_FIELD(E, Base, onDeselect)
        .Property("durationThreshold", ZFN(Push(L, Check<E>(L, 1)->durationThreshold); return 1;),
                  ZFN(Check<E>(L, 1)->durationThreshold = static_cast<float>(CheckNumber(L, 2)); return 0;))
        .Property("isPointerDown", ZFN(Push(L, Check<E>(L, 1)->isPointerDown); return 1;))
        .Property("longPressTriggered", ZFN(Push(L, Check<E>(L, 1)->longPressTriggered); return 1;));

    BindClass<MonoClickListener, Engine::Component>(L0, "MonoClickListener")
        .ZENTHO_DELEGATE_FIELD(MonoClickListener, Obj, onClick);

    using C = EmptyClickClose;
    BindClass<C, Engine::Component>(L0, "EmptyClickClose")
        .Property("DisableOnClose", ZFN(Push(L, Check<C>(L, 1)->DisableOnClose); return 1;),
                  ZFN(Check<C>(L, 1)->DisableOnClose = ToBool(L, 2); return 0;))
        .Property("IsPointerDown", ZFN(Push(L, Check<C>(L, 1)->IsPointerDown); return 1;),
                  ZFN(Check<C>(L, 1)->IsPointerDown = ToBool(L, 2); return 0;))
        .Property("OnClose", ZFN(PushShared(L, Check<C>(L, 1)->OnClose); return 1;))
        .ZENTHO_DELEGATE_FIELD(C, void(), OnClosePanel)
        .ZHANDLER(C, OnDrop)
        .ZHANDLER(C, OnPointerDown)
        .ZHANDLER(C, OnPointerUp)
        .ZHANDLER(C, OnPointerExit);
}

#define ZCONST(T, name) StaticProperty(#name, ZFN(Push(L, std::string(T::name)); return 1;))

void BindEmoji(lua_State* L0) {
    using F = EmojiField;
    BindClass<F, Engine::Component>(L0, "EmojiField")
        .Method("TransformText", ZFN(Push(L, Check<F>(L, 1)->TransformText(CheckString(L, 2))); return 1;))
        .Method("SetLayoutHorizontal", ZFN(Check<F>(L, 1)->SetLayoutHorizontal(); return 0;))
        .Method("SetLayoutVertical", ZFN(Check<F>(L, 1)->SetLayoutVertical(); return 0;))
        .Property("textComponent", ZFN(PushObject(L, Check<F>(L, 1)->textComponent()); return 1;))
        .ZENTHO_DELEGATE_FIELD(F, Engine::RectTransform * (Engine::Transform*, int), OnWillCreateItem)
        .ZENTHO_DELEGATE_FIELD(F, void(Engine::SceneObject*), OnWillDesrtoyItem)
        .ZCONST(F, reg1)
        .ZCONST(F, reg2)
        .ZCONST(F, reg3)
        .ZCONST(F, rep1)
        .ZCONST(F, rep2);
}

#undef ZCONST

void BindTextAids(lua_State* L0) {
    using Engine::UIVertex;
    using List = std::vector<UIVertex>;
    ClassBuilder(L0, Tag<List>(), "Engine.UIVertexList")
        .Property("Count", ZFN(Push(L, static_cast<int>(Check<List>(L, 1)->size())); return 1;))
        .Method("Clear", ZFN(Check<List>(L, 1)->clear(); return 0;))
        .Method("GetPosition",
                ZFN(auto* l = Check<List>(L, 1); int i = CheckInt(L, 2);
                    if (i < 0 || i >= static_cast<int>(l->size())) return luaL_argerror(L, 2,
                                                                                        "index out of range");
                    ZenthoLua::detail::PushVec3(L, (*l)[static_cast<std::size_t>(i)].position); return 1;))
        .Method(
            "SetPosition",
            ZFN(auto* l = Check<List>(L, 1); int i = CheckInt(L, 2);
                if (i < 0 || i >= static_cast<int>(l->size())) return luaL_argerror(L, 2,
                                                                                    "index out of range");
                (*l)[static_cast<std::size_t>(i)].position = ZenthoLua::detail::CheckVec3(L, 3); return 0;));
    using VH = Engine::VertexHelper;
    ClassBuilder(L0, Tag<VH>(), "Engine.VertexHelper")
        .Property("currentVertCount", ZFN(Push(L, Check<VH>(L, 1)->currentVertCount()); return 1;))
        .Method("Clear", ZFN(Check<VH>(L, 1)->Clear(); return 0;))
        .Method("GetUIVertexStream", ZFN(Check<VH>(L, 1)->GetUIVertexStream(*Check<List>(L, 2)); return 0;))
        .Method("AddUIVertexTriangleStream",
                ZFN(Check<VH>(L, 1)->AddUIVertexTriangleStream(*Check<List>(L, 2)); return 0;));

    using T = CustomText;
    using Ev = void(Engine::PointerEventData&);
    BindClass<T, Engine::Text>(L0, "CustomText")
        .Method("SetLuaGenerationTable",
                ZFN(luaL_checktype(L, 2, LUA_TTABLE);
                    Check<T>(L, 1)->SetLuaGenerationTable(*LuaState::From(L), 2); return 0;))
        .Method("NewUIVertexList", ZFN(PushRef(L, &Check<T>(L, 1)->NewUIVertexList()); return 1;))
        .Property("text", ZFN(Push(L, Check<T>(L, 1)->hookedText()); return 1;),
                  ZFN(auto* t = Check<T>(L, 1); t->text = CheckString(L, 2); t->SetVerticesDirty();
                      t->SetLayoutDirty(); return 0;))
        .Property("preferredWidth", ZFN(Push(L, Check<T>(L, 1)->preferredWidth()); return 1;))
        .Property("preferredHeight", ZFN(Push(L, Check<T>(L, 1)->preferredHeight()); return 1;))
        .ZENTHO_DELEGATE_FIELD(T, Ev, onDown)
        .ZENTHO_DELEGATE_FIELD(T, Ev, onUp)
        .ZENTHO_DELEGATE_FIELD(T, Ev, onClick)
        .ZENTHO_DELEGATE_FIELD(T, Ev, onEnter)
        .ZENTHO_DELEGATE_FIELD(T, Ev, onExit)
        .ZHANDLER(T, OnPointerDown)
        .ZHANDLER(T, OnPointerUp)
        .ZHANDLER(T, OnPointerEnter)
        .ZHANDLER(T, OnPointerExit)
        .ZHANDLER(T, OnPointerClick);

    using W = TextSymbolWrap;
    BindClass<W, Engine::Component>(L0, "TextSymbolWrap")
        .Property("textCom", ZFN(PushObject(L, Check<W>(L, 1)->textCom.get()); return 1;),
                  ZFN(Check<W>(L, 1)->textCom = Engine::WeakRef<Engine::Text>(CheckOpt<Engine::Text>(L, 2));
                      return 0;))
        .Property("strPunctuation", ZFN((void)Check<W>(L, 1); Push(L, W::strPunctuation); return 1;),
                  ZFN((void)Check<W>(L, 1); W::strPunctuation = CheckString(L, 2); return 0;))
        .Property("Non_breaking_space",
                  ZFN((void)Check<W>(L, 1); Push(L, std::string(W::Non_breaking_space)); return 1;))
        .StaticProperty("strPunctuation", ZFN(Push(L, W::strPunctuation); return 1;),
                        ZFN(W::strPunctuation = CheckString(L, 1); return 0;))
        .StaticProperty("Non_breaking_space", ZFN(Push(L, std::string(W::Non_breaking_space)); return 1;));
}

#undef ZHANDLER

void BindUtilities(lua_State* L0) {
    namespace d = ZenthoLua::detail;
    using Engine::Camera;
    using Engine::CanvasScaler;
    using Engine::SceneObject;
    BindClass<Camera, Engine::Component>(L0, "Engine.Camera")
        .Static("main", ZFN(PushObject(L, Camera::main()); return 1;))
        .Property("orthographic", ZFN(Push(L, Check<Camera>(L, 1)->orthographic); return 1;),
                  ZFN(Check<Camera>(L, 1)->orthographic = ToBool(L, 2); return 0;))
        .Property(
            "orthographicSize", ZFN(Push(L, Check<Camera>(L, 1)->orthographicSize); return 1;),
            ZFN(Check<Camera>(L, 1)->orthographicSize = static_cast<float>(CheckNumber(L, 2)); return 0;))
        .Method("WorldToScreenPoint",
                ZFN(d::PushVec3(L, Check<Camera>(L, 1)->WorldToScreenPoint(d::CheckVec3(L, 2))); return 1;));
    BindClass<CanvasScaler, Engine::Component>(L0, "Engine.CanvasScaler")
        .Property("referenceResolution",
                  ZFN(d::PushVec2(L, Check<CanvasScaler>(L, 1)->referenceResolution); return 1;),
                  ZFN(Check<CanvasScaler>(L, 1)->referenceResolution = d::CheckVec2(L, 2); return 0;))
        .Property("matchWidthOrHeight",
                  ZFN(Push(L, Check<CanvasScaler>(L, 1)->matchWidthOrHeight); return 1;),
                  ZFN(Check<CanvasScaler>(L, 1)->matchWidthOrHeight = static_cast<float>(CheckNumber(L, 2));
                      return 0;));
    BindClass<Engine::Animator, Engine::Component>(L0, "Engine.Animator");

    using U = util::UGUICSUtil;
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
        .Static("GetTerrainHeight", ZFN(Push(L, U::GetTerrainHeight(static_cast<float>(CheckNumber(L, 1)),
                                                                    static_cast<float>(CheckNumber(L, 2))));
                                        return 1;))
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

    ClassBuilder(L0, Tag<util::ChatEvtClickConstants>(), "Zentho.util.ChatEvtClickConstants")
        .Constant("PET", "pets")
        .Constant("ITEM", "items")
        .Constant("HORSE", "horse")
        .Constant("FABAO", "fabao")
        .Constant("WING", "wing")
        .Constant("HUNYU", "hunyu");
    ClassBuilder(L0, Tag<util::UIListCameraBigposNum>(), "Zentho.util.UIListCameraBigposNum");

    BindClass<UISortOrderCtrl, Engine::Component>(L0, "UISortOrderCtrl")
        .Property("addOrder", ZFN(Push(L, Check<UISortOrderCtrl>(L, 1)->addOrder); return 1;),
                  ZFN(Check<UISortOrderCtrl>(L, 1)->addOrder = CheckInt(L, 2); return 0;));
    BindClass<UIEffectDepthCtrl, Engine::Component>(L0, "UIEffectDepthCtrl")
        .Method("RefreshDepth", ZFN(Check<UIEffectDepthCtrl>(L, 1)->RefreshDepth(CheckInt(L, 2)); return 0;));
}

}  // namespace

void RegisterWidgetComponentTypes() {
    using Engine::ComponentRegistry;
    ComponentRegistry::Register<EventListener>("EventListener");
    ComponentRegistry::Register<MonoClickListener>("MonoClickListener");
    ComponentRegistry::Register<EmptyClickClose>("EmptyClickClose");
    ComponentRegistry::Register<BtnScaleEffect>("BtnScaleEffect");
    ComponentRegistry::Register<EmojiField>("EmojiField");
    ComponentRegistry::Register<EmojiInputField>("EmojiInputField");
    ComponentRegistry::Register<CustomText>("CustomText");
    ComponentRegistry::Register<TextSymbolWrap>("TextSymbolWrap");
    ComponentRegistry::Register<UISortOrderCtrl>("UISortOrderCtrl");
    ComponentRegistry::Register<UIEffectDepthCtrl>("UIEffectDepthCtrl");
    ComponentRegistry::Register<UIEffectAutoSortOrder>("UIEffectAutoSortOrder");
    ComponentRegistry::Register<AutoChangeBgSize>("AutoChangeBgSize");
    ComponentRegistry::Register<Engine::Camera>("Engine.Camera");
    ComponentRegistry::Register<Engine::Canvas>("Engine.Canvas");
    ComponentRegistry::Register<Engine::CanvasScaler>("Engine.CanvasScaler");
    ComponentRegistry::Register<Engine::Animator>("Engine.Animator");
    ComponentRegistry::Register<Engine::MeshRenderer>("Engine.MeshRenderer");
    ComponentRegistry::Register<Engine::MeshFilter>("Engine.MeshFilter");
}

void RegisterWidgetBindings(LuaState& state) {
    RegisterWidgetComponentTypes();
    BindPointerRelays(state.L());
    BindEmoji(state.L());
    BindTextAids(state.L());
    BindUtilities(state.L());
    using ZenthoLua::RegisterDynamicType;
    RegisterDynamicType<EventListener>();
    RegisterDynamicType<MonoClickListener>();
    RegisterDynamicType<EmptyClickClose>();
    RegisterDynamicType<EmojiField>();
    RegisterDynamicType<CustomText>();
    RegisterDynamicType<TextSymbolWrap>();
    RegisterDynamicType<Engine::Camera>();
    RegisterDynamicType<Engine::CanvasScaler>();
    RegisterDynamicType<Engine::Animator>();
    RegisterDynamicType<UISortOrderCtrl>();
    RegisterDynamicType<UIEffectDepthCtrl>();
}

}  // namespace Zentho::ui
