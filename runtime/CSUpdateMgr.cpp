#include "runtime/CSUpdateMgr.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "foundation/LoggerHelper.h"
#include "foundation/SceneUtil.h"
#include "runtime/CSEventTool.h"
#include "runtime/TimeCtrl.h"
#include "runtime/TimerManager2.h"

namespace {
CSUpdateMgr* g_instance = nullptr;

CSUpdateMgr::UpdateCallBack& ServerTickSlot() {
    static CSUpdateMgr::UpdateCallBack tick;
    return tick;
}
}  // namespace

CSUpdateMgr* CSUpdateMgr::Instance() {
    if (g_instance) return g_instance;
    // Never looks for an existing object of the name: the pump is always made here.
    Engine::SceneObject* obj = Engine::SceneObject::Create("CSUpdateMgr");
    g_instance = obj->AddComponent<CSUpdateMgr>();
    Zentho::util::SceneUtil::AddToNoDestroySys(obj);
    return g_instance;
}

bool CSUpdateMgr::HasInstance() {
    return g_instance != nullptr;
}

void CSUpdateMgr::DisposeClass() {
    if (!g_instance) return;
    CSUpdateMgr* old = g_instance;
    g_instance = nullptr;
    Engine::Object::Destroy(old->sceneObject());
}

void CSUpdateMgr::Init() {
    // A pump set up again after a clean-up that released the logger logs again (the restart after a hot
    // update reopens the writer itself). Nothing happens on a first start.
    Zentho::util::LoggerHelper::Reopen();
    AddToUpdate(&CSEventTool::OnUpdate);
    AddToUpdate(&Zentho::util::TimeCtrl::Tick);
    AddToUpdate(static_cast<void (*)()>(&Zentho::util::TimerManager2::Tick));
    AddToUpdate(&CSUpdateMgr::ServerHandlerTick);
}

void CSUpdateMgr::AddToUpdate(UpdateCallBack cb) {
    hasList_ = true;
    if (std::find(updateList_.begin(), updateList_.end(), cb) != updateList_.end()) return;
    updateList_.push_back(std::move(cb));
}

void CSUpdateMgr::RemoveUpdate(const UpdateCallBack& cb) {
    if (!hasList_) return;
    auto it = std::find(updateList_.begin(), updateList_.end(), cb);
    if (it != updateList_.end()) updateList_.erase(it);
}

std::vector<CSUpdateMgr::UpdateCallBack> CSUpdateMgr::Callbacks() const {
    return updateList_;
}

void CSUpdateMgr::ServerHandlerTick() {
    // Copied: the installed tick may replace itself while it runs.
    UpdateCallBack tick = ServerTickSlot();
    if (tick) tick();
}

void CSUpdateMgr::SetServerTick(UpdateCallBack tick) {
    ServerTickSlot() = std::move(tick);
}

const CSUpdateMgr::UpdateCallBack& CSUpdateMgr::ServerTick() {
    return ServerTickSlot();
}

void CSUpdateMgr::Update() {
    if (!hasList_ || inPass_) return;
    inPass_ = true;
    struct EndPass {
        bool& flag;
        ~EndPass() { flag = false; }
    } endPass{inPass_};
    // Position walk, re-reading the length each step: an entry added during the pass runs in it; removing
    // the current entry or one before it lets the next entry slip past this frame. A failing entry is
    // logged and the entries after it still run.
    for (std::size_t i = 0; i < updateList_.size(); ++i) {
        UpdateCallBack cb = updateList_[i];  // a copy: the callback may remove itself
        try {
            cb();
        } catch (const std::exception& e) {
            Zentho::util::LoggerHelper::Error(std::string("update pump entry failed: ") + e.what(), true);
        }
    }
}

void CSUpdateMgr::OnDestroy() {
    updateList_.clear();
    hasList_ = false;
    // Only the live pump forgets itself: a pump disposed earlier in the frame must not unset its successor.
    if (g_instance == this) g_instance = nullptr;
}
