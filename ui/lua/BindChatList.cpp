// Lua bindings of the paged chat list User.UserLoopLayout.

#include "ui/lua/UiBindingSupport.h"

#include "engine/core/ComponentRegistry.h"
#include "ui/GridAndLoop.h"
#include "ui/UIDropdown.h"
#include "ui/UIListVariants.h"
#include "ui/UserLoopLayout.h"

namespace Zentho::ui {

using namespace bindings;

namespace {

// A count or index of the chat list that must not be negative.
int CheckCount(lua_State* L, int idx, const char* name) {
    // The name is passed along so that the error a script sees tells which argument was wrong.
    const int v = CheckInt(L, idx, name);
    // luaL_error does not return, so a negative value never reaches the list. Zero is accepted.
    if (v < 0) luaL_error(L, "bad argument '%s' (%d, not negative expected)", name, v);
    return v;
}

// A page the chat list makes in one frame: beyond the layout's maxPageCount it is refused.
int CheckPage(lua_State* L, int idx) {
    const int v = CheckCount(L, idx, "pageCount");
    // The limit is read from the list in argument 1 at the time of the call, so a script that
    // needs larger pages must raise maxPageCount before it draws.
    const int most = Check<User::UserLoopLayout>(L, 1)->maxPageCount;
    // With maxPageCount 20, a page of 20 passes and 21 raises an error; -1 has already been
    // stopped by CheckCount. With a limit of 0 only an empty page passes.
    if (v > most) luaL_error(L, "bad argument 'pageCount' (%d, at most maxPageCount %d expected)", v, most);
    return v;
}

}  // namespace

// The counts are tested while the arguments are being built, so a bad one raises its error before
// the list method is entered. When several are bad, which one is reported is not fixed, because
// C++ leaves the order of argument evaluation open.
void BindChatList(lua_State* L0) {
    using User::UserLoopLayout;
    using Hook = void(LuaRef, int);
    // AddItem takes its last argument through CheckInt, so unlike the dataIndex of DrawList it is
    // not tested for being negative here. maxDataCount has a getter only: scripts change it
    // through the list's methods, not by assignment.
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
        .ZENTHO_DELEGATE_FIELD(UserLoopLayout, LuaBehaviour * (Engine::Transform*, int), onWillCreateItem)
        .ZENTHO_DELEGATE_FIELD(UserLoopLayout, Hook, onWillDestroyItem)
        .ZENTHO_DELEGATE_FIELD(UserLoopLayout, Hook, onInitializeItem)
        .Property("maxDataCount", ZFN(Push(L, Check<UserLoopLayout>(L, 1)->maxDataCount()); return 1;));
}

}  // namespace Zentho::ui
