// Lua bindings of the recycling grid GridAndLoop.

#include "ui/lua/UiBindingSupport.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "ui/GridAndLoop.h"
#include "ui/UIListVariants.h"
#include "ui/UserLoopLayout.h"

namespace Zentho::ui {

using namespace bindings;

namespace {

// A cell size divides every position: below 1 it is refused.
int CheckCell(lua_State* L, const char* field) {
    // A property setter gets the object at stack index 1 and the new value at index 2, which is
    // why the index is fixed here; this helper does not fit a plain function argument.
    const int v = CheckInt(L, 2, field);
    // luaL_error does not return, so a refused size never reaches the assignment in the setter.
    // Setting cell_x to 0 raises "bad value for 'cell_x' (0, at least 1 expected)" and leaves the
    // field as it was.
    if (v < 1) luaL_error(L, "bad value for '%s' (%d, at least 1 expected)", field, v);
    return v;
}

}  // namespace

// Each callback reads the grid from stack index 1 and its arguments from index 2 on, and returns
// the number of values it has pushed: 0 for setters and actions, 1 for getters. A callback that
// pushes a value but returns 0 would give the script nothing.
void BindGrid(lua_State* L0) {
    using G = GridAndLoop;
    // RePosition treats a missing or nil argument as true. SetSelectIndex goes by lua_gettop less
    // the object, so an explicit nil counts: (4) and (4, nil, nil) are accepted, (4, true) is an
    // error. ZFIELD uses one token as both Lua name and C++ member, so renaming a member renames
    // the script property too; its empty read argument leaves the value unconverted. arrangeType
    // is tested for 0 or 1 before the cast, which would itself let other numbers through. dataNum
    // is written through SetDataNum, not as a plain field.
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
        .ZFIELD(EasySpeed, , CheckPositiveSpeed(L, 2, "EasySpeed"))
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
        .ZENTHO_DELEGATE_FIELD(G, void(SceneObject*, int, int), onInitializeItem)
        .ZENTHO_DELEGATE_FIELD(G, void(), onWrapList)
        .Property("CurrentRTrans", ZFN(PushObject(L, Check<G>(L, 1)->CurrentRTrans()); return 1;))
        .Property("CurrentScrollRect", ZFN(PushObject(L, Check<G>(L, 1)->CurrentScrollRect()); return 1;));
}

}  // namespace Zentho::ui
