// The gesture record as Lua listeners of the touch events receive it (Engine.Gesture, read-only).

#include "engine/input/GestureRecognizer.h"
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/LuaValues.h"

namespace Zentho::scene {

// External linkage, unlike the helper below: code in another translation unit can reach it by
// declaring this same signature in this namespace. A changed parameter list would then show up
// only when linking.
void BindGesture(lua_State* L0);

namespace {
using namespace ZenthoBind;
using Engine::Gesture;
// Fetches the receiver for the bindings below from stack slot 1, where a Lua colon call puts it.
// The result is const, so a binding can read the record but not write it, and it is a reference,
// to be used only within the current call.
const Gesture& G(lua_State* L) {
    return *Check<Gesture>(L, 1);
}
}  // namespace

// Properties are given a getter and no setter, which is what makes the record read-only. A getter
// pushes one value and returns 1, the number of results Lua takes from the stack.
void BindGesture(lua_State* L0) {
    using ZenthoLua::detail::PushVec2;
    // Method arguments start at index 2 because the receiver holds index 1; IsInRect therefore
    // reads 2 to 5, and the braces fix that reading order from left to right. The swipe direction
    // crosses as a plain integer, so scripts compare it with numbers. GetTouchToWorldPoint pushes
    // nil when no point results, so a script has to test for nil before using the vector.
    BindClass<Gesture>(L0, "Engine.Gesture")
        .Property("fingerIndex", ZFN(Push(L, G(L).fingerIndex); return 1;))
        .Property("touchCount", ZFN(Push(L, G(L).touchCount); return 1;))
        .Property("startPosition", ZFN(PushVec2(L, G(L).startPosition); return 1;))
        .Property("position", ZFN(PushVec2(L, G(L).position); return 1;))
        .Property("deltaPosition", ZFN(PushVec2(L, G(L).deltaPosition); return 1;))
        .Property("actionTime", ZFN(Push(L, G(L).actionTime); return 1;))
        .Property("deltaTime", ZFN(Push(L, G(L).deltaTime); return 1;))
        .Property("swipe", ZFN(Push(L, static_cast<int>(G(L).swipe)); return 1;))
        .Property("swipeLength", ZFN(Push(L, G(L).swipeLength); return 1;))
        .Property("swipeVector", ZFN(PushVec2(L, G(L).swipeVector); return 1;))
        .Property("deltaPinch", ZFN(Push(L, G(L).deltaPinch); return 1;))
        .Property("twistAngle", ZFN(Push(L, G(L).twistAngle); return 1;))
        .Property("twoFingerDistance", ZFN(Push(L, G(L).twoFingerDistance); return 1;))
        .Property("isOverReservedArea", ZFN(Push(L, G(L).isOverReservedArea); return 1;))
        .Property("pickedObject", ZFN(ZenthoLua::PushEngineObject(L, G(L).pickedObject.get()); return 1;))
        .Property("pickedCamera", ZFN(ZenthoLua::PushEngineObject(L, G(L).pickedCamera.get()); return 1;))
        .Property("isGuiCamera", ZFN(Push(L, G(L).isGuiCamera); return 1;))
        .Property("selection", ZFN(ZenthoLua::PushEngineObject(L, G(L).selection.get()); return 1;))
        .Method("GetTouchToWorldPoint",
                ZFN(auto p = G(L).GetTouchToWorldPoint(static_cast<float>(CheckNumber(L, 2)));
                    if (p) ZenthoLua::detail::PushVec3(L, *p); else lua_pushnil(L); return 1;))
        .Method("GetSwipeOrDragAngle", ZFN(Push(L, G(L).GetSwipeOrDragAngle()); return 1;))
        .Method("IsInRect", ZFN(const Gesture& g = G(L); Engine::Rect r{
                                static_cast<float>(CheckNumber(L, 2)), static_cast<float>(CheckNumber(L, 3)),
                                static_cast<float>(CheckNumber(L, 4)), static_cast<float>(CheckNumber(L, 5))};
                                Push(L, g.IsInRect(r)); return 1;))
        .Method("NormalizedPosition", ZFN(PushVec2(L, G(L).NormalizedPosition()); return 1;));
    // Each listener gets its own copy of the record.
    ZenthoLua::RegisterAnyPusher<Gesture>(
        [](lua_State* L, const Gesture& g) { PushOwned(L, std::make_unique<Gesture>(g)); });
}

}  // namespace Zentho::scene
