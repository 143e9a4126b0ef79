// Lua bindings of the maths utilities: MathUtil and the quaternion maths (tables in, plain numbers out:
// each out value has a placeholder argument and comes back as an extra result).

#include "foundation/MathUtil.h"
#include "foundation/RewriteQuaternion.h"
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/LuaValues.h"

namespace ZenthoLua {

using namespace ZenthoBind;
using namespace Zentho::util;
using Rewrite::Quaternion;

namespace {

// Pushes the components in the fixed order x, y, z, w and returns 4, the number of Lua results.
// The bindings below return this value directly, so the pushes and the count must change together.
// The results are new values on top of the stack; the placeholder arguments under them are not
// written to.
int PushQuat(lua_State* L, Engine::Quat q) {
    Push(L, q.x);
    Push(L, q.y);
    Push(L, q.z);
    Push(L, q.w);
    return 4;
}

// Quaternion operations are called with an exact argument count: ins then one placeholder per out value.
void Arity(lua_State* L, int n) {
    // The expected count is the number of inputs plus the number of out values. Lerp, for example,
    // has three inputs and four quaternion components, so it passes 7. An explicit nil still
    // counts in lua_gettop, so a nil placeholder is accepted while a missing one is not.
    // luaL_error does not return, so nothing after a failed check in a binding runs.
    if (lua_gettop(L) != n)
        luaL_error(L, "wrong number of arguments: %d given, %d expected", lua_gettop(L), n);
}

}  // namespace

// Fills two separate static tables, one for MathUtil and one for the quaternion functions. L0 is
// used only for the registration here; the function bodies work on their own L, the state that
// makes the call.
void BindMaths(LuaState& state) {
    lua_State* L0 = state.L();
    // These entries have no Arity call and no placeholders: arguments are read by position, and
    // each function returns exactly one result. Vector results count as one value too, unlike the
    // quaternion results below, which are spread over several.
    BindStatic(L0, "Zentho.util.MathUtil")
        .Static("Cos", ZFN(Push(L, MathUtil::Cos(CheckFloat(L, 1))); return 1;))
        .Static("Sin", ZFN(Push(L, MathUtil::Sin(CheckFloat(L, 1))); return 1;))
        .Static("AxesTransfer",
                ZFN(detail::PushVec3(L, MathUtil::AxesTransfer(detail::CheckVec3(L, 1), CheckFloat(L, 2)));
                    return 1;))
        .Static("AxesTransfer2",
                ZFN(detail::PushVec2(L, MathUtil::AxesTransfer2(detail::CheckVec2(L, 1), CheckFloat(L, 2)));
                    return 1;))
        .Static("Cross",
                ZFN(Push(L, MathUtil::Cross(detail::CheckVec3(L, 1), detail::CheckVec3(L, 2))); return 1;))
        .Static(
            "RandPos",
            ZFN(detail::PushVec3(L, MathUtil::RandPos(detail::CheckVec3(L, 1), CheckFloat(L, 2))); return 1;))
        .Static("RandomInt", ZFN(Push(L, MathUtil::RandomInt(CheckInt(L, 1), CheckInt(L, 2))); return 1;))
        .Static("RandomFloat",
                ZFN(Push(L, MathUtil::RandomFloat(CheckFloat(L, 1), CheckFloat(L, 2))); return 1;))
        .Alias("MathUtil");

    // Angle and Dot return one number and take no placeholders, so their arity is just the two
    // inputs. ToEuler and eulerAngles expect 4, one input plus three outs, and return 3. The forms
    // SetFromToRotation and SetLookRotation check a quaternion at index 1 but do not use its
    // value, so their real inputs start at index 2: 1 + 2 + 4 gives 7. ToAngleAxis likewise checks
    // a number and a vector at indexes 2 and 3 before its four placeholders, then returns the
    // angle followed by the axis.
    BindStatic(L0, "Rewrite.Quaternion")
        .Static("Angle",
                ZFN(Arity(L, 2); Push(L, Quaternion::Angle(detail::CheckQuat(L, 1), detail::CheckQuat(L, 2)));
                    if (lua_isnil(L, 1) || lua_isnil(L, 2)) {
                        // A nil on either side makes the angle 0 whatever was computed. Arity has
                        // fixed the argument count at 2, so the computed angle sits at index 3 and
                        // indexes 1 and 2 still name the arguments when they are tested. Popping
                        // one value and pushing 0 leaves a single result, which matches the return
                        // 1 shared by both paths.
                        lua_pop(L, 1);
                        Push(L, 0);
                    } return 1;))
        .Static("Dot",
                ZFN(Arity(L, 2); Push(L, Quaternion::Dot(detail::CheckQuat(L, 1), detail::CheckQuat(L, 2)));
                    return 1;))
        .Static("AngleAxis", ZFN(Arity(L, 6); return PushQuat(
                                     L, Quaternion::AngleAxis(CheckFloat(L, 1), detail::CheckVec3(L, 2)));))
        .Static("Euler",
                ZFN(Arity(L, 7); return PushQuat(
                        L, Quaternion::Euler(CheckFloat(L, 1), CheckFloat(L, 2), CheckFloat(L, 3)));))
        .Static("FromToRotation",
                ZFN(Arity(L, 6); return PushQuat(
                        L, Quaternion::FromToRotation(detail::CheckVec3(L, 1), detail::CheckVec3(L, 2)));))
        .Static("Inverse",
                ZFN(Arity(L, 5); return PushQuat(L, Quaternion::Inverse(detail::CheckQuat(L, 1)));))
        .Static("Lerp", ZFN(Arity(L, 7);
                            return PushQuat(L, Quaternion::Lerp(detail::CheckQuat(L, 1),
                                                                detail::CheckQuat(L, 2), CheckFloat(L, 3)));))
        .Static("LerpUnclamped",
                ZFN(Arity(L, 7); return PushQuat(
                        L, Quaternion::LerpUnclamped(detail::CheckQuat(L, 1), detail::CheckQuat(L, 2),
                                                     CheckFloat(L, 3)));))
        .Static("Slerp", ZFN(Arity(L, 7); return PushQuat(
                                 L, Quaternion::Slerp(detail::CheckQuat(L, 1), detail::CheckQuat(L, 2),
                                                      CheckFloat(L, 3)));))
        .Static("SlerpUnclamped",
                ZFN(Arity(L, 7); return PushQuat(
                        L, Quaternion::SlerpUnclamped(detail::CheckQuat(L, 1), detail::CheckQuat(L, 2),
                                                      CheckFloat(L, 3)));))
        .Static("LookRotation",
                ZFN(Arity(L, 6); return PushQuat(
                        L, Quaternion::LookRotation(detail::CheckVec3(L, 1), detail::CheckVec3(L, 2)));))
        .Static("Normalize",
                ZFN(Arity(L, 5); return PushQuat(L, Quaternion::Normalize(detail::CheckQuat(L, 1)));))
        .Static("SetNormalize",
                ZFN(Arity(L, 5); return PushQuat(L, Quaternion::Normalize(detail::CheckQuat(L, 1)));))
        .Static("RotateTowards",
                ZFN(Arity(L, 7); return PushQuat(
                        L, Quaternion::RotateTowards(detail::CheckQuat(L, 1), detail::CheckQuat(L, 2),
                                                     CheckFloat(L, 3)));))
        .Static("SetFromToRotation",
                ZFN(Arity(L, 7); detail::CheckQuat(L, 1); return PushQuat(
                        L, Quaternion::FromToRotation(detail::CheckVec3(L, 2), detail::CheckVec3(L, 3)));))
        .Static("SetLookRotation",
                ZFN(Arity(L, 7); detail::CheckQuat(L, 1); return PushQuat(
                        L, Quaternion::LookRotation(detail::CheckVec3(L, 2), detail::CheckVec3(L, 3)));))
        .Static("ToAngleAxis", ZFN(Arity(L, 7); Engine::Quat q = detail::CheckQuat(L, 1); CheckNumber(L, 2);
                                   detail::CheckVec3(L, 3); float angle = 0; Engine::Vec3 axis;
                                   Quaternion::ToAngleAxis(q, angle, axis); Push(L, angle); Push(L, axis.x);
                                   Push(L, axis.y); Push(L, axis.z); return 4;))
        .Static("ToEuler", ZFN(Arity(L, 4); auto e = Quaternion::ToEuler(detail::CheckQuat(L, 1));
                               Push(L, e.x); Push(L, e.y); Push(L, e.z); return 3;))
        .Static("eulerAngles", ZFN(Arity(L, 4); auto e = Quaternion::ToEuler(detail::CheckQuat(L, 1));
                                   Push(L, e.x); Push(L, e.y); Push(L, e.z); return 3;));
}

}  // namespace ZenthoLua
