// Lua bindings of the scene-object utilities: GameObjectUtil (clones, components, layers, placement),
// LayerUtil (the layer masks) and SceneUtil (the persistent scene roots and the terrain height).

#include "foundation/GameObjectUtil.h"
#include "foundation/LayerUtil.h"
#include "foundation/SceneUtil.h"
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/LuaValues.h"

namespace ZenthoLua {

using namespace ZenthoBind;
using namespace Zentho::util;

namespace {

// Used where the utility takes a reference and so must have an object. Entries whose C++ function
// takes a pointer use CheckOpt instead, and the choice between the two follows the signature being
// called.
Engine::SceneObject& ObjArg(lua_State* L, int idx) {
    return *Check<Engine::SceneObject>(L, idx);
}

// Expands to one more StaticProperty call, so it is valid only inside a binding chain. ZMASK(Npc)
// adds a property named "Npc" that reads and assigns LayerUtil::Npc itself, so a write from Lua is
// seen by C++ code using the same variable. A static property has no object argument, which is why
// the setter takes the new value from index 1.
#define ZMASK(name)                                                  \
    .StaticProperty(#name, ZFN(Push(L, LayerUtil::name); return 1;), \
                    ZFN(LayerUtil::name = CheckIntegral<std::int32_t>(L, 1, #name); return 0;))

}  // namespace

// Instantiate picks one of three forms from its arguments. With only the template it makes a plain
// clone. A table at index 2 means a position, followed by a rotation at 3 and an optional parent
// at 4. Anything else at index 2 is read as an optional parent with a flag at 3, so an explicit
// nil there selects this form, not the first, because lua_gettop is then 2. GetOrAddComponent
// takes the component name first and the object second.
void BindObjectUtils(LuaState& state) {
    lua_State* L0 = state.L();
    BindStatic(L0, "Zentho.util.GameObjectUtil")
        .Static(
            "Instantiate",
            ZFN(auto& t = ObjArg(L, 1); int n = lua_gettop(L); Engine::SceneObject* clone = nullptr;
                if (n == 1) clone = GameObjectUtil::Instantiate(t);
                else if (lua_istable(L, 2)) clone =
                    GameObjectUtil::Instantiate(t, detail::CheckFiniteVec3(L, 2, "position"),
                                                detail::CheckQuat(L, 3), CheckOpt<Engine::Transform>(L, 4));
                else clone = GameObjectUtil::Instantiate(t, CheckOpt<Engine::Transform>(L, 2), ToBool(L, 3));
                PushObject(L, clone); return 1;))
        .Static("DisposeGameObject",
                ZFN(GameObjectUtil::DisposeGameObject(CheckOpt<Engine::SceneObject>(L, 1)); return 0;))
        .Static("GetOrAddComponent",
                ZFN(PushEngineObject(
                        L, GameObjectUtil::GetOrAddComponent(CheckString(L, 1), ObjArg(L, 2), ToBool(L, 3)));
                    return 1;))
        .Static("AddToNoDestroy", ZFN(GameObjectUtil::AddToNoDestroy(ObjArg(L, 1)); return 0;))
        .Static("ChangeLayers", ZFN(GameObjectUtil::ChangeLayers(ObjArg(L, 1), CheckInt(L, 2)); return 0;))
        .Static(
            "ChangeObjLayer",
            ZFN(GameObjectUtil::ChangeObjLayer(*Check<Engine::Transform>(L, 1), CheckInt(L, 2)); return 0;))
        .Static(
            "ChangeLayersExcept",
            ZFN(GameObjectUtil::ChangeLayersExcept(ObjArg(L, 1), CheckInt(L, 2), CheckInt(L, 3)); return 0;))
        .Static("ChangeCanvasLayers",
                ZFN(GameObjectUtil::ChangeCanvasLayers(ObjArg(L, 1), CheckInt(L, 2)); return 0;))
        .Static("SetLocalPos", ZFN(GameObjectUtil::SetLocalPos(CheckOpt<Engine::SceneObject>(L, 1),
                                                               detail::CheckFiniteVec3(L, 2, "pos"));
                                   return 0;))
        .Static("SetWorldPos", ZFN(GameObjectUtil::SetWorldPos(CheckOpt<Engine::SceneObject>(L, 1),
                                                               detail::CheckFiniteVec3(L, 2, "pos"));
                                   return 0;))
        .Static("GetObjectPath",
                ZFN(Push(L, GameObjectUtil::GetObjectPath(CheckOpt<Engine::SceneObject>(L, 1))); return 1;))
        .Alias("GameObjectUtil");

    // The whole statement is one chain and the deeper indentation has no meaning. To expose
    // another mask, add a ZMASK with the exact name of the LayerUtil member, since that name
    // becomes the Lua key as well. The Get functions are called anew on each use, while the masks
    // are plain variables that scripts may overwrite.
    BindStatic(L0, "Zentho.util.LayerUtil") ZMASK(Default) ZMASK(Tile) ZMASK(Npc) ZMASK(Monster) ZMASK(Player)
        ZMASK(Terrain) ZMASK(SceneEffect) ZMASK(Pendant) ZMASK(Model) ZMASK(ShadowGround) ZMASK(Trigger)
            ZMASK(Story) ZMASK(SceneGameObjectHide) ZMASK(ModelNodeEffect) ZMASK(PhotographUI) ZMASK(ARPlane)
                ZMASK(ARSelf)
                    .Static("SetLayer", ZFN(LayerUtil::SetLayer(ObjArg(L, 1), CheckInt(L, 2)); return 0;))
                    .Static("GetNormalMapLayer", ZFN(Push(L, LayerUtil::GetNormalMapLayer()); return 1;))
                    .Static("GetNpcCamLayer", ZFN(Push(L, LayerUtil::GetNpcCamLayer()); return 1;))
                    .Static("GetSceneRoleLayer", ZFN(Push(L, LayerUtil::GetSceneRoleLayer()); return 1;))
                    .Static("GetStoryLayerCullingMask",
                            ZFN(Push(L, LayerUtil::GetStoryLayerCullingMask()); return 1;))
                    .Alias("LayerUtil");
}

// GetTerrainHeight has two forms, told apart by whether index 1 is a table. With a table, the
// position is at 1 and the two numbers after it are further parameters; without one, all three
// arguments are plain numbers, so indexes 2 and 3 go to different parameters in each form.
// AddToNoDestroy and ChangeLayers take an optional object here, while the GameObjectUtil functions
// of the same names require one. The terrainMask setter reads index 1, as the layer masks do.
void BindSceneUtil(LuaState& state) {
    lua_State* L0 = state.L();
    BindStatic(L0, "Zentho.util.SceneUtil")
        .StaticProperty("terrainMask", ZFN(Push(L, SceneUtil::terrainMask); return 1;),
                        ZFN(SceneUtil::terrainMask = CheckInt(L, 1); return 0;))
        .Static("AddToNoDestroySys",
                ZFN(SceneUtil::AddToNoDestroySys(CheckOpt<Engine::SceneObject>(L, 1)); return 0;))
        .Static("ClearNoDestroySys", ZFN(SceneUtil::ClearNoDestroySys(); return 0;))
        .Static("AddToNoDestroy",
                ZFN(SceneUtil::AddToNoDestroy(CheckOpt<Engine::SceneObject>(L, 1)); return 0;))
        .Static("ClearNoDestroy", ZFN(SceneUtil::ClearNoDestroy(); return 0;))
        .Static("GetTerrainHeight",
                ZFN(if (lua_istable(L, 1))
                        Push(L, SceneUtil::GetTerrainHeight(detail::CheckVec3(L, 1), CheckFloat(L, 2),
                                                            CheckFloat(L, 3)));
                    else Push(
                        L, SceneUtil::GetTerrainHeight(CheckFloat(L, 1), CheckFloat(L, 2), CheckFloat(L, 3)));
                    return 1;))
        .Static("ChangeLayers",
                ZFN(SceneUtil::ChangeLayers(CheckOpt<Engine::SceneObject>(L, 1), CheckInt(L, 2)); return 0;))
        .Alias("SceneUtil");
}

}  // namespace ZenthoLua
