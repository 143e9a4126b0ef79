/*
 * Keeps two lazily created roots behind weak references and moves objects beneath them; clearing a
 * root drops the reference, so the next add starts a new one. The height query and the layer
 * change use neither root.
 */
#include "foundation/SceneUtil.h"

#include <stdexcept>

#include "engine/render/Physics.h"

namespace Zentho::util {

// Works on either field by reference, so both roots share one creation path.
Engine::SceneObject* SceneUtil::Root(Engine::WeakRef<Engine::SceneObject>& field, const char* name) {
    if (Engine::SceneObject* r = field.get()) return r;
    Engine::SceneObject* r = Engine::SceneObject::Create(name);
    r->DontDestroyOnLoad();
    field = r;
    return r;
}

void SceneUtil::AddToNoDestroySys(Engine::SceneObject* obj) {
    Engine::SceneObject* root = Root(noDestroySys, "nodestroySys");
    if (!Engine::IsAlive(obj)) throw std::invalid_argument("SceneUtil.AddToNoDestroySys: object is none");
    obj->transform()->SetParent(root->transform(), true);
}

void SceneUtil::AddToNoDestroy(Engine::SceneObject* obj) {
    Engine::SceneObject* root = Root(noDestroy, "nodestroy");
    if (!Engine::IsAlive(obj)) throw std::invalid_argument("SceneUtil.AddToNoDestroy: object is none");
    obj->transform()->SetParent(root->transform(), true);
}

void SceneUtil::ClearNoDestroySys() {
    if (Engine::SceneObject* r = noDestroySys.get()) Engine::Object::Destroy(r);
    noDestroySys.reset();
}

void SceneUtil::ClearNoDestroy() {
    if (Engine::SceneObject* r = noDestroy.get()) Engine::Object::Destroy(r);
    noDestroy.reset();
}

float SceneUtil::GetTerrainHeight(float x, float z, float def) {
    // The line runs downwards, so the highest surface within it wins. Ground above y = 66 or below
    // y = -66 is out of reach and gives `def`.
    auto hit = Engine::Physics::Linecast({x, 66, z}, {x, -66, z}, terrainMask);
    return hit ? hit->point.y : def;
}

float SceneUtil::GetTerrainHeight(Engine::Vec3 pos, float offset, float def) {
    return GetTerrainHeight(pos.x, pos.z, def) + offset;
}

void SceneUtil::ChangeLayers(Engine::SceneObject* obj, int layer) {
    if (!Engine::IsAlive(obj)) return;
    obj->SetLayer(layer);
    // Depth-first; the null test above also ends the walk for a child without a live object.
    for (Engine::Transform* child : obj->transform()->children()) ChangeLayers(child->sceneObject(), layer);
}

}  // namespace Zentho::util
