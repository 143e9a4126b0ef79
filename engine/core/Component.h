#pragma once
// Base of everything attached to a SceneObject. The Player calls the lifecycle hooks in this order:
// Awake and OnEnable when the component becomes active, Start before its first Update, then Update,
// LateUpdate and OnGUI every frame, OnDisable when it or its object goes inactive, OnDestroy last.
// Methods can be bound by name for SendMessage and Invoke.

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

namespace Engine {

class SceneObject;
class Transform;

class Component : public Object {
  public:
    Component();
    ~Component() override;

    SceneObject* sceneObject() const { return owner_; }
    Transform* transform() const;

    // The registry's type name ("module.class"), or the C++ type name for unregistered types.
    const std::string& typeName() const { return typeName_; }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;
    // Whether Start has run.
    bool started() const { return started_; }

    // Lifecycle hooks.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnGUI() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}

    // Instantiate copies a component through this; the default makes a fresh one of the same registered
    // type with its default fields. Override to carry fields over.
    virtual std::shared_ptr<Component> Clone() const;

    // Methods by name, for SendMessage and Invoke. Binding a name again replaces its callback.
    using Method = std::function<void(const std::any&)>;
    void BindMethod(std::string name, Method fn);
    bool HasMethod(std::string_view name) const;
    // Calls the method bound to `name`; false when there is none.
    bool CallMethod(std::string_view name, const std::any& arg = {});

    // Routines owned by this component.
    RoutineHandle StartRoutine(Routine routine);
    // Starts the routine factory bound with BindRoutine under `name`; an empty handle when there is none.
    RoutineHandle StartRoutine(std::string_view name, const std::any& arg = {});
    void BindRoutine(std::string name, std::function<Routine(const std::any&)> factory);
    void StopRoutine(RoutineHandle handle);
    void StopRoutine(std::string_view name);
    void StopAllRoutines();

    // Delayed calls of bound methods on game time. The method is looked up when the call falls due, so
    // the latest binding runs.
    void Invoke(std::string method, double seconds);
    void InvokeRepeating(std::string method, double seconds, double repeatRate);
    void CancelInvoke();
    void CancelInvoke(std::string_view method);
    bool IsInvoking() const;
    bool IsInvoking(std::string_view method) const;

  protected:
    void DestroyNow() override;

  private:
    friend class SceneObject;
    friend class World;
    friend class ComponentRegistry;

    SceneObject* owner_ = nullptr;
    std::string typeName_;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable ran without a matching OnDisable
    bool startQueued_ = false;
    std::unordered_map<std::string, Method> methods_;
    std::unordered_map<std::string, std::function<Routine(const std::any&)>> routineFactories_;
};

}  // namespace Engine
