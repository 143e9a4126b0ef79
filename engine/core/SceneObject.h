#pragma once
// A node of the scene: name, active flag, layer, tag, its Transform and its components. Scene objects are
// owned by the running Player's world; lookups hand out plain pointers that stay valid until the object
// is destroyed at the end of a frame (hold a WeakRef across frames).

#include <any>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace Engine {

class SceneObject final : public Object {
  public:
    // Creates a top-level object in the current scene. Needs a live Player (throws std::logic_error without).
    static SceneObject* Create(std::string name = "New Game Object");

    // Finds an active object: by name ("CSUpdateMgr"), searched from the top-level objects down, or by
    // slash path from a top-level object ("nodestroy/UIRoot/UICamera"). Null when none.
    static SceneObject* Find(std::string_view nameOrPath);
    // Every object of the world, inactive ones included, in hierarchy order.
    static std::vector<SceneObject*> All();
    static std::vector<SceneObject*> Roots();

    Transform* transform() const { return transform_; }
    void SetName(std::string name) override {
        for (auto& c : components_) c->SetName(name);
        Object::SetName(std::move(name));
    }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void SetActive(bool active);

    int layer() const { return layer_; }
    void SetLayer(int layer) {
        layer_ = layer < 0 ? 0 : (layer > 31 ? 31 : layer);
        if (transform_ && transform_->colliderCount()) MarkCollidersMoved(transform_);  // they cache it
    }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    // "root/child/this".
    std::string FullPath() const;

    // Components. The Transform is always the first one.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_shared<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c), typeid(T));
        return raw;
    }
    // Attaches an already made component (clones, factories); returns it.
    Component* AddComponentShared(std::shared_ptr<Component> c);
    // Adds a component through the type-name registry; null for an unknown name.
    Component* AddComponent(std::string_view typeName);
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed()) return t;
        return nullptr;
    }
    Component* GetComponent(std::string_view typeName) const;
    template <class T>
    T* GetOrAddComponent() {
        if (T* t = GetComponent<T>()) return t;
        return AddComponent<T>();
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed()) out.push_back(t);
        return out;
    }
    // First match on this object or below it, depth first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Transform* child : transform_->children())
            if (T* t = child->sceneObject()->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    // First match on this object or above it.
    template <class T>
    T* GetComponentInParent() const {
        for (const SceneObject* o = this; o;
             o = o->transform_->parent() ? o->transform_->parent()->sceneObject() : nullptr)
            if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

    // Calls the method bound to `method` on every component of this object. With requireReceiver, a
    // message nobody takes is an engine error "SendMessage <method> has no receiver!". True when taken.
    bool SendMessage(std::string_view method, const std::any& arg = {}, bool requireReceiver = true);

    // Keeps this object's top-level ancestor across scene loads.
    void DontDestroyOnLoad();
    // Whether this object survives the next scene load.
    bool persistent() const;

  private:
    struct Key {
        explicit Key() = default;
    };

  public:
    // Made by the world only (Key is private).
    explicit SceneObject(Key) {}

  private:
    friend class World;
    friend class Transform;
    friend class Component;
    void Attach(std::shared_ptr<Component> c, const std::type_info& type);
    void DestroyNow() override;
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (T* t : GetComponents<T>()) out.push_back(t);
        for (Transform* child : transform_->children())
            child->sceneObject()->CollectInChildren<T>(out, includeInactive);
    }

    Transform* transform_ = nullptr;
    std::vector<std::shared_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool persistent_ = false;
    int layer_ = 0;
    std::string tag_ = "Untagged";
};

// Copies `tmpl` and its subtree through each component's Clone; the copy is named tmpl's name + "(Clone)".
SceneObject* Instantiate(const SceneObject& tmpl);
SceneObject* Instantiate(const SceneObject& tmpl, Transform* parent, bool keepWorld = false);
SceneObject* Instantiate(const SceneObject& tmpl, Vec3 position, Quat rotation, Transform* parent = nullptr);

inline void DontDestroyOnLoad(SceneObject* obj) {
    if (obj) obj->DontDestroyOnLoad();
}

}  // namespace Engine
