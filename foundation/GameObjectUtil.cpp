/*
 * Clones scene objects, disposes of them, and changes their components, layers and positions. The
 * Instantiate overloads clone through the engine and pass the result to RecordTemplate, which
 * leaves a reference to the template on the clone, either in a PrefabRefHolder component or in an
 * added PrefabReference. DisposeGameObject is the counterpart, sending pooled objects through
 * their own Dispose. The layer methods walk the hierarchy recursively, parent before children.
 */
#include "foundation/GameObjectUtil.h"

#include <stdexcept>
#include <vector>

#include "engine/core/Transform.h"
#include "foundation/PrefabReference.h"
#include "foundation/SceneUtil.h"

namespace Zentho::util {
namespace {

// Locking a weak pointer gives null for a template that no shared_ptr owns, where shared_from_this
// would throw.
std::shared_ptr<Engine::Object> Hold(Engine::SceneObject& tmpl) {
    auto weak = tmpl.weak_from_this();
    return weak.lock();
}

Engine::SceneObject* RecordTemplate(Engine::SceneObject* clone, Engine::SceneObject& tmpl,
                                    bool behaviourHolds) {
    if (!clone) return clone;
    if (behaviourHolds) {
        // The first live holder takes the template and no PrefabReference is added; a destroyed
        // holder is passed over, since a reference stored there would go with it.
        for (auto& c : clone->components()) {
            if (auto* holder = dynamic_cast<PrefabRefHolder*>(c.get()); holder && !c->destroyed()) {
                holder->SetPrefabRef(Hold(tmpl));
                return clone;
            }
        }
    }
    clone->AddComponent<PrefabReference>()->prefab = Hold(tmpl);
    return clone;
}

// The canvas and mesh-renderer components are known here by their type names.
bool IsCanvasOrMeshRenderer(const Engine::Component& c) {
    std::string_view n = c.typeName();
    auto dot = n.find_last_of(".:");
    // Cuts the namespace: "Engine::Canvas" becomes "Canvas", and a name without a dot or colon
    // stays whole.
    if (dot != std::string_view::npos) n = n.substr(dot + 1);
    return n == "Canvas" || n == "MeshRenderer";
}

}  // namespace

Engine::SceneObject* GameObjectUtil::Instantiate(SceneObject& tmpl, Engine::Transform* parent,
                                                 bool keepWorld) {
    return RecordTemplate(Engine::Instantiate(tmpl, parent, keepWorld), tmpl, true);
}

Engine::SceneObject* GameObjectUtil::Instantiate(SceneObject& tmpl) {
    return RecordTemplate(Engine::Instantiate(tmpl), tmpl, true);
}

Engine::SceneObject* GameObjectUtil::Instantiate(SceneObject& tmpl, Engine::Vec3 position,
                                                 Engine::Quat rotation, Engine::Transform* parent) {
    return RecordTemplate(Engine::Instantiate(tmpl, position, rotation, parent), tmpl, false);
}

Engine::SceneObject* GameObjectUtil::Instantiate(SceneObject& tmpl, Engine::Vec3 position,
                                                 Engine::Quat rotation) {
    return Instantiate(tmpl, position, rotation, nullptr);
}

void GameObjectUtil::DisposeGameObject(SceneObject* obj) {
    if (!obj) return;
    // A pooled object must go through its Dispose and not also be destroyed, so this test comes
    // first.
    if (auto* pooled = obj->GetComponent<PooledObject>()) {
        pooled->Dispose();
        return;
    }
    Engine::Object::Destroy(obj);
}

Engine::Component* GameObjectUtil::GetOrAddComponent(std::string_view typeName, SceneObject& obj,
                                                     bool replace) {
    if (Engine::Component* c = obj.GetComponent(typeName)) {
        if (!replace) return c;
        // The old component is destroyed before the new one is added, so pointers to it from
        // earlier calls must not be used afterwards.
        Engine::Object::DestroyImmediate(c);
    }
    return obj.AddComponent(typeName);
}

void GameObjectUtil::AddToNoDestroy(SceneObject& obj) {
    // The one restart root: a second "nodestroy" made here would outlive SceneUtil::ClearNoDestroy and with
    // it every restart.
    SceneUtil::AddToNoDestroy(&obj);
}

void GameObjectUtil::ChangeLayers(SceneObject& obj, int layer) {
    if (obj.layer() != layer) obj.SetLayer(layer);
    // Children are visited even when this object already had the layer, because theirs may differ.
    for (Engine::Transform* child : obj.transform()->children()) ChangeLayers(*child->sceneObject(), layer);
}

void GameObjectUtil::ChangeObjLayer(Engine::Transform& t, int layer) {
    t.sceneObject()->SetLayer(layer);
    for (Engine::Transform* child : t.children()) {
        child->sceneObject()->SetLayer(layer);
        ChangeObjLayer(*child, layer);
    }
}

void GameObjectUtil::ChangeLayersExcept(SceneObject& obj, int layer, int exceptLayer) {
    if (obj.layer() != exceptLayer) obj.SetLayer(layer);
    for (Engine::Transform* child : obj.transform()->children()) ChangeLayers(*child->sceneObject(), layer);
}

void GameObjectUtil::ChangeCanvasLayers(SceneObject& obj, int layer) {
    bool qualifies = false;
    for (auto& c : obj.components())
        if (!c->destroyed() && IsCanvasOrMeshRenderer(*c)) qualifies = true;
    if (qualifies && obj.layer() != layer) obj.SetLayer(layer);
    // An object without a canvas or mesh renderer keeps its layer, but the walk goes on below it,
    // so a renderer under a plain grouping object is still changed.
    for (Engine::Transform* child : obj.transform()->children())
        ChangeCanvasLayers(*child->sceneObject(), layer);
}

void GameObjectUtil::SetLocalPos(SceneObject* obj, Engine::Vec3 pos) {
    if (obj) obj->transform()->SetLocalPosition(pos);
}

void GameObjectUtil::SetWorldPos(SceneObject* obj, Engine::Vec3 pos) {
    if (obj) obj->transform()->SetPosition(pos);
}

std::string GameObjectUtil::GetObjectPath(const SceneObject* obj) {
    if (!obj) return {};
    std::vector<const SceneObject*> chain;
    for (const SceneObject* o = obj; o;
         o = o->transform()->parent() ? o->transform()->parent()->sceneObject() : nullptr)
        chain.push_back(o);
    std::string path;
    // The chain runs from the object up to the top, so it is read backwards: Button under Panel
    // under Root gives "/Root/Panel/Button".
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) path += "/" + (*it)->name();
    return path;
}

}  // namespace Zentho::util
