#pragma once
// Scenes by name. A scene is a registered builder that creates its objects; loading one destroys every
// top-level object not kept with DontDestroyOnLoad, then runs the builder. Loads take effect at the start
// of the next frame.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/AsyncOperation.h"

namespace Engine {

class SceneManager {
  public:
    using Builder = std::function<void()>;

    static void RegisterScene(std::string name, Builder builder);
    static bool HasScene(std::string_view name);
    // Queues the load; false (and an engine error) for an unknown scene.
    static bool LoadScene(std::string_view name);
    // The operation completes (with an error for an unknown scene) when the load has run.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
    static const std::string& activeSceneName();
    // Loaded scenes: the active one plus the persistent one once something is kept across loads.
    static int sceneCount();
    // Called after each load with the scene's name.
    static void OnSceneLoaded(std::function<void(const std::string&)> fn);
};

}  // namespace Engine
