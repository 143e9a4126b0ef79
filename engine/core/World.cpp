/*
 * Runs the world of the one live Player: it owns the scene objects, calls component hooks in their
 * order, destroys trees, resumes routines, fires delayed calls and switches scenes. Hooks may add,
 * move or destroy things at nearly any point, so walks use copies, counts taken up front or weak
 * references locked per entry. Removal is mostly two-step: an entry is first marked destroyed,
 * stopped or cancelled, and swept from its list later. The frame methods share these lists, and
 * state flags on the components keep a hook from running twice for one change.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>

#include "engine/loop/Time.h"
#include "engine/platform/Log.h"

namespace Engine {

namespace {
World* g_world = nullptr;

template <class T>
T* Lock(const std::weak_ptr<Object>& w, std::shared_ptr<Object>& hold) {
    // The caller's hold keeps the object alive while the returned pointer is in use. The cast is
    // unchecked, so the list behind the reference must contain nothing but T.
    hold = w.lock();
    if (!hold || hold->destroyed()) return nullptr;
    return static_cast<T*>(hold.get());
}

// Runs a hook; a failing hook is logged and does not stop the frame for the others.
template <class F>
void Guard(Component* c, const char* hook, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Exception(std::string(hook) + " of " + c->typeName() + " failed: " + e.what());
    }
}

}  // namespace

World::World() {
    if (g_world) throw std::logic_error("only one Player may run at a time");
    g_world = this;
    thread_ = std::this_thread::get_id();
}

void World::CheckThread() const {
    assert(std::this_thread::get_id() == thread_ && "engine objects are main-thread only");
}

World::~World() {
    // Hooks run here and may ask for the current world, so g_world is cleared last.
    DestroyAll();
    routines_.clear();
    invokes_.clear();
    g_world = nullptr;
}

World* World::Current() {
    return g_world;
}

World& World::Require() {
    if (!g_world) throw std::logic_error("no Player is running: scene objects need one");
    return *g_world;
}

SceneObject* World::NewObject(std::string name) {
    CheckThread();
    // Object and count in one block; room for the Transform and one more component.
    auto obj = std::make_shared<SceneObject>(SceneObject::Key{});
    SceneObject* raw = obj.get();
    raw->SetName(std::move(name));
    raw->components_.reserve(2);
    // The Transform is wired by hand, without ComponentAttached: its awoken and started flags are
    // preset, so no Awake or Start follows. Being pushed here makes it the first component.
    auto t = std::make_shared<Transform>();
    raw->transform_ = t.get();
    t->owner_ = raw;
    t->SetName(raw->name());
    t->typeName_ = "Transform";
    t->awoken_ = true;
    t->started_ = true;
    raw->components_.push_back(std::move(t));
    objects_.push_back(std::move(obj));
    // A new object begins at the top level; a later SetParent takes it out of this list.
    roots_.push_back(raw);
    return raw;
}

void World::AddRoot(SceneObject* obj, int index) {
    // An object already listed keeps its place, so moving one means calling RemoveRoot first, as
    // SetSiblingIndex does.
    if (std::find(roots_.begin(), roots_.end(), obj) != roots_.end()) return;
    // A negative or too large index appends.
    if (index < 0 || index > static_cast<int>(roots_.size())) index = static_cast<int>(roots_.size());
    roots_.insert(roots_.begin() + index, obj);
}

void World::RemoveRoot(SceneObject* obj) {
    roots_.erase(std::remove(roots_.begin(), roots_.end(), obj), roots_.end());
}

void World::EnableComponent(Component* c) {
    // Set before the hook, so code inside OnEnable that triggers another activation check does not
    // cause a second call.
    c->enabledCalled_ = true;
    Guard(c, "OnEnable", [&] { c->OnEnable(); });
    // Start waits for RunStarts. startQueued_ prevents a double entry when the component is
    // switched off and on again before then.
    if (!c->started_ && !c->startQueued_) {
        c->startQueued_ = true;
        pendingStart_.push_back(c->weak_from_this());
    }
}

void World::DisableComponent(Component* c) {
    c->enabledCalled_ = false;
    Guard(c, "OnDisable", [&] { c->OnDisable(); });
}

void World::ComponentAttached(Component* c) {
    CheckThread();
    // Listed even while inactive; ForEachLive filters at call time, and ActivationWalk makes up
    // for the missing Awake once the object becomes active.
    behaviours_.push_back(c->weak_from_this());
    SceneObject* obj = c->sceneObject();
    if (!obj->activeInHierarchy()) return;
    // Awake may destroy the component; the hold keeps the checks after it valid.
    auto hold = c->shared_from_this();
    if (!c->awoken_) {
        c->awoken_ = true;
        Guard(c, "Awake", [&] { c->Awake(); });
    }
    if (!c->destroyed() && c->enabled_ && !c->enabledCalled_) EnableComponent(c);
}

void World::ComponentEnabledChanged(Component* c) {
    auto hold = c->shared_from_this();
    bool active = c->sceneObject()->activeInHierarchy();
    // Compares the wanted state with the hook last called, so setting the same value again does
    // nothing.
    if (active && c->enabled_ && !c->enabledCalled_) {
        if (!c->awoken_) {
            c->awoken_ = true;
            Guard(c, "Awake", [&] { c->Awake(); });
        }
        EnableComponent(c);
    } else if ((!active || !c->enabled_) && c->enabledCalled_) {
        DisableComponent(c);
    }
}

// Tells whether ActivationWalk would find nothing to do for this subtree. It must test the same
// conditions as that walk, or a needed hook would be skipped.
bool World::ActivationIdle(const SceneObject* obj, bool active) const {
    if (obj->destroyed()) return true;
    for (const auto& c : obj->components_) {
        if (c->destroyed()) continue;
        // For an inactive object any routine in the world counts as possible work, which is
        // cheaper than searching for the owner and at worst costs a needless walk.
        if (active ? !c->awoken_ || (c->enabled_ && !c->enabledCalled_)
                   : c->enabledCalled_ || !routines_.empty())
            return false;
    }
    for (const Transform* child : obj->transform_->children()) {
        const SceneObject* o = child->sceneObject();
        // A child that is switched off itself is tested as inactive even under an active parent.
        if (!ActivationIdle(o, active && o->activeSelf_)) return false;
    }
    return true;
}

void World::ActivationChanged(SceneObject* obj) {
    CheckThread();
    if (obj->destroyed()) return;
    // Most moves change nothing (an awake, enabled subtree that stays active): they skip the walk's copies.
    if (ActivationIdle(obj, obj->activeInHierarchy())) return;
    ActivationWalk(obj);
}

void World::ActivationWalk(SceneObject* obj) {
    if (obj->destroyed()) return;
    auto hold = obj->shared_from_this();
    // Asked anew for each object, because a hook higher in the tree may have changed the active
    // state.
    bool active = obj->activeInHierarchy();
    // The copy holds shared pointers, so hooks may add or remove components without upsetting the
    // loop.
    auto comps = obj->components_;
    for (auto& c : comps) {
        if (c->destroyed()) continue;
        if (active) {
            if (!c->awoken_) {
                c->awoken_ = true;
                Guard(c.get(), "Awake", [&] { c->Awake(); });
            }
            if (!c->destroyed() && c->enabled_ && !c->enabledCalled_) EnableComponent(c.get());
        } else {
            if (c->enabledCalled_) DisableComponent(c.get());
            // Deactivating the object ends its routines for good; disabling just the component
            // through ComponentEnabledChanged leaves them running.
            StopAllRoutines(c.get());
        }
    }
    auto ch = obj->transform_->children();
    std::vector<Transform*> children(ch.begin(), ch.end());  // a hook may move them
    for (Transform* child : children) ActivationWalk(child->sceneObject());
}

void World::RunStarts() {
    // Taken out first, so a component enabled by one of these Starts waits for the next call.
    auto pending = std::move(pendingStart_);
    pendingStart_.clear();
    for (auto& w : pending) {
        std::shared_ptr<Object> hold;
        auto* c = Lock<Component>(w, hold);
        if (!c) continue;
        // Cleared even when Start is skipped below, so the next EnableComponent can queue the
        // component again.
        c->startQueued_ = false;
        if (c->started_ || !c->isActiveAndEnabled()) continue;
        // Set before the call: a Start that throws is logged and not repeated.
        c->started_ = true;
        Guard(c, "Start", [&] { c->Start(); });
    }
}

namespace {
template <class F>
void ForEachLive(std::vector<std::weak_ptr<Object>>& list, const char* hook, F&& f) {
    // The count is fixed up front: with 3 entries, a fourth attached during the pass is first
    // considered in the next one. The second bound covers a list that shrinks meanwhile.
    std::size_t n = list.size();
    for (std::size_t i = 0; i < n && i < list.size(); ++i) {
        std::shared_ptr<Object> hold;
        auto* c = Lock<Component>(list[i], hold);
        // The started check keeps frame hooks from running before Start.
        if (!c || !c->started() || !c->isActiveAndEnabled()) continue;
        Guard(c, hook, [&] { f(c); });
    }
}
}  // namespace

void World::RunFixedUpdate() {
    ForEachLive(behaviours_, "FixedUpdate", [](Component* c) { c->FixedUpdate(); });
}
void World::RunUpdate() {
    ForEachLive(behaviours_, "Update", [](Component* c) { c->Update(); });
}
void World::RunLateUpdate() {
    ForEachLive(behaviours_, "LateUpdate", [](Component* c) { c->LateUpdate(); });
}
void World::RunGUI() {
    ForEachLive(behaviours_, "OnGUI", [](Component* c) { c->OnGUI(); });
}

void World::BroadcastPause(bool paused) {
    // Goes through the same filter as Update, so inactive or not yet started components are not
    // told.
    ForEachLive(behaviours_, "OnApplicationPause", [=](Component* c) { c->OnApplicationPause(paused); });
}
void World::BroadcastFocus(bool focused) {
    ForEachLive(behaviours_, "OnApplicationFocus", [=](Component* c) { c->OnApplicationFocus(focused); });
}
void World::BroadcastQuit() {
    ForEachLive(behaviours_, "OnApplicationQuit", [](Component* c) { c->OnApplicationQuit(); });
}

// ---- destruction ----

void World::QueueDestroy(Object* obj, double delaySeconds) {
    CheckThread();
    if (delaySeconds > 0) {
        // At time 10 a delay of 2.5 falls due at 12.5. destroyQueued_ stays unset, so an undelayed
        // request in between still takes effect.
        delayedDestroy_.push_back({obj->weak_from_this(), Time::time() + delaySeconds});
        return;
    }
    if (obj->destroyQueued_) return;
    obj->destroyQueued_ = true;
    destroyQueue_.push_back(obj->weak_from_this());
}

void World::DestroyImmediate(Object* obj) {
    CheckThread();
    if (!IsAlive(obj)) return;
    // A Transform is also a Component, so its test must come before the general one.
    if (auto* so = dynamic_cast<SceneObject*>(obj)) {
        DestroyTree(so);
    } else if (auto* t = dynamic_cast<Transform*>(obj)) {
        Log::Error("Destroying the Transform of '" + t->name() + "' is not allowed; destroy its object");
    } else if (auto* c = dynamic_cast<Component*>(obj)) {
        DestroyComponent(c);
    } else {
        obj->DestroyNow();
    }
}

void World::DestroyComponent(Component* c) {
    // Removing the component from its object may drop the last other reference.
    auto hold = c->shared_from_this();
    if (c->enabledCalled_) DisableComponent(c);
    StopAllRoutines(c);
    CancelInvoke(c, {}, true);
    // A component that was never awake gets no OnDestroy, which keeps the two hooks paired.
    if (c->awoken_) Guard(c, "OnDestroy", [&] { c->OnDestroy(); });
    c->MarkDestroyed();
    if (SceneObject* o = c->sceneObject()) {
        auto& v = o->components_;
        v.erase(std::remove_if(v.begin(), v.end(), [&](auto& p) { return p.get() == c; }), v.end());
    }
    // The entry in behaviours_ stays until Compact, so a pass over that list is not disturbed
    // here.
    dirty_ = true;
}

void World::DestroyTree(SceneObject* obj) {
    if (obj->destroyed()) return;
    auto hold = obj->shared_from_this();
    // Whole subtree, parents first: every OnDisable, then every OnDestroy. An OnDestroy may make objects
    // under the dying tree (a list drawing again): they are gathered and destroyed with it, in a few rounds;
    // what a hook that always makes more leaves after them is destroyed without its callbacks.
    std::vector<std::shared_ptr<Object>> tree;
    std::vector<const Object*> seen;  // sorted: the objects gathered so far
    constexpr int kRounds = 8;
    // If round 0 gathers 5 objects and their OnDestroy adds one, round 1 handles that one and
    // round 2 finds nothing and ends. Rounds 0 to 7 run OnDestroy; what round 8 still gathers does
    // not get it.
    for (int round = 0;; ++round) {
        const std::size_t first = tree.size();
        std::vector<SceneObject*> stack{obj};
        while (!stack.empty()) {
            SceneObject* o = stack.back();
            stack.pop_back();
            // Known objects are not gathered again, but their children are still visited, since
            // new ones may hang below them.
            if (!std::binary_search(seen.begin(), seen.end(), static_cast<const Object*>(o)))
                tree.push_back(o->shared_from_this());
            const auto& ch = o->transform_->children();
            // Pushed in reverse so that siblings leave the stack in their own order.
            for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back((*it)->sceneObject());
        }
        if (tree.size() == first) break;
        for (std::size_t i = first; i < tree.size(); ++i) seen.push_back(tree[i].get());
        std::sort(seen.begin(), seen.end());
        if (round == kRounds) {
            Log::Error("Objects made while '" + obj->name() + "' was destroyed kept making more; destroyed");
            break;
        }
        for (std::size_t i = first; i < tree.size(); ++i) {
            auto* o = static_cast<SceneObject*>(tree[i].get());
            auto comps = o->components_;
            for (auto& c : comps) {
                if (c->enabledCalled_) DisableComponent(c.get());
                StopAllRoutines(c.get());
                CancelInvoke(c.get(), {}, true);
            }
        }
        for (std::size_t i = first; i < tree.size(); ++i) {
            auto* o = static_cast<SceneObject*>(tree[i].get());
            auto comps = o->components_;
            for (auto& c : comps)
                if (c->awoken_ && !c->destroyed()) Guard(c.get(), "OnDestroy", [&] { c->OnDestroy(); });
        }
    }
    // OnDestroy hooks may have enabled or added components, started routines or queued calls on
    // objects already handled, so all are shut down once more before being marked.
    for (auto& p : tree) {
        auto* o = static_cast<SceneObject*>(p.get());
        auto comps = o->components_;
        for (auto& c : comps) {
            if (c->enabledCalled_) DisableComponent(c.get());
            StopAllRoutines(c.get());
            CancelInvoke(c.get(), {}, true);
        }
        for (auto& c : o->components_) c->MarkDestroyed();
        o->MarkDestroyed();
    }
    // Left until after the hooks, so OnDestroy still sees the ancestors. It also takes the tree's
    // collider counts off them.
    obj->transform_->DetachFromParent();
    // One pass over the lists for the whole tree.
    std::vector<const Object*> gone;
    gone.reserve(tree.size());
    for (auto& p : tree) gone.push_back(p.get());
    std::sort(gone.begin(), gone.end());
    auto isGone = [&](const Object* o) { return std::binary_search(gone.begin(), gone.end(), o); };
    // A hook may have moved a gathered object to the top level, so the roots are filtered for the
    // whole tree.
    roots_.erase(std::remove_if(roots_.begin(), roots_.end(), isGone), roots_.end());
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [&](auto& s) { return isGone(s.get()); }),
                   objects_.end());
    dirty_ = true;
}

void World::RunDestroyQueue() {
    double now = Time::time();
    for (auto it = delayedDestroy_.begin(); it != delayedDestroy_.end();) {
        if (it->due <= now) {
            // Passing 0 sends it through the ordinary queue, where destroyQueued_ removes
            // duplicates.
            if (auto p = it->obj.lock(); p && !p->destroyed()) QueueDestroy(p.get(), 0);
            it = delayedDestroy_.erase(it);
        } else {
            ++it;
        }
    }
    // OnDestroy may queue further objects; run until the queue is empty.
    while (!destroyQueue_.empty()) {
        // Moved out because hooks append to destroyQueue_ while the batch runs; their additions
        // form the next batch in this same call.
        auto batch = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& w : batch) {
            auto p = w.lock();
            if (p && !p->destroyed()) DestroyImmediate(p.get());
        }
    }
    Compact();
}

void World::DestroyAll() {
    // A copy, since DestroyTree edits roots_.
    auto roots = roots_;
    for (SceneObject* r : roots) DestroyTree(r);
    destroyQueue_.clear();
    delayedDestroy_.clear();
    Compact();
}

void World::Compact() {
    if (!dirty_) return;
    dirty_ = false;
    behaviours_.erase(std::remove_if(behaviours_.begin(), behaviours_.end(),
                                     [](auto& w) {
                                         auto p = w.lock();
                                         return !p || p->destroyed();
                                     }),
                      behaviours_.end());
    // A routine that is being resumed further up the stack keeps its entry until it returns.
    routines_.remove_if([](RoutineEntry& e) { return e.stopped && !e.running; });
}

// ---- routines ----

RoutineHandle World::StartRoutine(Component* owner, Routine routine, std::string name) {
    CheckThread();
    if (!owner || owner->destroyed() || !owner->sceneObject() || !owner->sceneObject()->activeInHierarchy()) {
        Log::Error("Coroutine couldn't be started because the game object '" +
                   (owner ? owner->name() : std::string("null")) + "' is inactive!");
        return {};
    }
    if (!routine.valid()) return {};
    routines_.push_back(RoutineEntry{nextRoutineId_++, owner->weak_from_this(), owner, std::move(name),
                                     std::move(routine), 0});
    // The list keeps this reference valid even if the routine starts others and so appends
    // entries.
    RoutineEntry& e = routines_.back();
    RoutineHandle h{e.id};
    // The first part runs at once, up to its first wait, before the caller gets the handle.
    ResumeEntry(e);
    // A routine that ended right away is dropped here; during a pass the removal is left to the
    // end of RunRoutines.
    if (e.stopped && !inPass_) routines_.remove_if([&](RoutineEntry& r) { return r.id == h.id; });
    return h;
}

void World::ResumeEntry(RoutineEntry& e) {
    // Protects the entry from the sweeps when the routine stops itself or its owner.
    e.running = true;
    try {
        e.routine.Resume();
    } catch (const std::exception& ex) {
        Log::Exception(std::string("Routine failed: ") + ex.what());
        e.stopped = true;
    } catch (...) {
        Log::Exception("Routine failed");
        e.stopped = true;
    }
    e.running = false;
    e.lastResumeFrame = Time::frameCount();
    if (e.routine.done()) {
        e.stopped = true;
        return;
    }
    // Turn relative waits into absolute deadlines.
    RoutineWait& w = e.routine.wait();
    // Seconds 2 at time 10 becomes 12, and Frames 3 in frame 100 becomes 103. No wait at all in
    // frame 100 becomes frame 101. Converting once per resume matters, as a second conversion
    // would add the clock again.
    switch (w.kind) {
        case RoutineWait::Kind::None:
            w.kind = RoutineWait::Kind::Frames;
            w.frames = Time::frameCount() + 1;
            break;
        case RoutineWait::Kind::Frames:
            w.frames += Time::frameCount();
            break;
        case RoutineWait::Kind::Seconds:
            w.seconds += Time::time();
            break;
        case RoutineWait::Kind::RealSeconds:
            w.seconds += Time::realtimeSinceStartup();
            break;
        // The other kinds have no deadline and are asked directly in Ready.
        default:
            break;
    }
}

bool World::Ready(RoutineEntry& e, bool endOfFrame) {
    RoutineWait& w = e.routine.wait();
    // Tested before the frame check, so a routine resumed earlier in this frame can still continue
    // at its end.
    if (w.kind == RoutineWait::Kind::EndOfFrame) return endOfFrame;
    if (endOfFrame || Time::frameCount() <= e.lastResumeFrame) return false;
    switch (w.kind) {
        case RoutineWait::Kind::Frames:
            return Time::frameCount() >= w.frames;
        case RoutineWait::Kind::Seconds:
            return Time::time() >= w.seconds;
        case RoutineWait::Kind::RealSeconds:
            return Time::realtimeSinceStartup() >= w.seconds;
        case RoutineWait::Kind::Until:
            // A missing condition counts as met, as does a missing operation below, so the routine
            // does not wait forever.
            return !w.until || w.until();
        case RoutineWait::Kind::Operation:
            return !w.operation || w.operation->isDone();
        default:
            return true;
    }
}

void World::RunRoutines(bool endOfFrame) {
    std::vector<RoutineEntry*> snapshot;
    // List nodes keep their addresses, so pointers are enough. Routines started during the pass
    // have already run their first part and are not in the snapshot.
    for (auto& e : routines_) snapshot.push_back(&e);
    // A pass may be entered from within another; the outermost one resets the flag and sweeps.
    bool outer = !inPass_;
    inPass_ = true;
    for (RoutineEntry* e : snapshot) {
        if (e->stopped) continue;
        auto owner = e->owner.lock();
        auto* c = static_cast<Component*>(owner.get());
        // The object's active state decides, not the component's enabled flag.
        if (!c || c->destroyed() || !c->sceneObject() || !c->sceneObject()->activeInHierarchy()) {
            e->stopped = true;
            continue;
        }
        bool ready = false;
        try {
            ready = Ready(*e, endOfFrame);
        } catch (const std::exception& ex) {
            Log::Exception(std::string("Routine wait failed: ") + ex.what());
            e->stopped = true;
        }
        if (ready) ResumeEntry(*e);
    }
    if (outer) {
        inPass_ = false;
        routines_.remove_if([](RoutineEntry& e) { return e.stopped && !e.running; });
    }
}

void World::StopRoutine(Component* owner, RoutineHandle h) {
    // Both the id and the owner must match, so a handle used with another component stops nothing.
    for (auto& e : routines_)
        if (e.id == h.id && e.ownerRaw == owner) e.stopped = true;
    if (!inPass_) routines_.remove_if([](RoutineEntry& e) { return e.stopped && !e.running; });
}

void World::StopRoutines(Component* owner, std::string_view name) {
    for (auto& e : routines_)
        if (e.ownerRaw == owner && e.name == name) e.stopped = true;
    if (!inPass_) routines_.remove_if([](RoutineEntry& e) { return e.stopped && !e.running; });
}

void World::StopAllRoutines(Component* owner) {
    // ownerRaw is compared as an address and not followed, so the owner's lifetime does not matter
    // here.
    for (auto& e : routines_)
        if (e.ownerRaw == owner) e.stopped = true;
    if (!inPass_) routines_.remove_if([](RoutineEntry& e) { return e.stopped && !e.running; });
}

std::size_t World::routineCount() const {
    std::size_t n = 0;
    // Stopped entries may linger until the next sweep and are left out.
    for (auto& e : routines_)
        if (!e.stopped) ++n;
    return n;
}

// ---- delayed invoke ----

void World::Invoke(Component* owner, std::string method, double seconds, double repeatRate) {
    // A negative delay counts as 0. The recorded frame makes even a zero delay wait: added in
    // frame 50, the call runs in frame 51 at the earliest.
    invokes_.push_back(InvokeEntry{owner->weak_from_this(), owner, std::move(method),
                                   Time::time() + std::max(0.0, seconds), repeatRate, false,
                                   Time::frameCount()});
}

void World::CancelInvoke(Component* owner, std::string_view method, bool all) {
    // Marked rather than erased, since RunInvokes may be walking the list by index.
    for (auto& e : invokes_)
        if (e.ownerRaw == owner && (all || e.method == method)) e.cancelled = true;
}

bool World::IsInvoking(const Component* owner, std::string_view method, bool any) const {
    for (auto& e : invokes_)
        if (!e.cancelled && e.ownerRaw == owner && (any || e.method == method)) return true;
    return false;
}

void World::RunInvokes() {
    double now = Time::time();
    std::size_t n = invokes_.size();
    for (std::size_t i = 0; i < n && i < invokes_.size(); ++i) {
        // Copy out: the call may add invokes and reallocate the list.
        InvokeEntry e = invokes_[i];
        if (e.cancelled || e.due > now || e.addedFrame >= Time::frameCount()) continue;
        auto owner = e.owner.lock();
        auto* c = static_cast<Component*>(owner.get());
        if (!c || c->destroyed()) {
            invokes_[i].cancelled = true;
            continue;
        }
        if (e.repeatRate > 0) {
            // Counted from the due time, not from now, so late frames cause no drift: due 10 at a
            // rate of 0.5, run at 10.2, is next due at 10.5. The list is updated before the call,
            // so a method that cancels itself has the last word.
            invokes_[i].due = e.due + e.repeatRate;
        } else {
            invokes_[i].cancelled = true;
        }
        bool called = false;
        Guard(c, "Invoke", [&] { called = c->CallMethod(e.method); });
        if (!called)
            Log::Warning("Trying to Invoke method: " + c->typeName() + "." + e.method +
                         " couldn't be called.");
    }
    invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(), [](auto& e) { return e.cancelled; }),
                   invokes_.end());
}

// ---- scenes ----

void World::ApplySceneLoad() {
    if (pendingLoads.empty()) return;
    // Loads requested by a builder or listener during this loop wait for the next call.
    auto loads = std::move(pendingLoads);
    pendingLoads.clear();
    for (auto& load : loads) {
        auto it = scenes.find(load.name);
        if (it == scenes.end()) {
            // An unknown name completes its operation with an error and leaves the present scene
            // in place.
            if (load.op) load.op->Complete("Scene '" + load.name + "' couldn't be loaded");
            continue;
        }
        // The old scene goes before the new one is built; persistent roots stay with their whole
        // subtree.
        auto roots = roots_;
        for (SceneObject* r : roots)
            if (!r->persistent_) DestroyTree(r);
        Compact();
        // The name and load time are set first, so the builder's code already sees the new scene.
        activeScene = load.name;
        Time::levelLoadTime_ = Time::time_;
        if (it->second) it->second();
        // Iterates a copy, because a listener may change the list.
        for (auto& fn : std::vector(sceneLoaded)) fn(load.name);
        // Completed last, so a routine waiting on the operation continues with the scene built and
        // its listeners told.
        if (load.op) load.op->Complete();
    }
}

}  // namespace Engine
