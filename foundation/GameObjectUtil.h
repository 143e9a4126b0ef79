#pragma once
// Scene-object helpers for the boot sequence, the asset and UI code and the Lua scripts: cloning that
// records the template, disposal through the pool, component get-or-add, layer changes over hierarchies,
// placement and the object path. Main thread only.

#include <string>
#include <string_view>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"

namespace Zentho::util {

class GameObjectUtil {
  public:
    using SceneObject = Engine::SceneObject;

    // (template, parent, keepWorld) and (template): the clone's LuaBehaviour holds the template, or a
    // PrefabReference is added. The position forms always add a PrefabReference.
    static SceneObject* Instantiate(SceneObject& tmpl, Engine::Transform* parent, bool keepWorld);
    static SceneObject* Instantiate(SceneObject& tmpl);
    static SceneObject* Instantiate(SceneObject& tmpl, Engine::Vec3 position, Engine::Quat rotation,
                                    Engine::Transform* parent);
    static SceneObject* Instantiate(SceneObject& tmpl, Engine::Vec3 position, Engine::Quat rotation);

    static void DisposeGameObject(SceneObject* obj);

    template <class T>
    static T* GetOrAddComponent(SceneObject& obj, bool replace) {
        if (T* c = obj.GetComponent<T>()) {
            if (!replace) return c;
            Engine::Object::DestroyImmediate(c);
        }
        return obj.AddComponent<T>();
    }
    // The same by registered type name; null for an unknown name.
    static Engine::Component* GetOrAddComponent(std::string_view typeName, SceneObject& obj, bool replace);

    static void AddToNoDestroy(SceneObject& obj);
    static void ChangeLayers(SceneObject& obj, int layer);
    static void ChangeObjLayer(Engine::Transform& t, int layer);
    static void ChangeLayersExcept(SceneObject& obj, int layer, int exceptLayer);
    static void ChangeCanvasLayers(SceneObject& obj, int layer);
    static void SetLocalPos(SceneObject* obj, Engine::Vec3 pos);
    static void SetWorldPos(SceneObject* obj, Engine::Vec3 pos);
    // "/" + name for each object from the top down; empty for null.
    static std::string GetObjectPath(const SceneObject* obj);
};

}  // namespace Zentho::util
