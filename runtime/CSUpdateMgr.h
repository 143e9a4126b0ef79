#pragma once
// The client's single per-frame pump: a component on the persistent scene object "CSUpdateMgr" that calls
// one ordered list of callbacks every frame on the main thread. `Init` registers the standard four (bus
// queue, server clock, millisecond timers, server command dispatch); others join and leave at run time.
// The pass is not guarded: a callback that throws ends that frame's pass. An `Update` called from inside a
// pass does nothing.

#include <functional>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"

class CSUpdateMgr : public Engine::Component {
  public:
    // Equal when they name the same method on the same target (or the same static function).
    using UpdateCallBack = Engine::Callback<void()>;

    // The live pump; creates "CSUpdateMgr" under the persistent system root when there is none.
    static CSUpdateMgr* Instance();
    static bool HasInstance();
    static void DisposeClass();

    // The standard callbacks, in the order of every frame's work; adds nothing already listed.
    void Init();
    void AddToUpdate(UpdateCallBack cb);
    void RemoveUpdate(const UpdateCallBack& cb);

    // The list as it stands (empty when it was never made), for tests and diagnostics.
    std::vector<UpdateCallBack> Callbacks() const;
    bool HasList() const { return hasList_; }

    // Seam for the server connection, which sits above this layer: `Init` always lists this static
    // trampoline fourth, and it runs whatever `ServerHandler.Tick` the connection layer installed (nothing
    // until then). Installing later, or again, needs no new `Init`.
    static void ServerHandlerTick();
    static void SetServerTick(UpdateCallBack tick);
    static const UpdateCallBack& ServerTick();

    // One pass over the list, as the engine's per-frame hook runs it.
    void Update() override;
    void OnDestroy() override;

  private:
    std::vector<UpdateCallBack> updateList_;
    bool hasList_ = false;
    bool inPass_ = false;
};
