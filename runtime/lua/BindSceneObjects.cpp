// Lua bindings of the engine stand-in's scene objects: objects, scene objects, components and transforms.
// Each class is also registered for PushEngineObject, base classes first.

#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/LuaValues.h"

namespace ZenthoLua {

using namespace ZenthoBind;
using Engine::Component;
using Engine::SceneObject;
using Engine::Transform;

// Binds the classes from the root down, each derived class naming its base as the second template
// argument. In a Property the first function reads and the optional second one writes, with the
// object at index 1 and the new value at index 2. Destroy is a static function, and its delay
// becomes 0 when it is missing or nil.
void BindSceneObjects(LuaState& state) {
    lua_State* L0 = state.L();
    BindClass<Engine::Object>(L0, "Engine.Object")
        .Property("name", ZFN(Push(L, Check<Engine::Object>(L, 1)->name()); return 1;),
                  ZFN(Check<Engine::Object>(L, 1)->SetName(CheckString(L, 2)); return 0;))
        .Method("GetInstanceID", ZFN(Push(L, Check<Engine::Object>(L, 1)->GetInstanceID()); return 1;))
        .Static("Destroy",
                ZFN(Engine::Object::Destroy(To<Engine::Object>(L, 1), luaL_optnumber(L, 2, 0)); return 0;));

    // GetComponent and AddComponent choose the class by a name at run time, so their results go
    // through PushEngineObject; the other object results have a type fixed in the code and use
    // PushObject. The properties transform, activeSelf, activeInHierarchy and tag have no setter,
    // and scripts change the active state through SetActive.
    BindClass<SceneObject, Engine::Object>(L0, "Engine.SceneObject")
        .Property("transform", ZFN(PushObject(L, Check<SceneObject>(L, 1)->transform()); return 1;))
        .Property("activeSelf", ZFN(Push(L, Check<SceneObject>(L, 1)->activeSelf()); return 1;))
        .Property("activeInHierarchy", ZFN(Push(L, Check<SceneObject>(L, 1)->activeInHierarchy()); return 1;))
        .Property("layer", ZFN(Push(L, Check<SceneObject>(L, 1)->layer()); return 1;),
                  ZFN(Check<SceneObject>(L, 1)->SetLayer(CheckInt(L, 2)); return 0;))
        .Property("tag", ZFN(Push(L, Check<SceneObject>(L, 1)->tag()); return 1;))
        .Method("SetActive", ZFN(Check<SceneObject>(L, 1)->SetActive(ToBool(L, 2)); return 0;))
        .Method(
            "GetComponent",
            ZFN(PushEngineObject(L, Check<SceneObject>(L, 1)->GetComponent(CheckString(L, 2))); return 1;))
        .Method(
            "AddComponent",
            ZFN(PushEngineObject(L, Check<SceneObject>(L, 1)->AddComponent(CheckString(L, 2))); return 1;))
        .Method("SendMessage",
                ZFN(auto* o = Check<SceneObject>(L, 1);
                    Push(L, o->SendMessage(CheckString(L, 2), ToAny(*LuaState::From(L), 3), ToBool(L, 4)));
                    return 1;))
        .Static("New", ZFN(PushObject(L, SceneObject::Create(OptString(L, 1, "New Game Object"))); return 1;))
        .Static("Find", ZFN(PushObject(L, SceneObject::Find(CheckString(L, 1))); return 1;));

    // The script name gameObject is served by sceneObject(). Only enabled can be written here.
    BindClass<Component, Engine::Object>(L0, "Engine.Component")
        .Property("gameObject", ZFN(PushObject(L, Check<Component>(L, 1)->sceneObject()); return 1;))
        .Property("transform", ZFN(PushObject(L, Check<Component>(L, 1)->transform()); return 1;))
        .Property("enabled", ZFN(Push(L, Check<Component>(L, 1)->enabled()); return 1;),
                  ZFN(Check<Component>(L, 1)->SetEnabled(ToBool(L, 2)); return 0;));

    // The three vector setters go through CheckFiniteVec3 and pass the property name with the
    // value. GetChild hands its index on unchanged, with no shift from Lua's counting from 1.
    // SetParent treats a missing or nil third argument as true: SetParent(p) passes true and
    // SetParent(p, false) passes false. The nil test has to come first, because a plain boolean
    // reading would not tell an omitted flag from false.
    BindClass<Transform, Component>(L0, "Engine.Transform")
        .Property("parent", ZFN(PushObject(L, Check<Transform>(L, 1)->parent()); return 1;))
        .Property("childCount", ZFN(Push(L, Check<Transform>(L, 1)->childCount()); return 1;))
        .Property(
            "localPosition", ZFN(detail::PushVec3(L, Check<Transform>(L, 1)->localPosition()); return 1;),
            ZFN(Check<Transform>(L, 1)->SetLocalPosition(detail::CheckFiniteVec3(L, 2, "localPosition"));
                return 0;))
        .Property("localScale", ZFN(detail::PushVec3(L, Check<Transform>(L, 1)->localScale()); return 1;),
                  ZFN(Check<Transform>(L, 1)->SetLocalScale(detail::CheckFiniteVec3(L, 2, "localScale"));
                      return 0;))
        .Property(
            "position", ZFN(detail::PushVec3(L, Check<Transform>(L, 1)->position()); return 1;),
            ZFN(Check<Transform>(L, 1)->SetPosition(detail::CheckFiniteVec3(L, 2, "position")); return 0;))
        .Method("GetChild", ZFN(PushObject(L, Check<Transform>(L, 1)->Child(CheckInt(L, 2))); return 1;))
        .Method("Find", ZFN(PushObject(L, Check<Transform>(L, 1)->Find(CheckString(L, 2))); return 1;))
        .Method("SetParent", ZFN(Check<Transform>(L, 1)->SetParent(CheckOpt<Transform>(L, 2),
                                                                   lua_isnoneornil(L, 3) || ToBool(L, 3));
                                 return 0;));

    // The four calls mirror the four classes bound above. A class added there needs its own line
    // here if it is to be pushed by its run-time type, placed below its base as Transform is below
    // Component.
    RegisterDynamicType<Engine::Object>();
    RegisterDynamicType<Component>();
    RegisterDynamicType<SceneObject>();
    RegisterDynamicType<Transform>();
}

}  // namespace ZenthoLua
