// Lua bindings of the screen mask and its material.

#include "ui/lua/UiBindingSupport.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/render/Renderer.h"
#include "ui/ScreenMask.h"

namespace Zentho::ui {

using namespace bindings;

namespace {

// The member pointer is a template argument, so one definition serves all five cameras and its
// callbacks need no captured state.
template <Engine::WeakRef<Engine::Camera> ScreenMask::*Cam>
ClassBuilder& LayerCamera(ClassBuilder& b, const char* name) {
    return b.Property(name, ZFN(PushObject(L, (Check<ScreenMask>(L, 1)->*Cam).get()); return 1;),
                      ZFN(auto* m = Check<ScreenMask>(L, 1); if (lua_isnoneornil(L, 2)) m->*Cam = {}; else {
                          // nil has been dealt with above by emptying the reference. Anything else
                          // must convert to a camera, so a wrong type raises an error instead of
                          // silently clearing the slot.
                          auto* c = To<Engine::Camera>(L, 2);
                          if (!c) return luaL_argerror(L, 2, "camera expected");
                          m->*Cam = c;
                      } return 0;));
}

}  // namespace

void BindScreenMask(lua_State* L0) {
    // Material is bound without members of its own here. Scripts can take one from mat and pass it
    // on to SetLandMat.
    BindClass<Engine::Material, Engine::Object>(L0, "Engine.Material");
    using M = ScreenMask;
    ClassBuilder b = BindClass<M, Engine::Component>(L0, "ScreenMask");
    // SetShared fills the local pointer first, and a nonzero result returns before SetLandMat is
    // called, so the mask is not touched by a refused value. The mat property lets SetShared write
    // straight into the field.
    b.Method("SetLandMat", ZFN(auto* m = Check<M>(L, 1); std::shared_ptr<Engine::Material> mat;
                               if (int r = SetShared(L, mat, "material expected")) return r;
                               m->SetLandMat(std::move(mat)); return 0;))
        .Property("mat", ZFN(PushShared(L, Check<M>(L, 1)->mat); return 1;),
                  ZFN(return SetShared(L, Check<M>(L, 1)->mat, "material expected");))
        .Property("maxWidth", ZFN(Push(L, Check<M>(L, 1)->maxWidth); return 1;),
                  ZFN(Check<M>(L, 1)->maxWidth = CheckInt(L, 2); return 0;));
    // The string is the Lua name and the member pointer the slot; they are paired by hand, so a
    // mismatch would still compile.
    LayerCamera<&M::maskCam>(b, "maskCam");
    LayerCamera<&M::waterCam>(b, "waterCam");
    LayerCamera<&M::waterMaskCam>(b, "waterMaskCam");
    LayerCamera<&M::landChannelCam>(b, "landChannelCam");
    LayerCamera<&M::neutralMaskCam>(b, "neutralMaskCam");
}

}  // namespace Zentho::ui
