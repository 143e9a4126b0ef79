/*
 * Gives a component its state queries and its calls by name. Bound methods and routine factories
 * live in maps on the component, while running routines and delayed calls are handed to the World
 * with this component as their owner. Starting work requires a World; stopping, cancelling and
 * querying do nothing or answer false without one.
 */
#include "engine/core/Component.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace Engine {

Component::Component() = default;
Component::~Component() = default;

Transform* Component::transform() const {
    return owner_ ? owner_->transform() : nullptr;
}

void Component::SetEnabled(bool enabled) {
    // Setting the same value again must not notify the World a second time.
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // The flag is already stored here, so the World sees the new state; an unattached or destroyed
    // component changes only its flag.
    if (World* w = World::Current(); w && owner_ && !destroyed()) w->ComponentEnabledChanged(this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && owner_ && !destroyed() && owner_->activeInHierarchy();
}

std::shared_ptr<Component> Component::Clone() const {
    // Without a type name the registry has nothing to create from, so the caller gets null.
    if (typeName_.empty()) return nullptr;
    return ComponentRegistry::Create(typeName_);
}

void Component::BindMethod(std::string name, Method fn) {
    methods_.insert_or_assign(std::move(name), std::move(fn));
}

bool Component::HasMethod(std::string_view name) const {
    return methods_.find(std::string(name)) != methods_.end();
}

bool Component::CallMethod(std::string_view name, const std::any& arg) {
    auto it = methods_.find(std::string(name));
    // A name bound to an empty callable counts as unbound here, as calling it would throw.
    if (it == methods_.end() || !it->second) return false;
    auto fn = it->second;  // the call may rebind the name
    fn(arg);
    return true;
}

RoutineHandle Component::StartRoutine(Routine routine) {
    return World::Require().StartRoutine(this, std::move(routine), {});
}

RoutineHandle Component::StartRoutine(std::string_view name, const std::any& arg) {
    auto it = routineFactories_.find(std::string(name));
    if (it == routineFactories_.end()) return {};
    // The factory builds a fresh routine on each start, and the name goes along so that stopping
    // by name has something to match; the overload above passes an empty name.
    return World::Require().StartRoutine(this, it->second(arg), std::string(name));
}

void Component::BindRoutine(std::string name, std::function<Routine(const std::any&)> factory) {
    routineFactories_.insert_or_assign(std::move(name), std::move(factory));
}

void Component::StopRoutine(RoutineHandle handle) {
    if (World* w = World::Current()) w->StopRoutine(this, handle);
}

void Component::StopRoutine(std::string_view name) {
    if (World* w = World::Current()) w->StopRoutines(this, name);
}

void Component::StopAllRoutines() {
    if (World* w = World::Current()) w->StopAllRoutines(this);
}

void Component::Invoke(std::string method, double seconds) {
    // A repeat rate of 0 marks the single call, the only difference from InvokeRepeating.
    World::Require().Invoke(this, std::move(method), seconds, 0);
}

void Component::InvokeRepeating(std::string method, double seconds, double repeatRate) {
    World::Require().Invoke(this, std::move(method), seconds, repeatRate);
}

void Component::CancelInvoke() {
    // The last argument selects every pending call and leaves the empty name unused; the overload
    // below passes false to match one method.
    if (World* w = World::Current()) w->CancelInvoke(this, {}, true);
}

void Component::CancelInvoke(std::string_view method) {
    if (World* w = World::Current()) w->CancelInvoke(this, method, false);
}

bool Component::IsInvoking() const {
    World* w = World::Current();
    return w && w->IsInvoking(this, {}, true);
}

bool Component::IsInvoking(std::string_view method) const {
    World* w = World::Current();
    return w && w->IsInvoking(this, method, false);
}

void Component::DestroyNow() {
    MarkDestroyed();
}

}  // namespace Engine
