#pragma once
// The objects, lifecycle queues, routines and scenes of one running Player. Engine-internal: game code
// uses SceneObject, Component, SceneManager and the Player instead.

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/core/SceneObject.h"
#include "engine/routine/Routine.h"

namespace Engine {

class World {
  public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world of the live Player, or null.
    static World* Current();
    // Engine objects belong to the thread that made the world; debug builds stop at once on any other.
    void CheckThread() const;
    static World& Require();

    // Frame phases, run by the Player in this order.
    void ApplySceneLoad();
    void RunStarts();
    void RunFixedUpdate();
    void RunUpdate();
    void RunInvokes();
    void RunRoutines(bool endOfFrame);
    void RunLateUpdate();
    void RunGUI();
    void RunDestroyQueue();

    void BroadcastPause(bool paused);
    void BroadcastFocus(bool focused);
    void BroadcastQuit();
    // Destroys every object (player shutdown).
    void DestroyAll();

    // Used by the object classes.
    SceneObject* NewObject(std::string name);
    void AddRoot(SceneObject* obj, int index = -1);
    void RemoveRoot(SceneObject* obj);
    const std::vector<SceneObject*>& roots() const { return roots_; }
    void ComponentAttached(Component* c);
    void ActivationChanged(SceneObject* obj);
    void ComponentEnabledChanged(Component* c);
    void QueueDestroy(Object* obj, double delaySeconds);
    void DestroyImmediate(Object* obj);

    RoutineHandle StartRoutine(Component* owner, Routine routine, std::string name);
    void StopRoutine(Component* owner, RoutineHandle h);
    void StopRoutines(Component* owner, std::string_view name);
    void StopAllRoutines(Component* owner);
    std::size_t routineCount() const;

    void Invoke(Component* owner, std::string method, double seconds, double repeatRate);
    void CancelInvoke(Component* owner, std::string_view method, bool all);
    bool IsInvoking(const Component* owner, std::string_view method, bool any) const;

    // Scenes.
    std::map<std::string, std::function<void()>, std::less<>> scenes;
    std::string activeScene = "Main";
    std::vector<std::function<void(const std::string&)>> sceneLoaded;
    struct PendingLoad {
        std::string name;
        std::shared_ptr<AsyncOperation> op;
    };
    std::vector<PendingLoad> pendingLoads;

  private:
    struct RoutineEntry {
        std::uint64_t id;
        std::weak_ptr<Object> owner;
        Component* ownerRaw;
        std::string name;
        Routine routine;
        std::int64_t lastResumeFrame;
        bool stopped = false;
        bool running = false;
    };
    struct InvokeEntry {
        std::weak_ptr<Object> owner;
        const Component* ownerRaw;
        std::string method;
        double due;
        double repeatRate;  // <= 0: once
        bool cancelled = false;
        std::int64_t addedFrame = 0;
    };

    void Wake(SceneObject* obj);
    // True when the activation walk would find nothing to do in obj's subtree (no hook, no routine).
    bool ActivationIdle(const SceneObject* obj, bool active) const;
    void ActivationWalk(SceneObject* obj);
    void EnableComponent(Component* c);
    void DisableComponent(Component* c);
    void DestroyTree(SceneObject* obj);
    void DestroyComponent(Component* c);
    void ResumeEntry(RoutineEntry& e);
    bool Ready(RoutineEntry& e, bool endOfFrame);
    void Compact();

    std::vector<std::shared_ptr<SceneObject>> objects_;
    std::vector<SceneObject*> roots_;
    std::vector<std::weak_ptr<Object>> behaviours_;  // components in attach order
    std::vector<std::weak_ptr<Object>> pendingStart_;
    std::vector<std::weak_ptr<Object>> destroyQueue_;
    struct Delayed {
        std::weak_ptr<Object> obj;
        double due;
    };
    std::vector<Delayed> delayedDestroy_;
    std::list<RoutineEntry> routines_;
    std::vector<InvokeEntry> invokes_;
    std::uint64_t nextRoutineId_ = 1;
    bool dirty_ = false;
    bool inPass_ = false;
    std::thread::id thread_;
};

}  // namespace Engine
