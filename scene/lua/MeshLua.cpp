// Lua binding of the mesh controls (ClipMeshCtrl, SlicedMeshCtrl, Zentho.game.MeshVertexColorCtrl) and the
// value type Zentho.game.model.IntPoint (==, * and tostring compare and print values).

#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/LuaValues.h"
#include "scene/IntPoint.h"
#include "scene/MeshControls.h"

namespace Zentho::scene {

void BindMeshControls(lua_State* L0);

namespace {

using namespace ZenthoBind;
using game::model::IntPoint;

// Takes the point by value and boxes a fresh copy, so a script that changes the x of a point read
// from "zero" changes its own copy and not the constant.
void PushPoint(lua_State* L, IntPoint p) {
    PushOwned(L, std::make_unique<IntPoint>(p));
}
// Returns a reference into the Lua box, which is how the x and y setters change the script's own
// point.
IntPoint& Pt(lua_State* L, int idx) {
    return *Check<IntPoint>(L, idx);
}
float Float(lua_State* L, int idx) {
    return ZenthoLua::detail::KeptFloat(L, idx, nullptr);
}

// An int32 field from Lua: refused, never cast, when out of range.
std::int32_t Coord(lua_State* L, int idx) {
    // The test is written as a negated range so that NaN, which fails both comparisons, is refused
    // too. The check must come before the cast, because converting an out-of-range double to an
    // int is undefined in C++.
    const double v = CheckNumber(L, idx);
    if (!(v >= -2147483648.0 && v <= 2147483647.0)) luaL_argerror(L, idx, "out of range for an int32");
    // Drops the fraction towards zero: 2.9 becomes 2 and -2.9 becomes -2.
    return static_cast<std::int32_t>(v);
}

}  // namespace

void BindMeshControls(lua_State* L0) {
    BindClass<Engine::MeshFilter, Engine::Component>(L0, "Engine.MeshFilter");
    // Assigning "len" stores the field and nothing more, while SetLength goes through the
    // component's method; the sliced mesh below makes the same distinction for "len" and "high".
    BindClass<ClipMeshCtrl, Engine::Component>(L0, "ClipMeshCtrl")
        .Property("len", ZFN(Push(L, Check<ClipMeshCtrl>(L, 1)->len); return 1;),
                  ZFN(Check<ClipMeshCtrl>(L, 1)->len = Float(L, 2); return 0;))
        .Method("SetLength", ZFN(Check<ClipMeshCtrl>(L, 1)->SetLength(Float(L, 2)); return 0;));
    BindClass<SlicedMeshCtrl, Engine::Component>(L0, "SlicedMeshCtrl")
        .Property("len", ZFN(Push(L, Check<SlicedMeshCtrl>(L, 1)->len); return 1;),
                  ZFN(Check<SlicedMeshCtrl>(L, 1)->len = Float(L, 2); return 0;))
        .Property("high", ZFN(Push(L, Check<SlicedMeshCtrl>(L, 1)->high); return 1;),
                  ZFN(Check<SlicedMeshCtrl>(L, 1)->high = Float(L, 2); return 0;))
        .Method("SetLength", ZFN(Check<SlicedMeshCtrl>(L, 1)->SetLength(Float(L, 2)); return 0;))
        .Method("SetHigh", ZFN(Check<SlicedMeshCtrl>(L, 1)->SetHigh(Float(L, 2)); return 0;));
    // "meshFilter" can only be read, and "color" can only be set, as it has no getter.
    BindClass<game::MeshVertexColorCtrl, Engine::Component>(L0, "Zentho.game.MeshVertexColorCtrl")
        .Property("meshFilter",
                  ZFN(PushObject(L, Check<game::MeshVertexColorCtrl>(L, 1)->meshFilter()); return 1;))
        .Property("color", nullptr,
                  ZFN(Check<game::MeshVertexColorCtrl>(L, 1)->SetColor(
                      ZenthoLua::detail::CheckKeptColor(L, 2, "color"));
                      return 0;));
    // New gives a default point when its first argument is absent or nil; otherwise both
    // coordinates go through Coord. Operations that yield a point, such as clone and Lerp, return
    // a new box and leave their operands as they were.
    BindClass<IntPoint>(L0, "Zentho.game.model.IntPoint")
        .Static("New", ZFN(if (lua_isnoneornil(L, 1)) PushPoint(L, {});
                           else PushPoint(L, {Coord(L, 1), Coord(L, 2)}); return 1;))
        .StaticProperty("zero", ZFN(PushPoint(L, IntPoint::zero); return 1;))
        .Static("FromVector",
                ZFN(PushPoint(L, IntPoint::FromVector(ZenthoLua::detail::CheckVec2(L, 1))); return 1;))
        .Static("Lerp", ZFN(PushPoint(L, IntPoint::Lerp(Pt(L, 1), Pt(L, 2), Float(L, 3))); return 1;))
        .Property("x", ZFN(Push(L, Pt(L, 1).x); return 1;), ZFN(Pt(L, 1).x = Coord(L, 2); return 0;))
        .Property("y", ZFN(Push(L, Pt(L, 1).y); return 1;), ZFN(Pt(L, 1).y = Coord(L, 2); return 0;))
        .Method("clone", ZFN(PushPoint(L, Pt(L, 1).clone()); return 1;))
        .Method("ToString", ZFN(Push(L, Pt(L, 1).ToString()); return 1;))
        .Method("distance", ZFN(Push(L, Pt(L, 1).distance(Pt(L, 2))); return 1;))
        .Method("distance2", ZFN(Push(L, Pt(L, 1).distance2(Pt(L, 2))); return 1;))
        .Method("skillDistance", ZFN(Push(L, Pt(L, 1).skillDistance(Pt(L, 2))); return 1;));
    // Value semantics on top of the box's identity defaults.
    luaL_getmetatable(L0, "zentho.mt.Zentho.game.model.IntPoint");
    // Every push creates a separate box, so without this two points with equal coordinates would
    // compare as different. Lua consults __eq only when both operands are of the same type, so
    // comparing a point with a number is simply false.
    lua_pushcfunction(L0, ZFN(Push(L, Pt(L, 1) == Pt(L, 2)); return 1;));
    lua_setfield(L0, -2, "__eq");
    // The point has to be the left operand, as in p * 2: argument 1 is read as the point and
    // argument 2 as the factor.
    lua_pushcfunction(L0, ZFN(PushPoint(L, Pt(L, 1) * Float(L, 2)); return 1;));
    lua_setfield(L0, -2, "__mul");
    lua_pushcfunction(L0, ZFN(Push(L, Pt(L, 1).ToString()); return 1;));
    lua_setfield(L0, -2, "__tostring");
    // Removes the metatable fetched above, leaving the stack as it was found.
    lua_pop(L0, 1);
    // Only the component classes are registered here; IntPoint is a plain value that PushPoint
    // always boxes under its own class.
    ZenthoLua::RegisterDynamicType<Engine::MeshFilter>();
    ZenthoLua::RegisterDynamicType<ClipMeshCtrl>();
    ZenthoLua::RegisterDynamicType<SlicedMeshCtrl>();
    ZenthoLua::RegisterDynamicType<game::MeshVertexColorCtrl>();
}

}  // namespace Zentho::scene
