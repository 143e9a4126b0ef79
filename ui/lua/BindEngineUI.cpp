// Lua bindings of the engine UI types the widgets hand to Lua: rectangles, scroll views, graphics, sprites,
// pointer data and toolkit events.

#include "ui/lua/UiBindingSupport.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "ui/UserLoopLayout.h"

namespace Zentho::ui {

using namespace bindings;

// ClassBuilder is used directly here because going from a rectangle to its Lua base takes a call
// to transform(), not a pointer cast. The function receives the rectangle as a void pointer, so it
// must cast to exactly RectTransform before that call. The rect property has no setter and hands
// out numbers taken from a copy, so changing them in Lua does not resize the rectangle.
// SetSizeWithCurrentAnchors tests the axis before the cast to the enum: 0 and 1 pass, 2 raises an
// argument error and the size stays as it was.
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
    // The normalized positions are checked as numbers but not for range at this point, so 1.5 is
    // handed on to the ScrollRect setter. The content is read through get() because the view holds
    // it by reference.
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
    // ScrollRect is named as the base, so this class adds only canDrag to what was registered
    // above.
    BindClass<User::UserScrollRect, ScrollRect>(L0, "User.UserScrollRect")
        .Property("canDrag", ZFN(Push(L, Check<User::UserScrollRect>(L, 1)->canDrag); return 1;),
                  ZFN(Check<User::UserScrollRect>(L, 1)->canDrag = ToBool(L, 2); return 0;));
    // The flag is written straight to the field, with ToBool turning the Lua value into a bool.
    BindClass<Engine::Graphic, Engine::Component>(L0, "Engine.Graphic")
        .Property("raycastTarget", ZFN(Push(L, Check<Engine::Graphic>(L, 1)->raycastTarget); return 1;),
                  ZFN(Check<Engine::Graphic>(L, 1)->raycastTarget = ToBool(L, 2); return 0;));
    // constraintCount is tested only for being an integer here, and any limit on its value is left
    // to SetConstraintCount. Both properties write through setters, not fields, so the layout
    // group takes part in each change.
    BindClass<Engine::GridLayoutGroup, Engine::Component>(L0, "Engine.GridLayoutGroup")
        .Property("constraintCount",
                  ZFN(Push(L, Check<Engine::GridLayoutGroup>(L, 1)->constraintCount()); return 1;),
                  ZFN(Check<Engine::GridLayoutGroup>(L, 1)->SetConstraintCount(CheckInt(L, 2)); return 0;))
        .Property("cellSize", ZFN(PushVec2(L, Check<Engine::GridLayoutGroup>(L, 1)->cellSize()); return 1;),
                  ZFN(Check<Engine::GridLayoutGroup>(L, 1)->SetCellSize(CheckFiniteVec2(L, 2, "cellSize"));
                      return 0;));
    // No members are added: the entry gives sprites a type of their own in Lua, so that scripts
    // can hold them and pass them on.
    BindClass<Engine::Sprite, Engine::Object>(L0, "Engine.Sprite");
    // Pointer data is no engine object, so no base is named. New creates it with make_shared and
    // hands Lua a shared reference, which lets a script build an event itself and then set its
    // position, the one field bound here.
    BindClass<Engine::PointerEventData>(L0, "Engine.PointerEventData")
        .Static("New", ZFN(PushShared(L, std::make_shared<Engine::PointerEventData>()); return 1;))
        .Property("position", ZFN(PushVec2(L, Check<Engine::PointerEventData>(L, 1)->position); return 1;),
                  ZFN(Check<Engine::PointerEventData>(L, 1)->position = CheckFiniteVec2(L, 2, "position");
                      return 0;));
    // The template arguments are what the listeners receive: nothing for the first event, one bool
    // for the second. Each signature needs its own registered name.
    BindEvent<>(L0, "Engine.UIEvent");
    BindEvent<bool>(L0, "Engine.UIEventBool");
}

}  // namespace Zentho::ui
