#include "ui/lua/UILua.h"

#include <string>

#include "bind/LuaFunction.h"
#include "bind/LuaState.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/DelegateFields.h"
#include "runtime/lua/LuaBehaviour.h"
#include "runtime/lua/LuaValues.h"
#include "ui/GridAndLoop.h"
#include "ui/UIDropdown.h"
#include "ui/UIListVariants.h"
#include "ui/UserLoopLayout.h"
#include "ui/lua/LuaNumbers.h"
#include "ui/lua/WidgetsLua.h"

namespace ZenthoBind {
template <>
struct Reader<Engine::SceneObject*> {
    static Engine::SceneObject* Read(lua_State* L, int idx) { return To<Engine::SceneObject>(L, idx); }
};
template <>
struct Reader<LuaBehaviour*> {
    static LuaBehaviour* Read(lua_State* L, int idx) { return To<LuaBehaviour>(L, idx); }
};
template <>
struct Pusher<Engine::RectTransform*> {
    static void Push(lua_State* L, Engine::RectTransform* v) { PushObject(L, v); }
};
template <>
struct Pusher<Engine::Transform*> {
    static void Push(lua_State* L, Engine::Transform* v) { PushObject(L, v); }
};
}  // namespace ZenthoBind

namespace Zentho::ui {

namespace {

using namespace ZenthoBind;
using Engine::SceneObject;
namespace d = ZenthoLua::detail;

// Lua functions written into callback fields are kept in the shared delegate table, so that reading the
// field gives them back; a destroyed widget's functions are dropped from it.
template <class T>
void StoreFunction(lua_State* L, T* obj, const void* field, int idx) {
    ZenthoLua::delegates::Store(L, obj, field, idx, ZenthoLua::delegates::OwnerOf(obj));
}

void PushStoredFunction(lua_State* L, const void* obj, const void* field) {
    ZenthoLua::delegates::PushStored(L, obj, field);
}

// Getter and setter of a callback field: writing takes a Lua function (or nil), reading gives it back
// while the field is still set. One tag per field keys the stored function.
template <class T, class Sig, Engine::Callback<Sig> T::*Field>
const char& DelegateTag() {
    static const char tag = 0;
    return tag;
}

template <class T, class Sig, Engine::Callback<Sig> T::*Field>
lua_CFunction SetDelegate() {
    return ZFN(auto* o = Check<T>(L, 1); if (!lua_isnoneornil(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
               o->*Field = MakeDelegate<Sig>(*LuaState::From(L), 2);
               StoreFunction(L, o, &DelegateTag<T, Sig, Field>(), 2); return 0;);
}

template <class T, class Sig, Engine::Callback<Sig> T::*Field>
lua_CFunction GetDelegate() {
    return ZFN(auto* o = Check<T>(L, 1); if (!(o->*Field)) {
        lua_pushnil(L);
        return 1;
    } PushStoredFunction(L, o, &DelegateTag<T, Sig, Field>());
               return 1;);
}

#define ZDELEGATE(T, Sig, field) \
    Property(#field, GetDelegate<T, Sig, &T::field>(), SetDelegate<T, Sig, &T::field>())

// A listener list: AddListener(fn), RemoveListener(fn), RemoveAllListeners(), Invoke(...).
template <class... A>
void BindEvent(lua_State* L0, const char* name) {
    using E = Engine::UIEvent<A...>;
    ClassBuilder(L0, Tag<E>(), name)
        .Static("New", ZFN(PushShared(L, std::make_shared<E>()); return 1;))
        .Method("AddListener",
                ZFN(luaL_checktype(L, 2, LUA_TFUNCTION);
                    Check<E>(L, 1)->AddListener(MakeDelegate<void(A...)>(*LuaState::From(L), 2)); return 0;))
        .Method(
            "RemoveListener",
            ZFN(Check<E>(L, 1)->RemoveListener(MakeDelegate<void(A...)>(*LuaState::From(L), 2)); return 0;))
        .Method("RemoveAllListeners", ZFN(Check<E>(L, 1)->RemoveAllListeners(); return 0;))
        .Property("listenerCount", ZFN(Push(L, Check<E>(L, 1)->listenerCount()); return 1;));
}

template <class T>
void PushEvent(lua_State* L, const std::shared_ptr<T>& e) {
    if (e)
        PushShared(L, e);
    else
        lua_pushnil(L);
}

template <class T>
std::shared_ptr<T> CheckEvent(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return nullptr;
    Box* b = ToBox(L, idx);
    if (!b || b->tag != &Tag<T>() || !b->holder)
        luaL_error(L, "bad argument #%d (toolkit event expected)", idx);
    return *static_cast<std::shared_ptr<T>*>(b->holder);
}

// A per-item delay: NaN, infinite, huge and negative delays are refused.
float CheckDelay(lua_State* L, int idx) {
    return CheckSpeed(L, idx, "delay");
}

// A cell size divides every position: below 1 it is refused.
int CheckCell(lua_State* L, const char* field) {
    const int v = CheckInt(L, 2, field);
    if (v < 1) luaL_error(L, "bad value for '%s' (%d, at least 1 expected)", field, v);
    return v;
}

// A count or index of the chat list that must not be negative.
int CheckCount(lua_State* L, int idx, const char* name) {
    const int v = CheckInt(L, idx, name);
    if (v < 0) luaL_error(L, "bad argument '%s' (%d, not negative expected)", name, v);
    return v;
}

void PushVec2(lua_State* L, Engine::Vec2 v) {
    d::PushVec2(L, v);
}

void BindEngineUI(lua_State* L0) {
    using Engine::RectTransform;
    using Engine::ScrollRect;
    // A UI rectangle is its object's transform as far as Lua can tell (a script passes it wherever a
    // transform is taken), as the engine's scripts expect.
    ClassBuilder(L0, Tag<RectTransform>(), "Engine.RectTransform", &Tag<Engine::Transform>(),
                 [](void* p) -> void* { return static_cast<RectTransform*>(p)->transform(); })
        .Property(
            "anchoredPosition", ZFN(PushVec2(L, Check<RectTransform>(L, 1)->anchoredPosition()); return 1;),
            ZFN(Check<RectTransform>(L, 1)->SetAnchoredPosition(CheckFiniteVec2(L, 2, "anchoredPosition"));
                return 0;))
        .Property(
            "sizeDelta", ZFN(PushVec2(L, Check<RectTransform>(L, 1)->sizeDelta()); return 1;),
            ZFN(Check<RectTransform>(L, 1)->SetSizeDelta(CheckFiniteVec2(L, 2, "sizeDelta")); return 0;))
        .Property("pivot", ZFN(PushVec2(L, Check<RectTransform>(L, 1)->pivot()); return 1;),
                  ZFN(Check<RectTransform>(L, 1)->SetPivot(CheckFiniteVec2(L, 2, "pivot")); return 0;))
        .Property(
            "anchorMin", ZFN(PushVec2(L, Check<RectTransform>(L, 1)->anchorMin()); return 1;),
            ZFN(Check<RectTransform>(L, 1)->SetAnchorMin(CheckFiniteVec2(L, 2, "anchorMin")); return 0;))
        .Property(
            "anchorMax", ZFN(PushVec2(L, Check<RectTransform>(L, 1)->anchorMax()); return 1;),
            ZFN(Check<RectTransform>(L, 1)->SetAnchorMax(CheckFiniteVec2(L, 2, "anchorMax")); return 0;))
        .Property("rect", ZFN(auto r = Check<RectTransform>(L, 1)->rect(); d::PushNumberFields(
                                  L, {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}});
                              return 1;))
        .Method("SetSizeWithCurrentAnchors",
                ZFN(int axis = CheckInt(L, 2);
                    if (axis != 0 && axis != 1) return luaL_argerror(L, 2, "axis is 0 or 1");
                    Check<RectTransform>(L, 1)->SetSizeWithCurrentAnchors(
                        static_cast<RectTransform::Axis>(axis), CheckFinite(L, 3, "size"));
                    return 0;));
    BindClass<ScrollRect, Engine::Component>(L0, "Engine.ScrollRect")
        .Property("horizontalNormalizedPosition",
                  ZFN(Push(L, Check<ScrollRect>(L, 1)->horizontalNormalizedPosition()); return 1;),
                  ZFN(Check<ScrollRect>(L, 1)->SetHorizontalNormalizedPosition(
                      CheckFinite(L, 2, "horizontalNormalizedPosition"));
                      return 0;))
        .Property("verticalNormalizedPosition",
                  ZFN(Push(L, Check<ScrollRect>(L, 1)->verticalNormalizedPosition()); return 1;),
                  ZFN(Check<ScrollRect>(L, 1)->SetVerticalNormalizedPosition(
                      CheckFinite(L, 2, "verticalNormalizedPosition"));
                      return 0;))
        .Property("content", ZFN(PushObject(L, Check<ScrollRect>(L, 1)->content.get()); return 1;),
                  ZFN(Check<ScrollRect>(L, 1)->content = CheckOpt<RectTransform>(L, 2); return 0;))
        .Method("StopMovement", ZFN(Check<ScrollRect>(L, 1)->StopMovement(); return 0;));
    BindClass<User::UserScrollRect, ScrollRect>(L0, "User.UserScrollRect")
        .Property("canDrag", ZFN(Push(L, Check<User::UserScrollRect>(L, 1)->canDrag); return 1;),
                  ZFN(Check<User::UserScrollRect>(L, 1)->canDrag = ToBool(L, 2); return 0;));
    BindClass<Engine::Graphic, Engine::Component>(L0, "Engine.Graphic")
        .Property("raycastTarget", ZFN(Push(L, Check<Engine::Graphic>(L, 1)->raycastTarget); return 1;),
                  ZFN(Check<Engine::Graphic>(L, 1)->raycastTarget = ToBool(L, 2); return 0;));
    BindClass<Engine::GridLayoutGroup, Engine::Component>(L0, "Engine.GridLayoutGroup")
        .Property("constraintCount",
                  ZFN(Push(L, Check<Engine::GridLayoutGroup>(L, 1)->constraintCount()); return 1;),
                  ZFN(Check<Engine::GridLayoutGroup>(L, 1)->SetConstraintCount(CheckInt(L, 2)); return 0;))
        .Property("cellSize", ZFN(PushVec2(L, Check<Engine::GridLayoutGroup>(L, 1)->cellSize()); return 1;),
                  ZFN(Check<Engine::GridLayoutGroup>(L, 1)->SetCellSize(CheckFiniteVec2(L, 2, "cellSize"));
                      return 0;));
    BindClass<Engine::Sprite, Engine::Object>(L0, "Engine.Sprite");
    BindClass<Engine::PointerEventData>(L0, "Engine.PointerEventData")
        .Static("New", ZFN(PushShared(L, std::make_shared<Engine::PointerEventData>()); return 1;))
        .Property("position", ZFN(PushVec2(L, Check<Engine::PointerEventData>(L, 1)->position); return 1;),
                  ZFN(Check<Engine::PointerEventData>(L, 1)->position = CheckFiniteVec2(L, 2, "position");
                      return 0;));
    BindEvent<>(L0, "Engine.UIEvent");
    BindEvent<bool>(L0, "Engine.UIEventBool");
}

template <class List>
void BindListMembers(ClassBuilder& b) {
    b.Method("DrawListDelay",
             ZFN(Check<List>(L, 1)->DrawListDelay(CheckInt(L, 2), CheckDelay(L, 3)); return 0;))
        .Method("DrawListAndSelect",
                ZFN(Check<List>(L, 1)->DrawListAndSelect(CheckInt(L, 2), CheckInt(L, 3)); return 0;))
        .Method("Redraw", ZFN(Check<List>(L, 1)->Redraw(); return 0;))
        .Method("Select", ZFN(Check<List>(L, 1)->Select(CheckInt(L, 2)); return 0;))
        .Method(
            "GetRendererPositionSameRoot",
            ZFN(d::PushVec3(L, Check<List>(L, 1)->GetRendererPositionSameRoot(CheckInt(L, 2))); return 1;))
        .Method("GetRenderer", ZFN(PushObject(L, Check<List>(L, 1)->GetRenderer(CheckInt(L, 2))); return 1;))
        .Method("GetRendererLua", ZFN(Check<List>(L, 1)->GetRendererLua(CheckInt(L, 2)).Push(L); return 1;));
}

void BindLists(lua_State* L0) {
    using User::UIList;
    {
        ClassBuilder b = BindClass<UIList, Engine::Component>(L0, "User.UIList");
        BindListMembers<UIList>(b);
        b.Method("DrawList", ZFN(Check<UIList>(L, 1)->DrawList(CheckInt(L, 2)); return 0;))
            .Property(
                "OnListDrawCompleted", ZFN(PushEvent(L, Check<UIList>(L, 1)->OnListDrawCompleted); return 1;),
                ZFN(Check<UIList>(L, 1)->OnListDrawCompleted = CheckEvent<User::ListEvent>(L, 2); return 0;))
            .ZDELEGATE(UIList, void(SceneObject*, int, int), onInitializeItem)
            .ZDELEGATE(UIList, void(LuaRef, int, int), OnLuaInitializeItem)
            .ZDELEGATE(UIList, void(SceneObject*, int, int), OnRendererClick)
            .ZDELEGATE(UIList, void(SceneObject*, int, int, bool), OnRendererSelect)
            .ZDELEGATE(UIList, void(LuaRef, int, int), OnLuaRendererClick)
            .ZDELEGATE(UIList, void(LuaRef, int, int, bool), OnLuaRendererSelect)
            .ZDELEGATE(UIList, SceneObject * (Engine::RectTransform*, int), OnWillCreateItem)
            .ZDELEGATE(UIList, void(SceneObject*, int, int), OnWillDestroyItem)
            .ZDELEGATE(UIList, bool(int), OnWillSelectItem)
            .Property(
                "listContainer", ZFN(PushObject(L, Check<UIList>(L, 1)->listContainer.get()); return 1;),
                ZFN(Check<UIList>(L, 1)->listContainer = CheckOpt<Engine::RectTransform>(L, 2); return 0;))
            .Property("DontDestroyItem", ZFN(Push(L, Check<UIList>(L, 1)->DontDestroyItem); return 1;),
                      ZFN(Check<UIList>(L, 1)->DontDestroyItem = ToBool(L, 2); return 0;))
            .Property("selectedIndex", ZFN(Push(L, Check<UIList>(L, 1)->selectedIndex()); return 1;))
            .Property("preSelectedIndex", ZFN(Push(L, Check<UIList>(L, 1)->preSelectedIndex()); return 1;))
            .Property("count", nullptr, ZFN(Check<UIList>(L, 1)->SetCount(CheckInt(L, 2)); return 0;));
    }
    using User::UILoop;
    BindClass<UILoop, UIList>(L0, "User.UILoop")
        .Method("ResetPosition", ZFN(Check<UILoop>(L, 1)->ResetPosition(); return 0;))
        .Property("rendererObject", ZFN(PushObject(L, Check<UILoop>(L, 1)->rendererObject.get()); return 1;),
                  ZFN(Check<UILoop>(L, 1)->rendererObject = CheckOpt<SceneObject>(L, 2); return 0;))
        .Property("loop", ZFN(PushObject(L, Check<UILoop>(L, 1)->loop.get()); return 1;),
                  ZFN(Check<UILoop>(L, 1)->loop = CheckOpt<GridAndLoop>(L, 2); return 0;))
        .Property("scroll", ZFN(PushObject(L, Check<UILoop>(L, 1)->scroll.get()); return 1;),
                  ZFN(Check<UILoop>(L, 1)->scroll = CheckOpt<Engine::ScrollRect>(L, 2); return 0;));
    using User::UIGrid;
    BindClass<UIGrid, UIList>(L0, "User.UIGrid")
        .Property("rendererObject", ZFN(PushObject(L, Check<UIGrid>(L, 1)->rendererObject.get()); return 1;),
                  ZFN(Check<UIGrid>(L, 1)->rendererObject = CheckOpt<SceneObject>(L, 2); return 0;))
        .Property("grid", ZFN(PushObject(L, Check<UIGrid>(L, 1)->grid.get()); return 1;),
                  ZFN(Check<UIGrid>(L, 1)->grid = CheckOpt<Engine::GridLayoutGroup>(L, 2); return 0;))
        .Property("scroll", ZFN(PushObject(L, Check<UIGrid>(L, 1)->scroll.get()); return 1;),
                  ZFN(Check<UIGrid>(L, 1)->scroll = CheckOpt<Engine::ScrollRect>(L, 2); return 0;));
    using User::UICube;
    BindClass<UICube, UIList>(L0, "User.UICube")
        .Method("DrawList", ZFN(auto* c = Check<UICube>(L, 1); if (lua_isnoneornil(L, 2)) c->DrawList();
                                else c->UIList::DrawList(CheckInt(L, 2)); return 0;))
        .Property("item_", ZFN(Push(L, Check<UICube>(L, 1)->item_); return 1;));
}

void BindGrid(lua_State* L0) {
    using G = GridAndLoop;
    BindClass<G, Engine::Component>(L0, "GridAndLoop")
        .Method("AddItem",
                ZFN(Check<G>(L, 1)->AddItem(Check<Engine::Transform>(L, 2), CheckInt(L, 3)); return 0;))
        .Method("RePosition",
                ZFN(Check<G>(L, 1)->RePosition(lua_isnoneornil(L, 2) || ToBool(L, 2)); return 0;))
        .Method("ResetPosition", ZFN(Check<G>(L, 1)->ResetPosition(); return 0;))
        .Method("SetSelectIndex",
                ZFN(auto* g = Check<G>(L, 1); const int n = lua_gettop(L) - 1;
                    if (n == 3) g->SetSelectIndex(CheckInt(L, 2, "index"), ToBool(L, 3), ToBool(L, 4));
                    else if (n == 1) g->SetSelectIndex(CheckInt(L, 2, "index")); else return luaL_error(
                        L, "SetSelectIndex takes (index) or (index, update, scrollToSelected)");
                    return 0;))
        .Method("SetScrollRectPos",
                ZFN(Check<G>(L, 1)->SetScrollRectPos(CheckFinite(L, 2, "ease")); return 0;))
        .Method("Index2RealIndex", ZFN(Push(L, Check<G>(L, 1)->Index2RealIndex(CheckInt(L, 2))); return 1;))
        .Method("SetArrangeType", ZFN(Check<G>(L, 1)->SetArrangeType(ToBool(L, 2)); return 0;))
        .Method("OnBeginDrag",
                ZFN(Check<G>(L, 1)->OnBeginDrag(*Check<Engine::PointerEventData>(L, 2)); return 0;))
        .Method("OnDrag", ZFN(Check<G>(L, 1)->OnDrag(*Check<Engine::PointerEventData>(L, 2)); return 0;))
        .Method("OnEndDrag",
                ZFN(Check<G>(L, 1)->OnEndDrag(*Check<Engine::PointerEventData>(L, 2)); return 0;))
#define ZFIELD(field, read, write)                                         \
    Property(#field, ZFN(Push(L, read(Check<G>(L, 1)->field)); return 1;), \
             ZFN(Check<G>(L, 1)->field = write; return 0;))
        .ZFIELD(isInitOnStart, , ToBool(L, 2))
        .ZFIELD(ScrollToCenterOnSelected, , ToBool(L, 2))
        .ZFIELD(EasyAnimation, , ToBool(L, 2))
        .ZFIELD(EasySpeed, , CheckSpeed(L, 2, "EasySpeed"))
        .ZFIELD(minimum, , CheckFinite(L, 2, "minimum"))
        .ZFIELD(maximum, , CheckFinite(L, 2, "maximum"))
        .ZFIELD(cell_x, , CheckCell(L, "cell_x"))
        .ZFIELD(cell_y, , CheckCell(L, "cell_y"))
        .ZFIELD(ConstraintCount, , CheckInt(L, 2))
#undef ZFIELD
        .Property("arrangeType", ZFN(Push(L, static_cast<int>(Check<G>(L, 1)->arrangeType)); return 1;),
                  ZFN(int v = CheckInt(L, 2);
                      if (v != 0 && v != 1) return luaL_argerror(L, 2, "arrangeType is 0 or 1");
                      Check<G>(L, 1)->arrangeType = static_cast<G::ArrangeType>(v); return 0;))
        .Property("dataNum", ZFN(Push(L, Check<G>(L, 1)->dataNum()); return 1;),
                  ZFN(Check<G>(L, 1)->SetDataNum(CheckInt(L, 2)); return 0;))
        .ZDELEGATE(G, void(SceneObject*, int, int), onInitializeItem)
        .ZDELEGATE(G, void(), onWrapList)
        .Property("CurrentRTrans", ZFN(PushObject(L, Check<G>(L, 1)->CurrentRTrans()); return 1;))
        .Property("CurrentScrollRect", ZFN(PushObject(L, Check<G>(L, 1)->CurrentScrollRect()); return 1;));
}

void BindSmallWidgets(lua_State* L0) {
    using User::UIDropdown;
    BindClass<User::PointerClick, Engine::Component>(L0, "User.PointerClick");
    BindClass<UIDropdown, Engine::Component>(L0, "User.UIDropdown")
        .Method("DrawList", ZFN(Check<UIDropdown>(L, 1)->DrawList(CheckInt(L, 2)); return 0;))
        .Method("OnPointerClick",
                ZFN(Engine::PointerEventData e; Check<UIDropdown>(L, 1)->OnPointerClick(e); return 0;))
        .Method("Open", ZFN(Check<UIDropdown>(L, 1)->Open(); return 0;))
        .Method("Select", ZFN(Check<UIDropdown>(L, 1)->Select(CheckInt(L, 2)); return 0;))
        .ZDELEGATE(UIDropdown, void(SceneObject*, int, int), OnRendererClick)
        .ZDELEGATE(UIDropdown, void(), OnListWillOpen)
        .ZDELEGATE(UIDropdown, void(), OnListWillClose)
        .Property("mode", ZFN(PushObject(L, Check<UIDropdown>(L, 1)->mode.get()); return 1;),
                  ZFN(Check<UIDropdown>(L, 1)->mode = CheckOpt<User::PointerClick>(L, 2); return 0;))
        .Property("list", ZFN(PushObject(L, Check<UIDropdown>(L, 1)->list.get()); return 1;),
                  ZFN(Check<UIDropdown>(L, 1)->list = CheckOpt<User::UIList>(L, 2); return 0;))
        .Property("count", ZFN(Push(L, Check<UIDropdown>(L, 1)->count); return 1;),
                  ZFN(Check<UIDropdown>(L, 1)->count = CheckInt(L, 2); return 0;))
        .Property("selectedIndex", ZFN(Push(L, Check<UIDropdown>(L, 1)->selectedIndex()); return 1;))
        .Property("onInitializeItem", nullptr,
                  ZFN(Check<UIDropdown>(L, 1)->SetOnInitializeItem(
                      MakeDelegate<void(SceneObject*, int, int)>(*LuaState::From(L), 2));
                      return 0;))
        .Property("OnRendererSelect", nullptr,
                  ZFN(Check<UIDropdown>(L, 1)->SetOnRendererSelect(
                      MakeDelegate<void(SceneObject*, int, int, bool)>(*LuaState::From(L), 2));
                      return 0;));
    using User::UISpriteSwitch;
    BindClass<UISpriteSwitch, Engine::Component>(L0, "User.UISpriteSwitch")
        .Method("Select", ZFN(Check<UISpriteSwitch>(L, 1)->Select(CheckInt(L, 2)); return 0;))
        .Property("sprites",
                  ZFN(auto& v = Check<UISpriteSwitch>(L, 1)->sprites;
                      lua_createtable(L, static_cast<int>(v.size()), 0);
                      for (std::size_t i = 0; i < v.size(); ++i) {
                          PushShared(L, v[i]);
                          lua_rawseti(L, -2, static_cast<int>(i + 1));
                      } return 1;),
                  ZFN(auto* s = Check<UISpriteSwitch>(L, 1); std::vector<std::shared_ptr<Engine::Sprite>> out;
                      if (!lua_isnoneornil(L, 2)) {
                          luaL_checktype(L, 2, LUA_TTABLE);
                          const int n = static_cast<int>(lua_objlen(L, 2));
                          for (int i = 1; i <= n; ++i) {
                              lua_rawgeti(L, 2, i);
                              Box* b = ToBox(L, -1);
                              if (!b || b->tag != &Tag<Engine::Sprite>() || !b->holder)
                                  return luaL_error(L, "sprites[%d] is not a sprite", i);
                              out.push_back(*static_cast<std::shared_ptr<Engine::Sprite>*>(b->holder));
                              lua_pop(L, 1);
                          }
                      } s->sprites = std::move(out);
                      return 0;));
    using User::UIToggle;
    BindClass<UIToggle, Engine::Component>(L0, "User.UIToggle")
        .Method("OnPointerClick",
                ZFN(Engine::PointerEventData e; Check<UIToggle>(L, 1)->OnPointerClick(e); return 0;))
        .Property(
            "onValueChanged", ZFN(PushEvent(L, Check<UIToggle>(L, 1)->onValueChanged); return 1;),
            ZFN(Check<UIToggle>(L, 1)->onValueChanged = CheckEvent<Engine::UIEvent<bool>>(L, 2); return 0;))
        .Property("active", ZFN(PushObject(L, Check<UIToggle>(L, 1)->active.get()); return 1;),
                  ZFN(Check<UIToggle>(L, 1)->active = CheckOpt<Engine::Graphic>(L, 2); return 0;))
        .Property("deactive", ZFN(PushObject(L, Check<UIToggle>(L, 1)->deactive.get()); return 1;),
                  ZFN(Check<UIToggle>(L, 1)->deactive = CheckOpt<Engine::Graphic>(L, 2); return 0;))
        .Property("isOn", ZFN(Push(L, Check<UIToggle>(L, 1)->isOn()); return 1;),
                  ZFN(Check<UIToggle>(L, 1)->SetIsOn(ToBool(L, 2)); return 0;));
}

// A page the chat list makes in one frame: beyond the layout's maxPageCount it is refused.
int CheckPage(lua_State* L, int idx) {
    const int v = CheckCount(L, idx, "pageCount");
    const int most = Check<User::UserLoopLayout>(L, 1)->maxPageCount;
    if (v > most) luaL_error(L, "bad argument 'pageCount' (%d, at most maxPageCount %d expected)", v, most);
    return v;
}

void BindChatList(lua_State* L0) {
    using User::UserLoopLayout;
    using Hook = void(LuaRef, int);
    BindClass<UserLoopLayout, Engine::Component>(L0, "User.UserLoopLayout")
        .Method("DrawList", ZFN(Check<UserLoopLayout>(L, 1)->DrawList(
                                CheckCount(L, 2, "maxCount"), CheckPage(L, 3), CheckCount(L, 4, "dataIndex"));
                                return 0;))
        .Method("DrawListAndScrollToBegin",
                ZFN(Check<UserLoopLayout>(L, 1)->DrawListAndScrollToBegin(
                    CheckCount(L, 2, "maxCount"), CheckPage(L, 3), CheckCount(L, 4, "dataIndex"));
                    return 0;))
        .Method("ClearList", ZFN(Check<UserLoopLayout>(L, 1)->ClearList(); return 0;))
        .Method("AddItem", ZFN(Check<UserLoopLayout>(L, 1)->AddItem(CheckCount(L, 2, "maxCount"),
                                                                    CheckPage(L, 3), CheckInt(L, 4));
                               return 0;))
        .Method("ScrollBottom", ZFN(Check<UserLoopLayout>(L, 1)->ScrollBottom(); return 0;))
        .Method("GetEndRealIndex", ZFN(Push(L, Check<UserLoopLayout>(L, 1)->GetEndRealIndex()); return 1;))
        .Method("GetStartRealIndex",
                ZFN(Push(L, Check<UserLoopLayout>(L, 1)->GetStartRealIndex()); return 1;))
        .Method("BottomCreate", ZFN(Check<UserLoopLayout>(L, 1)->BottomCreate(); return 0;))
        .Property(
            "maxPageCount", ZFN(Push(L, Check<UserLoopLayout>(L, 1)->maxPageCount); return 1;),
            ZFN(Check<UserLoopLayout>(L, 1)->maxPageCount = CheckCount(L, 2, "maxPageCount"); return 0;))
        .Property("alwaysScrollToEndForNew",
                  ZFN(Push(L, Check<UserLoopLayout>(L, 1)->alwaysScrollToEndForNew); return 1;),
                  ZFN(Check<UserLoopLayout>(L, 1)->alwaysScrollToEndForNew = ToBool(L, 2); return 0;))
        .ZDELEGATE(UserLoopLayout, LuaBehaviour * (Engine::Transform*, int), onWillCreateItem)
        .ZDELEGATE(UserLoopLayout, Hook, onWillDestroyItem)
        .ZDELEGATE(UserLoopLayout, Hook, onInitializeItem)
        .Property("maxDataCount", ZFN(Push(L, Check<UserLoopLayout>(L, 1)->maxDataCount()); return 1;));
}

}  // namespace

void RegisterComponentTypes() {
    using Engine::ComponentRegistry;
    ComponentRegistry::Register<Engine::RectTransform>("Engine.RectTransform");
    ComponentRegistry::Register<Engine::ScrollRect>("Engine.ScrollRect");
    ComponentRegistry::Register<Engine::GridLayoutGroup>("Engine.GridLayoutGroup");
    ComponentRegistry::Register<User::PointerClick>("User.PointerClick");
    ComponentRegistry::Register<User::UILoop>("User.UILoop");
    ComponentRegistry::Register<User::UIGrid>("User.UIGrid");
    ComponentRegistry::Register<User::UICube>("User.UICube");
    ComponentRegistry::Register<User::UIDropdown>("User.UIDropdown");
    ComponentRegistry::Register<User::UISpriteSwitch>("User.UISpriteSwitch");
    ComponentRegistry::Register<User::UIToggle>("User.UIToggle");
    ComponentRegistry::Register<User::VerticalOnlyGroup>("User.VerticalOnlyGroup");
    ComponentRegistry::Register<GridAndLoop>("GridAndLoop");
    ComponentRegistry::Register<User::UserLoopLayout>("User.UserLoopLayout");
    ComponentRegistry::Register<User::UserScrollRect>("User.UserScrollRect");
    RegisterWidgetComponentTypes();
}

void RegisterLuaBindings(LuaState& state) {
    RegisterComponentTypes();
    lua_State* L0 = state.L();
    BindEngineUI(L0);
    BindLists(L0);
    BindGrid(L0);
    BindSmallWidgets(L0);
    BindChatList(L0);
    using ZenthoLua::RegisterDynamicType;
    RegisterDynamicType<Engine::RectTransform>();
    RegisterDynamicType<Engine::ScrollRect>();
    RegisterDynamicType<User::UserScrollRect>();
    RegisterDynamicType<Engine::Graphic>();
    RegisterDynamicType<Engine::GridLayoutGroup>();
    RegisterDynamicType<User::UIList>();
    RegisterDynamicType<User::UILoop>();
    RegisterDynamicType<User::UIGrid>();
    RegisterDynamicType<User::UICube>();
    RegisterDynamicType<User::PointerClick>();
    RegisterDynamicType<User::UIDropdown>();
    RegisterDynamicType<User::UISpriteSwitch>();
    RegisterDynamicType<User::UIToggle>();
    RegisterDynamicType<GridAndLoop>();
    RegisterDynamicType<User::UserLoopLayout>();
    ZenthoLua::RegisterAnyPusher<std::shared_ptr<Engine::Sprite>>(
        [](lua_State* L, const std::shared_ptr<Engine::Sprite>& s) { PushShared(L, s); });
    RegisterWidgetBindings(state);
}

}  // namespace Zentho::ui
