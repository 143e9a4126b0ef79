#include "ui/lua/WidgetsLua.h"

#include "engine/core/ComponentRegistry.h"
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/DelegateFields.h"
#include "runtime/lua/LuaValues.h"
#include "ui/PointerRelays.h"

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

#undef ZHANDLER

}  // namespace

void RegisterWidgetComponentTypes() {
    using Engine::ComponentRegistry;
    ComponentRegistry::Register<EventListener>("EventListener");
    ComponentRegistry::Register<MonoClickListener>("MonoClickListener");
    ComponentRegistry::Register<EmptyClickClose>("EmptyClickClose");
    ComponentRegistry::Register<BtnScaleEffect>("BtnScaleEffect");
}

void RegisterWidgetBindings(LuaState& state) {
    RegisterWidgetComponentTypes();
    BindPointerRelays(state.L());
    using ZenthoLua::RegisterDynamicType;
    RegisterDynamicType<EventListener>();
    RegisterDynamicType<MonoClickListener>();
    RegisterDynamicType<EmptyClickClose>();
}

}  // namespace Zentho::ui
