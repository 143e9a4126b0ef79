/*
 * Makes the UI usable from Lua in one call. RegisterLuaBindings first registers the component
 * names, then runs the fourteen family binders on one Lua state, and in between registers the
 * dynamic types and a pusher for shared sprites. Only the binders receive the Lua state; the name,
 * dynamic type and pusher registrations take none, so they do not belong to a particular state. A
 * new widget usually needs an entry in more than one of these places, because the lists are
 * separate and do not hold the same types.
 */
#include "ui/lua/UILua.h"

#include "bind/LuaState.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/LuaBehaviour.h"
#include "runtime/lua/LuaValues.h"
#include "ui/CenterOnChild.h"
#include "ui/EmojiField.h"
#include "ui/FontText3D.h"
#include "ui/GridAndLoop.h"
#include "ui/LayoutAids.h"
#include "ui/MeshHelpers.h"
#include "ui/PointerRelays.h"
#include "ui/ScreenMask.h"
#include "ui/ScrollLoop.h"
#include "ui/TextAids.h"
#include "ui/UIDropdown.h"
#include "ui/UIListVariants.h"
#include "ui/UIUtilities.h"
#include "ui/UserLoopLayout.h"
#include "ui/lua/UiBindingSupport.h"

namespace Zentho::ui {

using namespace bindings;

// Pairs each C++ type with the string that names it. Types in the User namespace get the prefix
// "User.", engine types get "Engine.", and the widgets of this namespace stand bare, as in
// "GridAndLoop". The strings are written by hand, so renaming a C++ class does not change the name
// scripts know, and a typing error here is not caught at compile time.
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
    // No prefix here, although the User widgets around it have one: GridAndLoop is declared
    // outside that namespace.
    ComponentRegistry::Register<GridAndLoop>("GridAndLoop");
    ComponentRegistry::Register<User::UserLoopLayout>("User.UserLoopLayout");
    ComponentRegistry::Register<User::UserScrollRect>("User.UserScrollRect");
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
    // Engine components that take part under their full names. Canvas, MeshRenderer and MeshFilter
    // have a name here but no RegisterDynamicType line in RegisterLuaBindings.
    ComponentRegistry::Register<Engine::Camera>("Engine.Camera");
    ComponentRegistry::Register<Engine::Canvas>("Engine.Canvas");
    ComponentRegistry::Register<Engine::CanvasScaler>("Engine.CanvasScaler");
    ComponentRegistry::Register<Engine::Animator>("Engine.Animator");
    ComponentRegistry::Register<Engine::MeshRenderer>("Engine.MeshRenderer");
    ComponentRegistry::Register<Engine::MeshFilter>("Engine.MeshFilter");
}

// The one place the UI's binding families are registered; scripts may rely on this order.
void RegisterLuaBindings(ZenthoBind::LuaState& state) {
    // Done before any class is bound, so the names are in place for all that follows.
    RegisterComponentTypes();
    // Fetched once, so the fourteen binders below all write into the same Lua state.
    lua_State* L0 = state.L();
    // The first five families come ahead of the first block of dynamic types; the other nine
    // follow that block.
    BindEngineUI(L0);
    BindLists(L0);
    BindGrid(L0);
    BindSmallWidgets(L0);
    BindChatList(L0);
    using ZenthoLua::RegisterDynamicType;
    // Takes only a type, no name and no state. The list is not the same as the one in
    // RegisterComponentTypes: Engine::Graphic and User::UIList appear here without a name there,
    // while User::VerticalOnlyGroup has a name but no line here.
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
    // Sprites travel as shared pointers and not as plain object pointers, so they get a pusher of
    // their own. PushShared hands Lua a share in the sprite. The lambda captures nothing, so it
    // does not depend on the state being set up.
    ZenthoLua::RegisterAnyPusher<std::shared_ptr<Engine::Sprite>>(
        [](lua_State* L, const std::shared_ptr<Engine::Sprite>& s) { PushShared(L, s); });
    // Second group of families. Their dynamic types follow in the block after the last binder, so
    // a class added to one of these needs its line there too.
    BindPointerRelays(L0);
    BindEmoji(L0);
    BindTextAids(L0);
    BindUtilities(L0);
    BindCenterOnChild(L0);
    BindLayoutAids(L0);
    BindMeshHelpers(L0);
    BindWorldText(L0);
    BindScreenMask(L0);
    // Fonts and materials are shared objects and not components, which is why they are absent from
    // the names registered above.
    RegisterDynamicType<Engine::Font>();
    RegisterDynamicType<Engine::Material>();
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
