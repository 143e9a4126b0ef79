#include "platform/HomeMgr.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "foundation/LoggerHelper.h"

namespace Zentho::Sys {

namespace {
Engine::WeakRef<HomeMgr> g_instance;
}

HomeMgr* HomeMgr::Instance() {
    if (HomeMgr* h = g_instance.get()) return h;
    Engine::SceneObject* root = Engine::SceneObject::Find("BaseSDKRoot");
    if (!root) {
        root = Engine::SceneObject::Create("BaseSDKRoot");
        root->DontDestroyOnLoad();
    }
    HomeMgr* h = root->GetOrAddComponent<HomeMgr>();
    g_instance = h;
    return h;
}

void HomeMgr::Awake() {
    // The logger sits below this layer: it reaches the facade only through its reporter hook.
    util::LoggerHelper::SetReporter(
        [](const std::string& title, const std::string& message, const std::string& stack) {
            if (HomeMgr* h = g_instance.get()) h->ReportException(title, message, stack);
        });
}

void HomeMgr::OnDestroy() {
    if (g_instance.get() == this || !g_instance.alive()) util::LoggerHelper::SetReporter({});
}

void HomeMgr::ReportException(const std::string& exceptionName, const std::string& exceptionMsg,
                              const std::string& stackTrace) {
    if (controller) controller->ReportException(exceptionName, exceptionMsg, stackTrace);
}

bool HomeMgr::GetPermission(const std::string& permission, const std::string& desc) {
    return controller ? controller->GetPermission(permission, desc) : true;
}

void HomeMgr::SetBuglyData(const std::string& key, const std::string& value) {
    if (controller) controller->SetBuglyData(key, value);
}

}  // namespace Zentho::Sys
