// Lua bindings of the centring scroll helpers NewCenterOnChild and CenterOnChild.

#include "ui/lua/UiBindingSupport.h"

#include "engine/core/ComponentRegistry.h"
#include "ui/CenterOnChild.h"
#include "ui/PointerRelays.h"

namespace Zentho::ui {

using namespace bindings;

// L0 is the state the classes are registered in, while L in each body is the state of the calling
// script. Argument 1 is the object itself, and the returned number tells Lua how many results were
// pushed.
void BindCenterOnChild(lua_State* L0) {
    using N = NewCenterOnChild;
    using Sig = void(Engine::SceneObject*, int);
    // A direction is tested before the cast, so 2 raises an argument error and the field keeps its
    // old value; luaL_argerror does not return. Both classes share Sig, so their onCenter
    // callbacks take the same scene object and int.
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
                  ZFN(Check<N>(L, 1)->centerSpeed = CheckPositiveSpeed(L, 2, "centerSpeed"); return 0;))
        .ZENTHO_DELEGATE_FIELD(N, Sig, onCenter);
    using C = CenterOnChild;
    // In these setters the right side of the assignment runs first, so a value refused by its
    // check leaves the field as it was.
    BindClass<C, Engine::Component>(L0, "CenterOnChild")
        .Method("RestPosition", ZFN(Check<C>(L, 1)->RestPosition(); return 0;))
        .Method("SetPosByIndex", ZFN(Check<C>(L, 1)->SetPosByIndex(CheckInt(L, 2)); return 0;))
        .ZHANDLER(C, OnDrag)
        .ZHANDLER(C, OnEndDrag)
        .Property("centerSpeed", ZFN(Push(L, Check<C>(L, 1)->centerSpeed); return 1;),
                  ZFN(Check<C>(L, 1)->centerSpeed = CheckPositiveSpeed(L, 2, "centerSpeed"); return 0;))
        .Property("dragDistance", ZFN(Push(L, Check<C>(L, 1)->dragDistance); return 1;),
                  ZFN(Check<C>(L, 1)->dragDistance = CheckFinite(L, 2, "dragDistance"); return 0;))
        .ZENTHO_DELEGATE_FIELD(C, Sig, onCenter);
}

}  // namespace Zentho::ui
