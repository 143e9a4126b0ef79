// Lua binding of uiext.ClickListener, the click relay: its click, press and pointer handlers are delegate
// fields a script sets.

#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/DelegateFields.h"
#include "runtime/lua/LuaBehaviour.h"
#include "runtime/lua/LuaValues.h"

namespace ZenthoLua {

using namespace ZenthoBind;

// Exposes the click relay to Lua as a component class. Scripts install handlers by assigning
// functions to the delegate fields, and they can also drive the relay themselves: Click needs no
// event, while the OnPointer methods feed it a pointer event as the engine would. Each call is
// forwarded straight to the C++ object, so the binding keeps no state of its own.
void BindClickListener(LuaState& state) {
    // L0 serves only for registration. The handler bodies below use the L of their own call, which
    // can be a coroutine's state rather than this one.
    lua_State* L0 = state.L();
    using uiext::ClickListener;
    using ObjSig = void(Engine::SceneObject*);
    using EvSig = void(Engine::PointerEventData&);
    // The signature given to a field fixes what its Lua handler receives: the scene object for
    // onClick and onPress, the pointer event for the other five.
    BindClass<ClickListener, Engine::Component>(L0, "uiext.ClickListener")
        .Method("Click", ZFN(Check<ClickListener>(L, 1)->Click(); return 0;))
        .ZENTHO_DELEGATE_FIELD(ClickListener, ObjSig, onClick)
        .ZENTHO_DELEGATE_FIELD(ClickListener, ObjSig, onPress)
        .ZENTHO_DELEGATE_FIELD(ClickListener, EvSig, onClickEvent)
        .ZENTHO_DELEGATE_FIELD(ClickListener, EvSig, onDown)
        .ZENTHO_DELEGATE_FIELD(ClickListener, EvSig, onUp)
        .ZENTHO_DELEGATE_FIELD(ClickListener, EvSig, onEnter)
        .ZENTHO_DELEGATE_FIELD(ClickListener, EvSig, onExit)
        .Method("OnPointerClick",
                ZFN(Check<ClickListener>(L, 1)->OnPointerClick(*Check<Engine::PointerEventData>(L, 2));
                    return 0;))
        .Method(
            "OnPointerDown",
            ZFN(Check<ClickListener>(L, 1)->OnPointerDown(*Check<Engine::PointerEventData>(L, 2)); return 0;))
        .Method(
            "OnPointerUp",
            ZFN(Check<ClickListener>(L, 1)->OnPointerUp(*Check<Engine::PointerEventData>(L, 2)); return 0;))
        .Method("OnPointerEnter",
                ZFN(Check<ClickListener>(L, 1)->OnPointerEnter(*Check<Engine::PointerEventData>(L, 2));
                    return 0;))
        .Method("OnPointerExit",
                ZFN(Check<ClickListener>(L, 1)->OnPointerExit(*Check<Engine::PointerEventData>(L, 2));
                    return 0;));

    RegisterDynamicType<uiext::ClickListener>();
}

}  // namespace ZenthoLua
