// Lua bindings of the item lists User.UIList and its variants UILoop, UIGrid and UICube.

#include "ui/lua/UiBindingSupport.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "ui/GridAndLoop.h"
#include "ui/UIDropdown.h"
#include "ui/UIListVariants.h"
#include "ui/UserLoopLayout.h"

namespace Zentho::ui {

using namespace bindings;

namespace {

// A list's count: past User.UIList.kMaxCount it is refused.
int CheckListCount(lua_State* L, int idx) {
    // The draw methods and the count setter below all go through this helper, so a count meets the
    // same limit whichever way it comes in. The limit's name is passed along with its value.
    return CheckCountAtMost(L, idx, "count", User::UIList::kMaxCount, "User.UIList.kMaxCount");
}

// A per-item delay: NaN, infinite, huge and negative delays are refused.
float CheckDelay(lua_State* L, int idx) {
    // The range rule is that of CheckSpeed, which only gets another field name here. A change to
    // CheckSpeed therefore changes which delays are accepted.
    return CheckSpeed(L, idx, "delay");
}

// Adds the members that work on a list type given as template argument. List decides which type
// Check asks for at stack index 1. The builder is taken by reference, so the methods land in the
// class the caller has already begun. Counts are bounded by CheckListCount, but the indexes for
// Select, GetRenderer and the others are read as plain integers and go to the list without a range
// test.
template <class List>
void BindListMembers(ClassBuilder& b) {
    // Arguments follow the object: for DrawListDelay the count is at 2 and the delay at 3, for
    // DrawListAndSelect the count is at 2 and the index to select at 3. GetRendererLua differs
    // from its neighbours in that the returned value pushes itself onto the stack.
    b.Method("DrawListDelay",
             ZFN(Check<List>(L, 1)->DrawListDelay(CheckListCount(L, 2), CheckDelay(L, 3)); return 0;))
        .Method("DrawListAndSelect",
                ZFN(Check<List>(L, 1)->DrawListAndSelect(CheckListCount(L, 2), CheckInt(L, 3)); return 0;))
        .Method("Redraw", ZFN(Check<List>(L, 1)->Redraw(); return 0;))
        .Method("Select", ZFN(Check<List>(L, 1)->Select(CheckInt(L, 2)); return 0;))
        .Method(
            "GetRendererPositionSameRoot",
            ZFN(d::PushVec3(L, Check<List>(L, 1)->GetRendererPositionSameRoot(CheckInt(L, 2))); return 1;))
        .Method("GetRenderer", ZFN(PushObject(L, Check<List>(L, 1)->GetRenderer(CheckInt(L, 2))); return 1;))
        .Method("GetRendererLua", ZFN(Check<List>(L, 1)->GetRendererLua(CheckInt(L, 2)).Push(L); return 1;));
}

}  // namespace

// UIList is bound ahead of UILoop, UIGrid and UICube, which name it as their base class and add
// just their own members here.
void BindLists(lua_State* L0) {
    using User::UIList;
    {
        // The builder needs a name, because BindListMembers takes a non-const reference and a
        // temporary cannot bind to that. The braces keep b out of reach of the classes that
        // follow.
        ClassBuilder b = BindClass<UIList, Engine::Component>(L0, "User.UIList");
        BindListMembers<UIList>(b);
        // The hooks come in two forms: those with a SceneObject* pass the engine object, those
        // with a LuaRef pass a Lua value. Two of the hooks return something to the list:
        // OnWillCreateItem a SceneObject*, OnWillSelectItem a bool. count has no getter, and its
        // setter calls SetCount instead of storing a field. selectedIndex and preSelectedIndex can
        // be read but not assigned; a script changes the selection through Select or
        // DrawListAndSelect.
        b.Method("DrawList", ZFN(Check<UIList>(L, 1)->DrawList(CheckListCount(L, 2)); return 0;))
            .Property(
                "OnListDrawCompleted", ZFN(PushEvent(L, Check<UIList>(L, 1)->OnListDrawCompleted); return 1;),
                ZFN(Check<UIList>(L, 1)->OnListDrawCompleted = CheckEvent<User::ListEvent>(L, 2); return 0;))
            .ZENTHO_DELEGATE_FIELD(UIList, void(SceneObject*, int, int), onInitializeItem)
            .ZENTHO_DELEGATE_FIELD(UIList, void(LuaRef, int, int), OnLuaInitializeItem)
            .ZENTHO_DELEGATE_FIELD(UIList, void(SceneObject*, int, int), OnRendererClick)
            .ZENTHO_DELEGATE_FIELD(UIList, void(SceneObject*, int, int, bool), OnRendererSelect)
            .ZENTHO_DELEGATE_FIELD(UIList, void(LuaRef, int, int), OnLuaRendererClick)
            .ZENTHO_DELEGATE_FIELD(UIList, void(LuaRef, int, int, bool), OnLuaRendererSelect)
            .ZENTHO_DELEGATE_FIELD(UIList, SceneObject * (Engine::RectTransform*, int), OnWillCreateItem)
            .ZENTHO_DELEGATE_FIELD(UIList, void(SceneObject*, int, int), OnWillDestroyItem)
            .ZENTHO_DELEGATE_FIELD(UIList, bool(int), OnWillSelectItem)
            .Property(
                "listContainer", ZFN(PushObject(L, Check<UIList>(L, 1)->listContainer.get()); return 1;),
                ZFN(Check<UIList>(L, 1)->listContainer = CheckOpt<Engine::RectTransform>(L, 2); return 0;))
            .Property("DontDestroyItem", ZFN(Push(L, Check<UIList>(L, 1)->DontDestroyItem); return 1;),
                      ZFN(Check<UIList>(L, 1)->DontDestroyItem = ToBool(L, 2); return 0;))
            .Property("selectedIndex", ZFN(Push(L, Check<UIList>(L, 1)->selectedIndex()); return 1;))
            .Property("preSelectedIndex", ZFN(Push(L, Check<UIList>(L, 1)->preSelectedIndex()); return 1;))
            .Property("count", nullptr, ZFN(Check<UIList>(L, 1)->SetCount(CheckListCount(L, 2)); return 0;));
    }
    using User::UILoop;
    // The loop property expects a GridAndLoop component, the class bound by BindGrid. The three
    // properties store references and trigger nothing by themselves, so assigning them does not
    // redraw the list.
    BindClass<UILoop, UIList>(L0, "User.UILoop")
        .Method("ResetPosition", ZFN(Check<UILoop>(L, 1)->ResetPosition(); return 0;))
        .Property("rendererObject", ZFN(PushObject(L, Check<UILoop>(L, 1)->rendererObject.get()); return 1;),
                  ZFN(Check<UILoop>(L, 1)->rendererObject = CheckOpt<SceneObject>(L, 2); return 0;))
        .Property("loop", ZFN(PushObject(L, Check<UILoop>(L, 1)->loop.get()); return 1;),
                  ZFN(Check<UILoop>(L, 1)->loop = CheckOpt<GridAndLoop>(L, 2); return 0;))
        .Property("scroll", ZFN(PushObject(L, Check<UILoop>(L, 1)->scroll.get()); return 1;),
                  ZFN(Check<UILoop>(L, 1)->scroll = CheckOpt<Engine::ScrollRect>(L, 2); return 0;));
    using User::UIGrid;
    // Has the same shape as UILoop, with a GridLayoutGroup in place of the loop and no
    // ResetPosition.
    BindClass<UIGrid, UIList>(L0, "User.UIGrid")
        .Property("rendererObject", ZFN(PushObject(L, Check<UIGrid>(L, 1)->rendererObject.get()); return 1;),
                  ZFN(Check<UIGrid>(L, 1)->rendererObject = CheckOpt<SceneObject>(L, 2); return 0;))
        .Property("grid", ZFN(PushObject(L, Check<UIGrid>(L, 1)->grid.get()); return 1;),
                  ZFN(Check<UIGrid>(L, 1)->grid = CheckOpt<Engine::GridLayoutGroup>(L, 2); return 0;))
        .Property("scroll", ZFN(PushObject(L, Check<UIGrid>(L, 1)->scroll.get()); return 1;),
                  ZFN(Check<UIGrid>(L, 1)->scroll = CheckOpt<Engine::ScrollRect>(L, 2); return 0;));
    using User::UICube;
    // DrawList picks its path by the argument. Missing or nil calls the form of UICube without a
    // count; a number goes to UIList::DrawList after the count check. DrawList(0) takes the second
    // path, as 0 is not nil. The qualified name calls the base version directly and bypasses any
    // override, so dropping the UIList:: part could change which function runs.
    BindClass<UICube, UIList>(L0, "User.UICube")
        .Method("DrawList", ZFN(auto* c = Check<UICube>(L, 1); if (lua_isnoneornil(L, 2)) c->DrawList();
                                else c->UIList::DrawList(CheckListCount(L, 2)); return 0;))
        .Property("item_", ZFN(Push(L, Check<UICube>(L, 1)->item_); return 1;));
}

}  // namespace Zentho::ui
