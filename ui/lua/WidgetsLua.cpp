/*
 * Binds a family of UI widgets, with the camera, canvas and animator types they work with, to Lua.
 * RegisterWidgetBindings is the way in: it registers the component names, runs nine Bind functions
 * on the state and then registers the dynamic types. Each Bind function describes its classes as
 * chains of small bodies that read arguments from the Lua stack, touch the C++ object and push the
 * result. The helpers in the unnamed namespace refuse bad numbers, patterns, fonts, materials and
 * cameras before a field is written. The converters at the top carry values between Lua callbacks
 * and the widgets' delegates.
 */
#include "ui/lua/WidgetsLua.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/render/Renderer.h"
#include "foundation/Regex.h"
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/DelegateFields.h"
#include "runtime/lua/LuaValues.h"
#include "ui/CenterOnChild.h"
#include "ui/EmojiField.h"
#include "ui/FontText3D.h"
#include "ui/LayoutAids.h"
#include "ui/MeshHelpers.h"
#include "ui/PointerRelays.h"
#include "ui/ScreenMask.h"
#include "ui/ScrollLoop.h"
#include "ui/TextAids.h"
#include "ui/UIUtilities.h"

namespace ZenthoBind {
// Lets a delegate pass a transform to a Lua function. EmojiField's OnWillCreateItem needs it for
// its first argument, and its answer comes back through the RectTransform reader below.
// Specializations like these must be seen before the code that uses them, so they stand ahead of
// the bindings.
template <>
struct Pusher<Engine::Transform*> {
    static void Push(lua_State* L, Engine::Transform* v) { PushObject(L, v); }
};
// A Lua hook's answer: a live rectangle, else null (a scene object or anything else is not one).
template <>
struct Reader<Engine::RectTransform*> {
    static Engine::RectTransform* Read(lua_State* L, int idx) { return To<Engine::RectTransform>(L, idx); }
};
// Mesh bounds reach Lua as {center, size, min, max}.
template <>
struct Pusher<Engine::Bounds> {
    static void Push(lua_State* L, const Engine::Bounds& b) {
        // Sized for no array items and four named fields, so filling it does not have to grow the
        // table.
        lua_createtable(L, 0, 4);
        // center and size come from calls, min and max straight from fields. All four pairs must
        // have the same type, or the braced list would not compile.
        for (auto [k, v] : {std::pair{"center", b.center()}, std::pair{"size", b.size()},
                            std::pair{"min", b.min}, std::pair{"max", b.max}}) {
            // Leaves the vector on top with the result table just below it, at index -2.
            // lua_setfield then pops the vector, so each round starts with the result table on top
            // again.
            ZenthoLua::detail::PushVec3(L, v);
            lua_setfield(L, -2, k);
        }
    }
};
}  // namespace ZenthoBind

namespace Zentho::ui {

namespace {

using namespace ZenthoBind;

// A pattern is checked when it is set: one that does not compile would stop every wrap pass.
std::string CheckPattern(lua_State* L, int idx) {
    // The text is held in a local until it has passed, so a setter that assigns this function's
    // result keeps its old pattern when the new one is refused.
    std::string p = CheckString(L, idx);
    // The match runs against an empty text only to make the pattern compile; whether it matches
    // does not matter, so the result is dropped.
    try {
        (void)util::Regex::IsMatch("", p);
    } catch (const std::invalid_argument& e) {
        // Thrown again as the same type with the property name in front, so the script's author
        // learns which value was refused as well as what is wrong with it. Exceptions of other
        // types pass through unchanged.
        throw std::invalid_argument(std::string("bad value for 'strPunctuation' (") + e.what() + ")");
    }
    // Reached only by a pattern that compiled, and returned exactly as the script wrote it.
    return p;
}

// A float that reaches a mesh: NaN and infinities are refused too.
float CheckFinite(lua_State* L, int idx, const char* field) {
    // CheckFloat reads the number and applies its own refusals first; the line below adds the
    // finite rule. angleOffset of the radar chart is set through this function.
    const float v = CheckFloat(L, idx, field);
    // luaL_error does not return, so the return below is reached with a finite value only.
    if (!std::isfinite(v)) luaL_error(L, "bad value for '%s' (a finite number expected)", field);
    return v;
}

// A finite float that must not be negative (a speed).
float CheckSpeed(lua_State* L, int idx, const char* field) {
    // Used for centerSpeed in both centring widgets. Zero is accepted here.
    const float v = CheckFloat(L, idx, field);
    // Written as a negated comparison because NaN fails every comparison: v < 0 would let NaN
    // through, while !(v >= 0) catches it. Thus -1 and NaN fail the first half, infinity passes it
    // and is caught by the second, and 0 or 2.5 are returned.
    if (!(v >= 0) || std::isinf(v))
        luaL_error(L, "bad value for '%s' (a finite number >= 0 expected)", field);
    return v;
}

// Starts with Method and no dot, so it is written in a chain as .ZHANDLER(C, OnDrop) and becomes
// .Method("OnDrop", ...). The Lua name is made from the C++ name, so renaming the handler renames
// it for scripts too. The event is handed on by reference and not as a copy, so a handler works on
// the caller's own event data.
#define ZHANDLER(T, method) \
    Method(#method, ZFN(Check<T>(L, 1)->method(*Check<Engine::PointerEventData>(L, 2)); return 0;))

// The aliases are the shapes a callback can have here: pointer event data, the scene object, or
// base event data. They decide what a Lua handler receives, so changing one changes the argument
// of each field declared with it.
void BindPointerRelays(lua_State* L0) {
    using E = EventListener;
    using Ev = void(Engine::PointerEventData&);
    using Obj = void(Engine::SceneObject*);
    using Base = void(Engine::BaseEventData&);
    // onEnter and onExit receive the scene object, onSelect and onDeselect the base event,
    // onRepeat a boolean, and the other callbacks the pointer event. Get needs a scene object as
    // its argument. isPointerDown and longPressTriggered have no setter, since the listener keeps
    // them; a script can change durationThreshold only.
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
                  ZFN(Check<E>(L, 1)->durationThreshold = CheckFloat(L, 2, "durationThreshold"); return 0;))
        .Property("isPointerDown", ZFN(Push(L, Check<E>(L, 1)->isPointerDown); return 1;))
        .Property("longPressTriggered", ZFN(Push(L, Check<E>(L, 1)->longPressTriggered); return 1;));

    // onClick passes the scene object here, whereas EventListener's onClick passes the pointer
    // event. A Lua handler cannot be moved from one to the other unchanged.
    BindClass<MonoClickListener, Engine::Component>(L0, "MonoClickListener")
        .ZENTHO_DELEGATE_FIELD(MonoClickListener, Obj, onClick);

    using C = EmptyClickClose;
    // Closing can be watched in two ways: OnClose is a shared event object that a script can fetch
    // but not replace, and OnClosePanel is a callback field that holds a Lua function. The pointer
    // handlers are callable as well, so a script can pass on an event it received elsewhere.
    // Unlike in EventListener, the pointer flag here can be written.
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

// Same form as ZHANDLER, for read-only text constants. The value is wrapped in std::string so that
// Push sees a string whatever type the constant is declared with. It is undefined again after
// BindEmoji, which is the one user.
#define ZCONST(T, name) StaticProperty(#name, ZFN(Push(L, std::string(T::name)); return 1;))

// Exposes text conversion, the two layout passes and the item hooks of the emoji text, along with
// its pattern constants.
void BindEmoji(lua_State* L0) {
    using F = EmojiField;
    // OnWillCreateItem gives the Lua function a transform and a number and expects a rectangle
    // back; an answer that is no live rectangle becomes null through the reader above.
    // OnWillDesrtoyItem keeps its unusual spelling as the name scripts must use. textComponent has
    // no setter.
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

// Binds the vertex types first and then the text classes that hand them to Lua, so a script's mesh
// hook has the tools to read and move vertices.
void BindTextAids(lua_State* L0) {
    using Engine::UIVertex;
    using List = std::vector<UIVertex>;
    // The bound type is the std::vector itself. Indices start at 0, unlike Lua arrays: with 4
    // vertices, 0 to 3 are accepted and -1 or 4 raise "index out of range". The range check comes
    // before the element is touched, since operator[] does not check. SetPosition replaces the
    // position only and leaves the rest of the vertex alone.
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
    // A script takes vertices out with GetUIVertexStream into a vertex list, edits them there and
    // gives them back with AddUIVertexTriangleStream. Both need such a list as their argument; a
    // Lua table will not do. No New is offered here for either type, and NewUIVertexList of
    // CustomText is the source of lists.
    ClassBuilder(L0, Tag<VH>(), "Engine.VertexHelper")
        .Property("currentVertCount", ZFN(Push(L, Check<VH>(L, 1)->currentVertCount()); return 1;))
        .Method("Clear", ZFN(Check<VH>(L, 1)->Clear(); return 0;))
        .Method("GetUIVertexStream", ZFN(Check<VH>(L, 1)->GetUIVertexStream(*Check<List>(L, 2)); return 0;))
        .Method("AddUIVertexTriangleStream",
                ZFN(Check<VH>(L, 1)->AddUIVertexTriangleStream(*Check<List>(L, 2)); return 0;));

    using T = CustomText;
    using Ev = void(Engine::PointerEventData&);
    // Derives from Engine::Text, not directly from Component, and puts its own text property in
    // place. Writing it sets the field and then marks vertices and layout dirty; without those two
    // calls the mesh and the layout would not be told of the change. Reading it returns
    // hookedText(), which need not equal the string just written. NewUIVertexList passes the
    // address of the list and not a copy, so edits reach the list the text gave out.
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
    // strPunctuation is one static string reached from two sides. Through an instance the value is
    // at index 2 and the object is checked only to refuse a wrong receiver; through the class the
    // value is at index 1. Either way the pattern changes for all wrappers at once, and only after
    // CheckPattern has accepted it. textCom is kept as a weak reference, so the wrapper does not
    // keep the text alive.
    BindClass<W, Engine::Component>(L0, "TextSymbolWrap")
        .Property("textCom", ZFN(PushObject(L, Check<W>(L, 1)->textCom.get()); return 1;),
                  ZFN(Check<W>(L, 1)->textCom = Engine::WeakRef<Engine::Text>(CheckOpt<Engine::Text>(L, 2));
                      return 0;))
        .Property("strPunctuation", ZFN((void)Check<W>(L, 1); Push(L, W::strPunctuation); return 1;),
                  ZFN((void)Check<W>(L, 1); W::strPunctuation = CheckPattern(L, 2); return 0;))
        .Property("Non_breaking_space",
                  ZFN((void)Check<W>(L, 1); Push(L, std::string(W::Non_breaking_space)); return 1;))
        .StaticProperty("strPunctuation", ZFN(Push(L, W::strPunctuation); return 1;),
                        ZFN(W::strPunctuation = CheckPattern(L, 1); return 0;))
        .StaticProperty("Non_breaking_space", ZFN(Push(L, std::string(W::Non_breaking_space)); return 1;));
}

// Binds the camera, canvas and animator types ahead of the static helpers that take them as
// arguments, and then the small classes for chat constants, sort order and effect depth.
void BindUtilities(lua_State* L0) {
    namespace d = ZenthoLua::detail;
    using Engine::Camera;
    using Engine::CanvasScaler;
    using Engine::SceneObject;
    // orthographicSize must be finite, while orthographic is a plain flag. WorldToScreenPoint
    // takes a vector and answers with a vector, so depth is carried along with the screen
    // position.
    BindClass<Camera, Engine::Component>(L0, "Engine.Camera")
        .Static("main", ZFN(PushObject(L, Camera::main()); return 1;))
        .Property("orthographic", ZFN(Push(L, Check<Camera>(L, 1)->orthographic); return 1;),
                  ZFN(Check<Camera>(L, 1)->orthographic = ToBool(L, 2); return 0;))
        .Property("orthographicSize", ZFN(Push(L, Check<Camera>(L, 1)->orthographicSize); return 1;),
                  ZFN(Check<Camera>(L, 1)->orthographicSize = CheckFiniteFloat(L, 2, "orthographicSize");
                      return 0;))
        .Method("WorldToScreenPoint",
                ZFN(d::PushVec3(L, Check<Camera>(L, 1)->WorldToScreenPoint(d::CheckVec3(L, 2))); return 1;));
    // The resolution is written as a whole vector: to change the width alone, a script reads the
    // vector, alters it and assigns it back.
    BindClass<CanvasScaler, Engine::Component>(L0, "Engine.CanvasScaler")
        .Property("referenceResolution",
                  ZFN(d::PushVec2(L, Check<CanvasScaler>(L, 1)->referenceResolution); return 1;),
                  ZFN(Check<CanvasScaler>(L, 1)->referenceResolution = d::CheckVec2(L, 2); return 0;))
        .Property("matchWidthOrHeight",
                  ZFN(Push(L, Check<CanvasScaler>(L, 1)->matchWidthOrHeight); return 1;),
                  ZFN(Check<CanvasScaler>(L, 1)->matchWidthOrHeight = CheckFloat(L, 2, "matchWidthOrHeight");
                      return 0;));
    // No members are chained, so for scripts an animator is a handle to pass on, for example to
    // CheckHasAnimatorState.
    BindClass<Engine::Animator, Engine::Component>(L0, "Engine.Animator");

    using U = util::UGUICSUtil;
    // All members are static, so arguments start at index 1. GetCharactersEle and GetLinesEle
    // accept an absent text: the generator is reached only when t is set, and otherwise null goes
    // to the helper in place of the list. AddComponent counts arguments, so with three it reads
    // two strings and an object, and with fewer one string and an object; a script using the long
    // form must write the third argument even when it is nil. SetParentTranform reads the object
    // at index 2 first, then tries index 1 as a scene object before reading it as a transform.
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
                ZFN(Push(L, U::GetTerrainHeight(CheckFloat(L, 1, "x"), CheckFloat(L, 2, "z"))); return 1;))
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

    // Fixed strings under fixed keys. Two of them are plural, "pets" and "items", so the key in
    // lower case is not a substitute for the constant.
    ClassBuilder(L0, Tag<util::ChatEvtClickConstants>(), "Zentho.util.ChatEvtClickConstants")
        .Constant("PET", "pets")
        .Constant("ITEM", "items")
        .Constant("HORSE", "horse")
        .Constant("FABAO", "fabao")
        .Constant("WING", "wing")
        .Constant("HUNYU", "hunyu");
    // Registers the bare class name, with no members chained to it.
    ClassBuilder(L0, Tag<util::UIListCameraBigposNum>(), "Zentho.util.UIListCameraBigposNum");

    // A whole number is required. Writing it stores the field and calls nothing else on the
    // component.
    BindClass<UISortOrderCtrl, Engine::Component>(L0, "UISortOrderCtrl")
        .Property("addOrder", ZFN(Push(L, Check<UISortOrderCtrl>(L, 1)->addOrder); return 1;),
                  ZFN(Check<UISortOrderCtrl>(L, 1)->addOrder = CheckInt(L, 2); return 0;));
    // The one member is a call, so a script passes the depth each time it wants it applied.
    BindClass<UIEffectDepthCtrl, Engine::Component>(L0, "UIEffectDepthCtrl")
        .Method("RefreshDepth", ZFN(Check<UIEffectDepthCtrl>(L, 1)->RefreshDepth(CheckInt(L, 2)); return 0;));
}

// Binds the two centring widgets. They share the callback shape Sig, so an onCenter handler
// receives a scene object and an index from either of them.
void BindCenterOnChild(lua_State* L0) {
    using N = NewCenterOnChild;
    using Sig = void(Engine::SceneObject*, int);
    // direction is an enum in C++ and a number in Lua. The cast from int would accept any number,
    // so 0 and 1 are tested first; 2 raises "direction is 0 or 1" and the old direction stays.
    // ScrollTargetPos takes an index, and the drag handlers let a script forward drag events.
    BindClass<N, Engine::Component>(L0, "NewCenterOnChild")
        .Method("Initialize", ZFN(Check<N>(L, 1)->Initialize(); return 0;))
        .Method("ScrollTargetPos", ZFN(Check<N>(L, 1)->ScrollTargetPos(CheckInt(L, 2)); return 0;))
        .ZHANDLER(N, OnDrag)
        .ZHANDLER(N, OnEndDrag)
        .Property("direction", ZFN(Push(L, static_cast<int>(Check<N>(L, 1)->direction)); return 1;),
                  ZFN(int d = CheckInt(L, 2);
                      if (d != 0 && d != 1) return luaL_argerror(L, 2, "direction is 0 or 1");
                      Check<N>(L, 1)->direction = static_cast<N::EScrollDirection>(d); return 0;))
        .Property("centerSpeed", ZFN(Push(L, Check<N>(L, 1)->centerSpeed); return 1;),
                  ZFN(Check<N>(L, 1)->centerSpeed = CheckSpeed(L, 2, "centerSpeed"); return 0;))
        .ZENTHO_DELEGATE_FIELD(N, Sig, onCenter);
    using C = CenterOnChild;
    // Works by index through SetPosByIndex, like ScrollTargetPos above. centerSpeed passes
    // CheckSpeed, so negative and non-finite speeds are refused, as for the other widget.
    BindClass<C, Engine::Component>(L0, "CenterOnChild")
        .Method("RestPosition", ZFN(Check<C>(L, 1)->RestPosition(); return 0;))
        .Method("SetPosByIndex", ZFN(Check<C>(L, 1)->SetPosByIndex(CheckInt(L, 2)); return 0;))
        .ZHANDLER(C, OnDrag)
        .ZHANDLER(C, OnEndDrag)
        .Property("centerSpeed", ZFN(Push(L, Check<C>(L, 1)->centerSpeed); return 1;),
                  ZFN(Check<C>(L, 1)->centerSpeed = CheckSpeed(L, 2, "centerSpeed"); return 0;))
        .Property("dragDistance", ZFN(Push(L, Check<C>(L, 1)->dragDistance); return 1;),
                  ZFN(Check<C>(L, 1)->dragDistance = CheckFloat(L, 2, "dragDistance"); return 0;))
        .ZENTHO_DELEGATE_FIELD(C, Sig, onCenter);
}

// Order matters inside this function only in that each class is complete when its chain ends; the
// classes range from layout elements to the character selector and the font measuring aid.
void BindLayoutAids(lua_State* L0) {
    using T = TextLayoutElement;
    // The sizes are computed by calls on the element at each read and have no setters. The one
    // value a script can change is autoAlignment.
    BindClass<T, Engine::Component>(L0, "TextLayoutElement")
        .Method("UpdateAlignment", ZFN(Check<T>(L, 1)->UpdateAlignment(); return 0;))
        .Property("autoAlignment", ZFN(Push(L, Check<T>(L, 1)->autoAlignment); return 1;),
                  ZFN(Check<T>(L, 1)->autoAlignment = ToBool(L, 2); return 0;))
        .Property("minHeight", ZFN(Push(L, Check<T>(L, 1)->minHeight()); return 1;))
        .Property("preferredWidth", ZFN(Push(L, Check<T>(L, 1)->preferredWidth()); return 1;))
        .Property("preferredHeight", ZFN(Push(L, Check<T>(L, 1)->preferredHeight()); return 1;))
        .Property("flexibleWidth", ZFN(Push(L, Check<T>(L, 1)->flexibleWidth()); return 1;))
        .Property("flexibleHeight", ZFN(Push(L, Check<T>(L, 1)->flexibleHeight()); return 1;));

    using R = RefLayoutElement;
    using O = R::LayoutObject;
    // New creates an element that Lua owns; it affects no layout until it is put in a
    // RefLayoutElement's elements. layoutType is limited to 0 to 5 before the cast to the enum, so
    // 6 is refused. The references to text, rectangle and group are weak and do not keep their
    // targets alive. layoutGroup is stored as a general LayoutGroup, but the setter reads a
    // GridLayoutGroup.
    ClassBuilder(L0, Tag<O>(), "RefLayoutElement.LayoutObject")
        .Static("New", ZFN(PushOwned(L, std::make_unique<O>()); return 1;))
        .Property(
            "layoutType", ZFN(Push(L, static_cast<int>(Check<O>(L, 1)->m_LayoutType)); return 1;),
            ZFN(int t = CheckInt(L, 2); if (t < 0 || t > 5) return luaL_argerror(L, 2, "layout type 0 to 5");
                Check<O>(L, 1)->m_LayoutType = static_cast<R::LayoutType>(t); return 0;))
        .Property("text", ZFN(PushObject(L, Check<O>(L, 1)->m_Text.get()); return 1;),
                  ZFN(Check<O>(L, 1)->m_Text = Engine::WeakRef<Engine::Text>(CheckOpt<Engine::Text>(L, 2));
                      return 0;))
        .Property("rectTransform", ZFN(PushObject(L, Check<O>(L, 1)->m_RectTransform.get()); return 1;),
                  ZFN(Check<O>(L, 1)->m_RectTransform =
                          Engine::WeakRef<Engine::RectTransform>(CheckOpt<Engine::RectTransform>(L, 2));
                      return 0;))
        .Property("layoutGroup", ZFN(PushObject(L, Check<O>(L, 1)->m_LayoutGroup.get()); return 1;),
                  ZFN(Check<O>(L, 1)->m_LayoutGroup =
                          Engine::WeakRef<Engine::LayoutGroup>(CheckOpt<Engine::GridLayoutGroup>(L, 2));
                      return 0;));
    // elements is exchanged by copy in both directions. After local e = r.elements and
    // e[1].layoutType = 2 the component is unchanged, and r.elements = e is what applies it. The
    // setter fills a separate list and moves it in at the end, so one bad entry leaves the old
    // elements whole. Assigning nil to preferredWidth or preferredHeight passes 0 to the setter.
    BindClass<R, Engine::Component>(L0, "RefLayoutElement")
        .Property("elements",
                  ZFN(auto* r = Check<R>(L, 1); lua_createtable(L, static_cast<int>(r->m_Elements.size()), 0);
                      for (std::size_t i = 0; i < r->m_Elements.size(); ++i) {
                          // A fresh copy owned by Lua: a pointer into m_Elements would dangle once
                          // the vector is replaced or grows.
                          PushOwned(L, std::make_unique<O>(r->m_Elements[i]));
                          // Lua arrays start at 1, so element 0 goes to slot 1. The call also pops
                          // the copy, leaving the table on top.
                          lua_rawseti(L, -2, static_cast<int>(i) + 1);
                      } return 1;),
                  ZFN(auto* r = Check<R>(L, 1); luaL_checktype(L, 2, LUA_TTABLE); std::vector<O> list;
                      for (int i = 1; i <= static_cast<int>(lua_objlen(L, 2)); ++i) {
                          // Pushes entry i, which the next line then finds at index -1.
                          lua_rawgeti(L, 2, i);
                          // Copies the element, so the component does not depend on the Lua object
                          // living on. A hole or a foreign value in the table fails here, before
                          // the component is touched.
                          list.push_back(*Check<O>(L, -1));
                          // Keeps the stack level from round to round; otherwise a long list would
                          // fill the Lua stack.
                          lua_pop(L, 1);
                      } r->m_Elements = std::move(list);
                      return 0;))
        .Property("space", ZFN(Push(L, Check<R>(L, 1)->m_Space); return 1;),
                  ZFN(Check<R>(L, 1)->m_Space = CheckFloat(L, 2, "space"); return 0;))
        .ZENTHO_DELEGATE_FIELD(R, float(int), calculatePreferWidth)
        .ZENTHO_DELEGATE_FIELD(R, float(int), calculatePreferHeight)
        .Property("preferredWidth", ZFN(Push(L, Check<R>(L, 1)->preferredWidth()); return 1;),
                  ZFN(Check<R>(L, 1)->SetPreferredWidth(
                      lua_isnoneornil(L, 2) ? 0.0f : CheckFloat(L, 2, "preferredWidth"));
                      return 0;))
        .Property("preferredHeight", ZFN(Push(L, Check<R>(L, 1)->preferredHeight()); return 1;),
                  ZFN(Check<R>(L, 1)->SetPreferredHeight(
                      lua_isnoneornil(L, 2) ? 0.0f : CheckFloat(L, 2, "preferredHeight"));
                      return 0;));

    using CS = User::CharSelector;
    using SE = CS::SelectEvent;
    // A shared event that can live apart from any selector: New creates one, and it can be
    // assigned to selectEvent. The type check refuses anything but a function before a delegate is
    // made of it. Listeners can be removed only all together, and Invoke lets a script raise the
    // event itself with an index.
    ClassBuilder(L0, Tag<SE>(), "User.CharSelector.SelectEvent")
        .Static("New", ZFN(PushShared(L, std::make_shared<SE>()); return 1;))
        .Method("AddListener",
                ZFN(luaL_checktype(L, 2, LUA_TFUNCTION);
                    Check<SE>(L, 1)->AddListener(MakeDelegate<void(int)>(*LuaState::From(L), 2)); return 0;))
        .Method("RemoveAllListeners", ZFN(Check<SE>(L, 1)->RemoveAllListeners(); return 0;))
        .Method("Invoke", ZFN(Check<SE>(L, 1)->Invoke(CheckInt(L, 2)); return 0;));
    // Reading selectEvent gives Lua a share in the same event the selector holds, so listeners
    // added through it are the selector's own. Writing replaces the event, and listeners on the
    // old one stay with the old one. nil leaves the selector without an event.
    BindClass<CS, Engine::Component>(L0, "User.CharSelector")
        .Property("hasLink", ZFN(Push(L, Check<CS>(L, 1)->hasLink); return 1;),
                  ZFN(Check<CS>(L, 1)->hasLink = ToBool(L, 2); return 0;))
        .Property("selectEvent", ZFN(PushShared(L, Check<CS>(L, 1)->selectEvent); return 1;),
                  ZFN(auto* cs = Check<CS>(L, 1); if (lua_isnoneornil(L, 2)) cs->selectEvent = nullptr; else {
                      // Finds the binding record behind the Lua value, which holds the type tag
                      // and the owner pointer used below.
                      Box* b = ToBox(L, 2);
                      // Three things must hold: the value is a bound object, its tag is that of
                      // SelectEvent, and it has a holder, meaning a shared pointer to copy. The
                      // tag test must come before the cast below, because holder carries no type
                      // of its own.
                      if (!b || b->tag != &Tag<SE>() || !b->holder)
                          return luaL_argerror(L, 2, "SelectEvent expected");
                      // Copies the shared pointer, so the selector and Lua own the event together
                      // and either may let go first.
                      cs->selectEvent = *static_cast<std::shared_ptr<SE>*>(b->holder);
                  } return 0;))
        .ZHANDLER(CS, OnPointerEnter)
        .ZHANDLER(CS, OnPointerExit)
        .ZHANDLER(CS, OnPointerClick);

    // A font is an object and not a component, so it has no scene object. New makes it shared from
    // the start, because the font fields hold shared pointers.
    BindClass<Engine::Font, Engine::Object>(L0, "Engine.Font")
        .Static("New", ZFN(PushShared(L, std::make_shared<Engine::Font>()); return 1;));
    using FW = FontTestWidth;
    // Both measuring calls take the text; the BySize form takes the font size as a further
    // integer. The font can be cleared with nil.
    BindClass<FW, Engine::Component>(L0, "FontTestWidth")
        .Method("GetFontPreferredSize",
                ZFN(Push(L, Check<FW>(L, 1)->GetFontPreferredSize(CheckString(L, 2))); return 1;))
        .Method("GetFontPreferredSizeBySize",
                ZFN(Push(L, Check<FW>(L, 1)->GetFontPreferredSizeBySize(CheckString(L, 2), CheckInt(L, 3)));
                    return 1;))
        .Property("font", ZFN(PushShared(L, Check<FW>(L, 1)->font); return 1;),
                  ZFN(auto* fw = Check<FW>(L, 1); if (lua_isnoneornil(L, 2)) fw->font = nullptr; else {
                      // Same steps as for selectEvent: find the record, test its tag and holder,
                      // and only then copy the pointer.
                      Box* b = ToBox(L, 2);
                      // The tag is compared by address with that of Engine::Font itself, so any
                      // other bound type is refused, a material for instance.
                      if (!b || b->tag != &Tag<Engine::Font>() || !b->holder)
                          return luaL_argerror(L, 2, "font expected");
                      // Shares the font with Lua, so it lives on even when the script drops its
                      // own reference.
                      fw->font = *static_cast<std::shared_ptr<Engine::Font>*>(b->holder);
                  } return 0;));
}

// The corner index is a template argument, so it is a constant inside the two bodies and each
// corner gets its own getter and setter without having to store an index. The builder is returned
// so that calls can be chained.
template <int I>
ClassBuilder& CornerProperty(ClassBuilder& b, const char* name) {
    return b.Property(
        name, ZFN(ZenthoLua::detail::PushVec3(L, Check<CustomRawImage>(L, 1)->point(I)); return 1;),
        ZFN(Check<CustomRawImage>(L, 1)->SetPoint(I, ZenthoLua::detail::CheckVec3(L, 2)); return 0;));
}

// Reads one number from a table and leaves the stack as it found it. The colour readers use it
// with 0 for r, g and b and 1 for a.
float Field(lua_State* L, int idx, const char* name, float def) {
    // Pushes the field, or nil when the table lacks it, so the value is now at index -1.
    lua_getfield(L, idx, name);
    // A missing field or one that is not a number gives the default and no error. Lua counts a
    // numeric string as a number, so "0.5" is read as 0.5.
    float v = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : def;
    // Needed because several calls follow each other on the same table; without it each call would
    // leave a value behind.
    lua_pop(L, 1);
    return v;
}

// Binds the four-cornered image and the radar chart, the widgets here whose numbers shape a mesh.
void BindMeshHelpers(lua_State* L0) {
    // Kept in a named variable because CornerProperty takes the builder by reference.
    ClassBuilder b = BindClass<CustomRawImage, Engine::Component>(L0, "CustomRawImage");
    // Lua counts the corners from 1 and C++ from 0, so point1 is corner 0 and point4 is corner 3.
    CornerProperty<0>(b, "point1");
    CornerProperty<1>(b, "point2");
    CornerProperty<2>(b, "point3");
    CornerProperty<3>(b, "point4");
    using R = TFTRadarChart;
    // values is optional, so an unset list and an empty one differ. lineColor needs a table, and
    // its missing fields are filled in: {r = 1} becomes (1, 0, 0, 1), opaque red. A new list of
    // values is built on the side and replaces the old one only when each element has passed.
    BindClass<R, Engine::Component>(L0, "TFTRadarChart")
        .Property("isFill", ZFN(Push(L, Check<R>(L, 1)->isFill); return 1;),
                  ZFN(Check<R>(L, 1)->isFill = ToBool(L, 2); return 0;))
        .Property("fillPercent", ZFN(Push(L, Check<R>(L, 1)->fillPercent); return 1;),
                  ZFN(Check<R>(L, 1)->fillPercent = CheckFloat(L, 2, "fillPercent"); return 0;))
        .Property("values",
                  ZFN(
                      auto* r = Check<R>(L, 1); if (!r->values) {
                          // Tells a script that no values are set; a set but empty list would come
                          // back as an empty table.
                          lua_pushnil(L);
                          return 1;
                      } lua_createtable(L, static_cast<int>(r->values->size()), 0);
                      for (std::size_t i = 0; i < r->values->size(); ++i) {
                          // Pushes a copy of the number, so changing the returned table does not
                          // change the chart until the table is assigned back.
                          lua_pushnumber(L, (*r->values)[i]);
                          // Moves from the C++ index to the Lua one, so value 0 lands in slot 1,
                          // and pops the number.
                          lua_rawseti(L, -2, static_cast<int>(i) + 1);
                      } return 1;),
                  ZFN(
                      auto* r = Check<R>(L, 1); if (lua_isnoneornil(L, 2)) {
                          // Makes the optional empty again, so the next read gives nil.
                          r->values.reset();
                          return 0;
                      } luaL_checktype(L, 2, LUA_TTABLE);
                      std::vector<float> v; for (int i = 1; i <= static_cast<int>(lua_objlen(L, 2)); ++i) {
                          // Reads without metamethods, so only what the table itself holds counts.
                          lua_rawgeti(L, 2, i);
                          // Reports the position as Lua counts it: {1, {}} fails with element 2.
                          // Numeric strings pass, as Lua treats them as numbers.
                          if (!lua_isnumber(L, -1))
                              return luaL_error(L, "bad value for 'values' (element %d is not a number)", i);
                          // Kept in Lua's wider number type so that the range can be tested before
                          // the cast.
                          const lua_Number x = lua_tonumber(L, -1);
                          // Refuses what a float cannot hold: 1e39 is above the float maximum of
                          // about 3.4e38, and infinity is too. NaN fails the comparison and is
                          // refused as well, thanks to the negation. Converting an out-of-range
                          // number to float would be undefined.
                          if (!(std::fabs(x) <= std::numeric_limits<float>::max()))
                              return luaL_error(L, "bad value for 'values' (element %d is %g)", i, x);
                          // The range has been tested, so the cast can lose precision but not
                          // overflow.
                          v.push_back(static_cast<float>(x));
                          // Takes the element off again, so that -1 is the next element in the
                          // next round.
                          lua_pop(L, 1);
                      } r->values = std::move(v);
                      return 0;))
        .Property("angleOffset", ZFN(Push(L, Check<R>(L, 1)->angleOffset); return 1;),
                  ZFN(Check<R>(L, 1)->angleOffset = CheckFinite(L, 2, "angleOffset"); return 0;))
        .Property("useStateLine", ZFN(Push(L, Check<R>(L, 1)->useStateLine); return 1;),
                  ZFN(Check<R>(L, 1)->useStateLine = ToBool(L, 2); return 0;))
        .Property("lineColor",
                  ZFN(auto c = Check<R>(L, 1)->lineColor; ZenthoLua::detail::PushNumberFields(
                          L, {{"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}});
                      return 1;),
                  ZFN(auto* r = Check<R>(L, 1); luaL_checktype(L, 2, LUA_TTABLE);
                      r->lineColor = {Field(L, 2, "r", 0), Field(L, 2, "g", 0), Field(L, 2, "b", 0),
                                      Field(L, 2, "a", 1)};
                      return 0;))
        .Property("lineWidth", ZFN(Push(L, Check<R>(L, 1)->lineWidth); return 1;),
                  ZFN(Check<R>(L, 1)->lineWidth = CheckFloat(L, 2, "lineWidth"); return 0;))
        .Property("lineLength", ZFN(Push(L, Check<R>(L, 1)->lineLength); return 1;),
                  ZFN(Check<R>(L, 1)->lineLength = CheckFloat(L, 2, "lineLength"); return 0;));
}

// A shared engine object held by a field: nil clears it, anything else must be of that bound type.
template <class T>
int SetShared(lua_State* L, std::shared_ptr<T>& field, const char* what) {
    // The value is expected at index 2, where property setters and methods find their first
    // argument after the object. A missing argument counts as nil.
    if (lua_isnoneornil(L, 2)) {
        field = nullptr;
        // Zero is both the number of Lua results and the sign of success. Setters return it as it
        // is, and callers such as OnFontRebuild go on only when they get 0.
        return 0;
    }
    // From here on the value is something other than nil and must prove its type.
    Box* b = ToBox(L, 2);
    // The tag must be exactly that of T; a different bound type is refused even if it is related.
    // The text in what appears in the error, for example "font expected".
    if (!b || b->tag != &Tag<T>() || !b->holder) return luaL_argerror(L, 2, what);
    // The holder points to a shared pointer, which is copied, so the field keeps the object alive
    // along with Lua. If the field held another object, that share is released here.
    field = *static_cast<std::shared_ptr<T>*>(b->holder);
    return 0;
}

Engine::Color CheckColor(lua_State* L, int idx) {
    // Anything but a table is an error, nil included, so a colour cannot be cleared this way.
    luaL_checktype(L, idx, LUA_TTABLE);
    // Absent fields default to 0 and alpha to 1, so an empty table gives opaque black and {g = 1}
    // opaque green.
    return {Field(L, idx, "r", 0), Field(L, idx, "g", 0), Field(L, idx, "b", 0), Field(L, idx, "a", 1)};
}

// Writes the same four keys that CheckColor reads, so a colour taken from one text can be assigned
// to another as it is.
void PushColor(lua_State* L, Engine::Color c) {
    ZenthoLua::detail::PushNumberFields(L, {{"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}});
}

// Offers the text's values both through its accessors and as raw fields, for scripts that want to
// set several before a rebuild.
void BindWorldText(lua_State* L0) {
    using T = FontText3D;
    // text, fontSize and fontColor call the component's setters. The underscored twins assign the
    // fields alone, so nothing else runs, and ForceRebuild is there to be called afterwards.
    // onUpdateBounds gives Lua the bounds as a table through the converter at the top.
    // OnFontRebuild reads its font into a local, so the call does not alter the font property, and
    // nil is passed on as null.
    BindClass<T, Engine::Component>(L0, "FontText3D")
        .Property("text", ZFN(Push(L, Check<T>(L, 1)->text()); return 1;),
                  ZFN(Check<T>(L, 1)->SetText(CheckString(L, 2)); return 0;))
        .Property("fontSize", ZFN(Push(L, Check<T>(L, 1)->fontSize()); return 1;),
                  ZFN(Check<T>(L, 1)->SetFontSize(CheckInt(L, 2)); return 0;))
        .Property("fontColor", ZFN(PushColor(L, Check<T>(L, 1)->fontColor()); return 1;),
                  ZFN(Check<T>(L, 1)->SetFontColor(CheckColor(L, 2)); return 0;))
        .Property("_text", ZFN(Push(L, Check<T>(L, 1)->_text); return 1;),
                  ZFN(Check<T>(L, 1)->_text = CheckString(L, 2); return 0;))
        .Property("_fontSize", ZFN(Push(L, Check<T>(L, 1)->_fontSize); return 1;),
                  ZFN(Check<T>(L, 1)->_fontSize = CheckInt(L, 2); return 0;))
        .Property("_fontColor", ZFN(PushColor(L, Check<T>(L, 1)->_fontColor); return 1;),
                  ZFN(Check<T>(L, 1)->_fontColor = CheckColor(L, 2); return 0;))
        .Property("font", ZFN(PushShared(L, Check<T>(L, 1)->font); return 1;),
                  ZFN(return SetShared(L, Check<T>(L, 1)->font, "font expected");))
        .Property("material", ZFN(PushShared(L, Check<T>(L, 1)->material); return 1;),
                  ZFN(return SetShared(L, Check<T>(L, 1)->material, "material expected");))
        .Property("anchor", ZFN(Push(L, Check<T>(L, 1)->anchor); return 1;),
                  ZFN(Check<T>(L, 1)->anchor = CheckInt(L, 2); return 0;))
        .Property("isBold", ZFN(Push(L, Check<T>(L, 1)->isBold); return 1;),
                  ZFN(Check<T>(L, 1)->isBold = ToBool(L, 2); return 0;))
        .Property("isForceUpdate", ZFN(Push(L, Check<T>(L, 1)->isForceUpdate); return 1;),
                  ZFN(Check<T>(L, 1)->isForceUpdate = ToBool(L, 2); return 0;))
        .ZENTHO_DELEGATE_FIELD(T, void(Engine::Bounds), onUpdateBounds)
        .Method("ForceRebuild", ZFN(Check<T>(L, 1)->ForceRebuild(); return 0;))
        .Method("OnFontRebuild", ZFN(auto* t = Check<T>(L, 1); std::shared_ptr<Engine::Font> f;
                                     if (int r = SetShared(L, f, "font expected")) return r;
                                     t->OnFontRebuild(f.get()); return 0;));
}

// The camera field is a template argument, a pointer to a member of ScreenMask, so one piece of
// code serves all the camera fields and each use compiles into its own getter and setter.
template <Engine::WeakRef<Engine::Camera> ScreenMask::*Cam>
ClassBuilder& LayerCamera(ClassBuilder& b, const char* name) {
    return b.Property(name, ZFN(PushObject(L, (Check<ScreenMask>(L, 1)->*Cam).get()); return 1;),
                      ZFN(auto* m = Check<ScreenMask>(L, 1); if (lua_isnoneornil(L, 2)) m->*Cam = {}; else {
                          // To gives null for a wrong type instead of raising an error.
                          auto* c = To<Engine::Camera>(L, 2);
                          // Keeps a wrong value apart from nil, which was handled before. Without
                          // this test a mistaken argument would clear the camera without a word.
                          if (!c) return luaL_argerror(L, 2, "camera expected");
                          // Stored as a weak reference, so the mask does not keep the camera
                          // alive, and reading the property asks the reference again each time.
                          m->*Cam = c;
                      } return 0;));
}

// Binds the material type first, since the mask's mat property and SetLandMat both exchange
// materials with Lua.
void BindScreenMask(lua_State* L0) {
    // No members are chained: scripts receive materials and pass them on, which is also what
    // FontText3D's material property needs.
    BindClass<Engine::Material, Engine::Object>(L0, "Engine.Material");
    using M = ScreenMask;
    // Named so that LayerCamera below can add to the same builder by reference.
    ClassBuilder b = BindClass<M, Engine::Component>(L0, "ScreenMask");
    // SetLandMat reads the material into a local and gives it to the component's method, while mat
    // writes the field directly. A wrong type stops with an error before SetLandMat is called, and
    // nil reaches it as a null material.
    b.Method("SetLandMat", ZFN(auto* m = Check<M>(L, 1); std::shared_ptr<Engine::Material> mat;
                               if (int r = SetShared(L, mat, "material expected")) return r;
                               m->SetLandMat(std::move(mat)); return 0;))
        .Property("mat", ZFN(PushShared(L, Check<M>(L, 1)->mat); return 1;),
                  ZFN(return SetShared(L, Check<M>(L, 1)->mat, "material expected");))
        .Property("maxWidth", ZFN(Push(L, Check<M>(L, 1)->maxWidth); return 1;),
                  ZFN(Check<M>(L, 1)->maxWidth = CheckInt(L, 2); return 0;));
    // The member pointer and the Lua name are given separately, so each line must pair them
    // correctly; the compiler does not compare the two.
    LayerCamera<&M::maskCam>(b, "maskCam");
    LayerCamera<&M::waterCam>(b, "waterCam");
    LayerCamera<&M::waterMaskCam>(b, "waterMaskCam");
    LayerCamera<&M::landChannelCam>(b, "landChannelCam");
    LayerCamera<&M::neutralMaskCam>(b, "neutralMaskCam");
}

#undef ZHANDLER

}  // namespace

// Registers names only and takes no Lua state. The string is the name by which the type is known,
// with "User." or "Engine." in front for types of those namespaces. More types are named here than
// are bound above: BtnScaleEffect and UIImageMirror, for example, have a name but no Lua members
// from this code.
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
    ComponentRegistry::Register<NewCenterOnChild>("NewCenterOnChild");
    ComponentRegistry::Register<TextLayoutElement>("TextLayoutElement");
    ComponentRegistry::Register<CustomRawImage>("CustomRawImage");
    ComponentRegistry::Register<Empty4Raycast>("Empty4Raycast");
    ComponentRegistry::Register<TFTRadarChart>("TFTRadarChart");
    ComponentRegistry::Register<RefLayoutElement>("RefLayoutElement");
    ComponentRegistry::Register<User::CharSelector>("User.CharSelector");
    ComponentRegistry::Register<FontTestWidth>("FontTestWidth");
    ComponentRegistry::Register<ClearPlaceholder>("ClearPlaceholder");
    ComponentRegistry::Register<UIStaticTextLanguage>("UIStaticTextLanguage");
    ComponentRegistry::Register<ScrollLoopHorizontal>("ScrollLoopHorizontal");
    ComponentRegistry::Register<ScrollLoopVertical>("ScrollLoopVertical");
    ComponentRegistry::Register<ScrollLoopMultiple>("ScrollLoopMultiple");
    ComponentRegistry::Register<CenterOnChild>("CenterOnChild");
    ComponentRegistry::Register<UIEffectDepthCtrl>("UIEffectDepthCtrl");
    ComponentRegistry::Register<UIEffectAutoSortOrder>("UIEffectAutoSortOrder");
    ComponentRegistry::Register<AutoChangeBgSize>("AutoChangeBgSize");
    ComponentRegistry::Register<FontText3D>("FontText3D");
    ComponentRegistry::Register<ScreenMask>("ScreenMask");
    ComponentRegistry::Register<SetMatScreenSize>("SetMatScreenSize");
    ComponentRegistry::Register<UIImageMirror>("UIImageMirror");
    // The engine components among the names; Camera, CanvasScaler and Animator are also bound to
    // Lua by BindUtilities.
    ComponentRegistry::Register<Engine::Camera>("Engine.Camera");
    ComponentRegistry::Register<Engine::Canvas>("Engine.Canvas");
    ComponentRegistry::Register<Engine::CanvasScaler>("Engine.CanvasScaler");
    ComponentRegistry::Register<Engine::Animator>("Engine.Animator");
    ComponentRegistry::Register<Engine::MeshRenderer>("Engine.MeshRenderer");
    ComponentRegistry::Register<Engine::MeshFilter>("Engine.MeshFilter");
}

// Expects a state that can already take bindings, because most classes here name Engine::Component
// as their base, which is not bound in these functions.
void RegisterWidgetBindings(LuaState& state) {
    // Names first, then classes, then dynamic types.
    RegisterWidgetComponentTypes();
    // All nine binders work on the one state. BindTextAids names Engine::Text as CustomText's
    // base, and that class too is not bound by any of them.
    BindPointerRelays(state.L());
    BindEmoji(state.L());
    BindTextAids(state.L());
    BindUtilities(state.L());
    BindCenterOnChild(state.L());
    BindLayoutAids(state.L());
    BindMeshHelpers(state.L());
    BindWorldText(state.L());
    BindScreenMask(state.L());
    using ZenthoLua::RegisterDynamicType;
    // Each class listed was bound by one of the calls above and has its name in
    // RegisterWidgetComponentTypes. A new widget class therefore needs three entries: a name, a
    // binding and a line here.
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
    RegisterDynamicType<NewCenterOnChild>();
    RegisterDynamicType<CenterOnChild>();
    RegisterDynamicType<TextLayoutElement>();
    RegisterDynamicType<RefLayoutElement>();
    RegisterDynamicType<User::CharSelector>();
    RegisterDynamicType<FontTestWidth>();
    RegisterDynamicType<CustomRawImage>();
    RegisterDynamicType<TFTRadarChart>();
    RegisterDynamicType<FontText3D>();
    RegisterDynamicType<ScreenMask>();
}

}  // namespace Zentho::ui
