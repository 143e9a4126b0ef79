#pragma once
// Screen filters of the headless engine: temporary render textures, recorded blits, global shader values,
// the fog switch, and the per-camera render pass that calls a camera object's pre-render, image-filter and
// post-render hooks. Nothing is drawn. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace Engine {

class Camera;
class Material;
class Texture;

class RenderTexture : public Object {
  public:
    int width = 0, height = 0, depth = 0;
    bool bilinear = true;
    // A texture from the temporary pool (reused once released).
    static RenderTexture* GetTemporary(int width, int height, int depth = 0);
    static void ReleaseTemporary(RenderTexture* rt);
    static std::size_t temporariesInUse();
};

struct BlitRecord {
    const RenderTexture* source = nullptr;
    const RenderTexture* destination = nullptr;
    const Material* material = nullptr;
    int pass = -1;
};

class Graphics {
  public:
    static void Blit(const RenderTexture* source, const RenderTexture* destination,
                     const Material* material = nullptr, int pass = -1);
    static std::vector<BlitRecord>& blits();
};

// Values every shader sees, written by name; each write is recorded.
class ShaderGlobals {
  public:
    static void SetFloat(const std::string& name, float v);
    static void SetVector(const std::string& name, Vec4 v);
    static float GetFloat(const std::string& name);
    static Vec4 GetVector(const std::string& name);
    static std::vector<std::string>& writes();
    static void Reset();
};

struct RenderSettings {
    static inline bool fog = false;
};

struct SystemInfo {
    static inline bool supportsImageEffects = true;
    static inline bool supportsRenderTextures = true;
};

// Hooks a component on a camera's object may have for that camera's rendering.
class CameraRenderHooks {
  public:
    virtual ~CameraRenderHooks() = default;
    virtual void OnPreRender() {}
    virtual void OnRenderImage(RenderTexture* /*source*/, RenderTexture* /*destination*/) {}
    virtual bool hasImageFilter() const { return false; }
    virtual void OnPostRender() {}
};

// One render of `camera`: pre-render hooks, the image filters of its enabled components in order (each
// filter's output feeds the next; the last writes `destination`), then post-render hooks.
void RenderCamera(Camera& camera, RenderTexture* source, RenderTexture* destination);

// One frame's rendering, which the Player runs after the late update when `enabled`: every active, enabled
// camera, lowest depth first (scene order among equals), renders from a temporary of its pixel size into
// its off-screen target, or the screen (no destination). The blit log is restarted first, so it keeps one
// frame's blits and stays bounded in a long run.
struct CameraRendering {
    static inline bool enabled = false;
    static void RenderAll();
};

}  // namespace Engine
