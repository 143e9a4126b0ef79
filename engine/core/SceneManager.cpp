/*
 * Gives static access to scene state that lives in the World: the builders, the queue of pending
 * loads, the active name and the load listeners. The load calls only append to the queue and run
 * no builder themselves. The plain queries accept a missing World, while registering and loading
 * go through World::Require.
 */
#include "engine/core/SceneManager.h"

#include "engine/core/World.h"
#include "engine/platform/Log.h"

namespace Engine {

void SceneManager::RegisterScene(std::string name, Builder builder) {
    World::Require().scenes.insert_or_assign(std::move(name), std::move(builder));
}

bool SceneManager::HasScene(std::string_view name) {
    World* w = World::Current();
    return w && w->scenes.find(name) != w->scenes.end();
}

bool SceneManager::LoadScene(std::string_view name) {
    World& w = World::Require();
    if (w.scenes.find(name) == w.scenes.end()) {
        Log::Error("Scene '" + std::string(name) + "' couldn't be loaded because it has not been added");
        return false;
    }
    // The null operation marks a load that nobody is waiting on.
    w.pendingLoads.push_back({std::string(name), nullptr});
    return true;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
    World& w = World::Require();
    auto op = std::make_shared<AsyncOperation>();
    if (w.scenes.find(name) == w.scenes.end())
        Log::Error("Scene '" + std::string(name) + "' couldn't be loaded because it has not been added");
    // An unknown scene still completes, with its error, at the next frame.
    w.pendingLoads.push_back({std::string(name), op});
    return op;
}

const std::string& SceneManager::activeSceneName() {
    // The function returns a reference, so the answer without a World needs a string that outlives
    // the call.
    static const std::string none;
    World* w = World::Current();
    return w ? w->activeScene : none;
}

int SceneManager::sceneCount() {
    World* w = World::Current();
    if (!w) return 0;
    // Persistence is a flag on top-level objects, so one flagged root is enough to count the
    // second scene; without a World the count is 0.
    for (SceneObject* r : w->roots())
        if (r->persistent()) return 2;
    return 1;
}

void SceneManager::OnSceneLoaded(std::function<void(const std::string&)> fn) {
    World::Require().sceneLoaded.push_back(std::move(fn));
}

}  // namespace Engine
