// Lua bindings of the pointer relays EventListener, MonoClickListener and EmptyClickClose.

#include "ui/lua/UiBindingSupport.h"

#include "engine/core/ComponentRegistry.h"
#include "ui/LayoutAids.h"
#include "ui/PointerRelays.h"
#include "ui/TextAids.h"

namespace Zentho::ui {

using namespace bindings;

// The aliases state what a handler receives: Ev the pointer event, Obj just the scene object, Base
// the general event data. They are shared by the delegate fields below, so a change to one alias
// affects all the fields that use it.
void BindPointerRelays(lua_State* L0) {
    using E = EventListener;
    using Ev = void(Engine::PointerEventData&);
    using Obj = void(Engine::SceneObject*);
    using Base = void(Engine::BaseEventData&);
    // Get is static and takes the scene object at stack index 1, where methods have their own
    // object. onEnter and onExit pass the scene object, not the event, and onRepeat passes a bool.
    // durationThreshold goes through CheckSpeed, the check also used for list delays.
    // isPointerDown and longPressTriggered have no setter, so scripts can watch the press state
    // but not alter it.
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
                  ZFN(Check<E>(L, 1)->durationThreshold = CheckSpeed(L, 2, "durationThreshold"); return 0;))
        .Property("isPointerDown", ZFN(Push(L, Check<E>(L, 1)->isPointerDown); return 1;))
        .Property("longPressTriggered", ZFN(Push(L, Check<E>(L, 1)->longPressTriggered); return 1;));

    // onClick here hands over a scene object, whereas the onClick of EventListener hands over the
    // pointer event. A Lua handler cannot be moved between the two unchanged.
    BindClass<MonoClickListener, Engine::Component>(L0, "MonoClickListener")
        .ZENTHO_DELEGATE_FIELD(MonoClickListener, Obj, onClick);

    using C = EmptyClickClose;
    // Unlike the flag of EventListener, IsPointerDown can be assigned from a script. OnClose has a
    // getter alone: a script reaches the shared event but cannot put another in its place, while
    // OnClosePanel is a delegate field.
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

}  // namespace Zentho::ui
