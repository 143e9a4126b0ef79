#pragma once
// Small scene helpers that nothing in the client calls: reusable 32-bit ids from 10000, a cached shader
// lookup with a fallback, an integer rectangle and a third persistent root "DontDestroy".

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/render/Texture.h"

namespace Zentho::util {

// For one thread: no lock.
class IDGenerator {
  public:
    static constexpr std::uint32_t IDLENGTH = 10;
    static constexpr std::uint32_t baseid = 10000;
    static std::uint32_t Dequeue();
    // The id waits behind the queued ones; refills never produce it again.
    static void Enqueue(std::uint32_t id);
    static void Reset();

  private:
    static inline std::deque<std::uint32_t> queue_;
    static inline std::set<std::uint32_t> queued_;
    static inline std::set<std::uint32_t> used_;
    static inline std::uint32_t head_ = 0;
};

class LShaderUtil {
  public:
    enum class EN_BACKSHADER { DIFFUSE = 0, TRANSPARENT = 1 };
    // The cached or found and supported shader; otherwise a warning and the fallback (not cached).
    static Engine::Shader* MakeShader(const std::string& name, const std::string& fallback);
    static Engine::Shader* MakeShader(const std::string& name, EN_BACKSHADER back);
    static void ClearCache();

  private:
    static inline std::map<std::string, Engine::Shader*> cache_;
};

struct IntRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::string ToString() const;
};

class SystemUtil {
  public:
    static inline Engine::WeakRef<Engine::SceneObject> dontDestroyRoot;
    static void DontDestroy(Engine::SceneObject& obj);
};

}  // namespace Zentho::util
