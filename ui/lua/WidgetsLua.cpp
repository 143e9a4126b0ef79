#include "ui/lua/WidgetsLua.h"

#include "engine/core/ComponentRegistry.h"
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/DelegateFields.h"
#include "runtime/lua/LuaValues.h"
#include "ui/EmojiField.h"
#include "ui/PointerRelays.h"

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

#undef ZHANDLER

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

}  // namespace

void RegisterWidgetComponentTypes() {
    using Engine::ComponentRegistry;
    ComponentRegistry::Register<EventListener>("EventListener");
    ComponentRegistry::Register<MonoClickListener>("MonoClickListener");
    ComponentRegistry::Register<EmptyClickClose>("EmptyClickClose");
    ComponentRegistry::Register<BtnScaleEffect>("BtnScaleEffect");
    ComponentRegistry::Register<EmojiField>("EmojiField");
    ComponentRegistry::Register<EmojiInputField>("EmojiInputField");
}

void RegisterWidgetBindings(LuaState& state) {
    RegisterWidgetComponentTypes();
    BindPointerRelays(state.L());
    BindEmoji(state.L());
    using ZenthoLua::RegisterDynamicType;
    RegisterDynamicType<EventListener>();
    RegisterDynamicType<MonoClickListener>();
    RegisterDynamicType<EmptyClickClose>();
    RegisterDynamicType<EmojiField>();
}

}  // namespace Zentho::ui
