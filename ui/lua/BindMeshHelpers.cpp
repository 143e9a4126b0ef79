// Lua bindings of the mesh helpers CustomRawImage and TFTRadarChart.

#include "ui/lua/UiBindingSupport.h"

#include <cmath>
#include <limits>
#include "engine/core/ComponentRegistry.h"
#include "ui/MeshHelpers.h"

namespace Zentho::ui {

using namespace bindings;

namespace {

template <int I>
ClassBuilder& CornerProperty(ClassBuilder& b, const char* name) {
    // The getter pushes the coordinates of the corner as a new Lua value. A script moves a corner
    // by assigning the whole vector, which goes through the finite check and then SetPoint.
    return b.Property(
        name, ZFN(ZenthoLua::detail::PushVec3(L, Check<CustomRawImage>(L, 1)->point(I)); return 1;),
        ZFN(Check<CustomRawImage>(L, 1)->SetPoint(I, CheckFiniteVec3(L, 2, "point")); return 0;));
}

}  // namespace

// CustomRawImage gets its four corners through CornerProperty; TFTRadarChart is bound in one chain
// of its own.
void BindMeshHelpers(lua_State* L0) {
    // Kept in a variable because CornerProperty takes the builder by non-const reference.
    ClassBuilder b = BindClass<CustomRawImage, Engine::Component>(L0, "CustomRawImage");
    // Lua names count from 1 and the C++ corners from 0, so point1 is corner 0 and point4 below is
    // corner 3.
    CornerProperty<0>(b, "point1");
    CornerProperty<1>(b, "point2");
    CornerProperty<2>(b, "point3");
    CornerProperty<3>(b, "point4");
    using R = TFTRadarChart;
    // values is optional, and nil is not the same as an empty table: nil removes the list, {}
    // stores a list with no elements. Reading it builds a new table, so chart.values[2] = 0.5 has
    // no effect on the chart; the changed table must be assigned back. The numeric settings pass
    // through CheckFinite, which gets the property name for its message.
    BindClass<R, Engine::Component>(L0, "TFTRadarChart")
        .Property("isFill", ZFN(Push(L, Check<R>(L, 1)->isFill); return 1;),
                  ZFN(Check<R>(L, 1)->isFill = ToBool(L, 2); return 0;))
        .Property("fillPercent", ZFN(Push(L, Check<R>(L, 1)->fillPercent); return 1;),
                  ZFN(Check<R>(L, 1)->fillPercent = CheckFinite(L, 2, "fillPercent"); return 0;))
        .Property("values",
                  ZFN(
                      auto* r = Check<R>(L, 1); if (!r->values) {
                          // With no list set the script gets nil, which the setter accepts in
                          // turn, so a value that was read can be written back in either state.
                          lua_pushnil(L);
                          return 1;
                      } lua_createtable(L, static_cast<int>(r->values->size()), 0);
                      for (std::size_t i = 0; i < r->values->size(); ++i) {
                          lua_pushnumber(L, (*r->values)[i]);
                          // Shifts the index by one: the float at 0 becomes values[1] in Lua. The
                          // call also pops the number, leaving the table on top.
                          lua_rawseti(L, -2, static_cast<int>(i) + 1);
                      } return 1;),
                  ZFN(
                      auto* r = Check<R>(L, 1); if (lua_isnoneornil(L, 2)) {
                          // Returning here keeps nil away from the table check below, which would
                          // reject it.
                          r->values.reset();
                          return 0;
                      } luaL_checktype(L, 2, LUA_TTABLE);
                      std::vector<float> v; for (int i = 1; i <= static_cast<int>(lua_objlen(L, 2)); ++i) {
                          lua_rawgeti(L, 2, i);
                          // lua_isnumber also accepts a string that converts to a number, so "3.5"
                          // passes this test. For {1, 2, "x"} the loop stops at i = 3 and names
                          // element 3; the values read so far sit in the local v, and the chart
                          // keeps its former list.
                          if (!lua_isnumber(L, -1))
                              return luaL_error(L, "bad value for 'values' (element %d is not a number)", i);
                          // The stack slot is read before the pop below, and the name and index go
                          // along so that an error can point at the element.
                          const float x = ZenthoLua::detail::KeptElement(L, -1, "values", i);
                          v.push_back(x);
                          // Balances the lua_rawgeti above, so that the stack stays level however
                          // long the table is.
                          lua_pop(L, 1);
                      } r->values = std::move(v);
                      return 0;))
        .Property("angleOffset", ZFN(Push(L, Check<R>(L, 1)->angleOffset); return 1;),
                  ZFN(Check<R>(L, 1)->angleOffset = CheckFinite(L, 2, "angleOffset"); return 0;))
        .Property("useStateLine", ZFN(Push(L, Check<R>(L, 1)->useStateLine); return 1;),
                  ZFN(Check<R>(L, 1)->useStateLine = ToBool(L, 2); return 0;))
        .Property(
            "lineColor",
            ZFN(auto c = Check<R>(L, 1)->lineColor;
                ZenthoLua::detail::PushNumberFields(L, {{"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}});
                return 1;),
            ZFN(Check<R>(L, 1)->lineColor = ZenthoLua::detail::CheckKeptColor(L, 2, "lineColor"); return 0;))
        .Property("lineWidth", ZFN(Push(L, Check<R>(L, 1)->lineWidth); return 1;),
                  ZFN(Check<R>(L, 1)->lineWidth = CheckFinite(L, 2, "lineWidth"); return 0;))
        .Property("lineLength", ZFN(Push(L, Check<R>(L, 1)->lineLength); return 1;),
                  ZFN(Check<R>(L, 1)->lineLength = CheckFinite(L, 2, "lineLength"); return 0;));
}

}  // namespace Zentho::ui
