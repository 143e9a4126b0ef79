#pragma once
// The editor's asset hook: project paths beginning "Assets/" map to registered assets (object templates,
// textures, materials). A path nobody registered answers null, which callers treat as "create nothing".
// Main thread.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Object.h"

namespace Engine {

class EditorAssets {
  public:
    static void Register(std::string path, std::shared_ptr<Object> asset);
    static std::shared_ptr<Object> Load(std::string_view path);
    template <class T>
    static std::shared_ptr<T> Load(std::string_view path) {
        return std::dynamic_pointer_cast<T>(Load(path));
    }
    // Asked for a path nobody registered; its answer (or null) is registered under that path.
    static void SetResolver(std::function<std::shared_ptr<Object>(std::string_view)> resolver);
    static void Clear();
};

}  // namespace Engine
