/*
 * Runs the render pass and keeps the state behind it: a pool of temporary textures, a log of
 * blits, and shader values by name with a log of their writes. RenderAll sorts the cameras and
 * lends each a pooled source texture; RenderCamera takes that through the pre-render hooks, the
 * filter chain and the post-render hooks. The pool, logs and values are static, so they are shared
 * by all cameras and last from frame to frame.
 */
#include "engine/render/ImageEffects.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"

namespace Engine {

namespace {
// `all` owns each texture and is never trimmed, so the raw pointers handed out stay valid after
// release; `free` lists the idle ones.
struct Pool {
    std::vector<std::shared_ptr<RenderTexture>> all;
    std::vector<RenderTexture*> free;
    std::size_t inUse = 0;
};
Pool& P() {
    static Pool p;
    return p;
}
std::map<std::string, float>& Floats() {
    static std::map<std::string, float> m;
    return m;
}
std::map<std::string, Vec4>& Vectors() {
    static std::map<std::string, Vec4> m;
    return m;
}
}  // namespace

RenderTexture* RenderTexture::GetTemporary(int width, int height, int depth) {
    auto& p = P();
    for (auto it = p.free.begin(); it != p.free.end(); ++it) {
        RenderTexture* rt = *it;
        // Only an exact match in size and depth is reused; otherwise the pool grows by one.
        if (rt->width == width && rt->height == height && rt->depth == depth) {
            p.free.erase(it);
            ++p.inUse;
            return rt;
        }
    }
    auto rt = std::make_shared<RenderTexture>();
    rt->width = width;
    rt->height = height;
    rt->depth = depth;
    p.all.push_back(rt);
    ++p.inUse;
    return rt.get();
}

void RenderTexture::ReleaseTemporary(RenderTexture* rt) {
    auto& p = P();
    // Null and repeated releases are ignored. A texture listed twice as free could be handed to
    // two users at once.
    if (!rt || std::find(p.free.begin(), p.free.end(), rt) != p.free.end()) return;
    p.free.push_back(rt);
    if (p.inUse > 0) --p.inUse;
}

std::size_t RenderTexture::temporariesInUse() {
    return P().inUse;
}

void Graphics::Blit(const RenderTexture* source, const RenderTexture* destination, const Material* material,
                    int pass) {
    blits().push_back({source, destination, material, pass});
}

std::vector<BlitRecord>& Graphics::blits() {
    static std::vector<BlitRecord> b;
    return b;
}

void ShaderGlobals::SetFloat(const std::string& name, float v) {
    Floats()[name] = v;
    // Floats and vectors share this log, and writing a name twice records it twice.
    writes().push_back(name);
}

void ShaderGlobals::SetVector(const std::string& name, Vec4 v) {
    Vectors()[name] = v;
    writes().push_back(name);
}

float ShaderGlobals::GetFloat(const std::string& name) {
    // Looking up with find keeps a read of an unset name from adding an entry, as operator[]
    // would.
    auto it = Floats().find(name);
    return it == Floats().end() ? 0.f : it->second;
}

Vec4 ShaderGlobals::GetVector(const std::string& name) {
    auto it = Vectors().find(name);
    return it == Vectors().end() ? Vec4{} : it->second;
}

std::vector<std::string>& ShaderGlobals::writes() {
    static std::vector<std::string> w;
    return w;
}

void ShaderGlobals::Reset() {
    Floats().clear();
    Vectors().clear();
    writes().clear();
}

void RenderCamera(Camera& camera, RenderTexture* source, RenderTexture* destination) {
    std::vector<Component*> comps;
    for (Component* c : camera.sceneObject()->GetComponents<Component>())
        if (c->isActiveAndEnabled() && dynamic_cast<CameraRenderHooks*>(c)) comps.push_back(c);
    for (Component* c : comps) dynamic_cast<CameraRenderHooks*>(c)->OnPreRender();
    std::vector<CameraRenderHooks*> filters;
    // Checked again after the pre-render hooks, so a hook can turn a filter on or off for this
    // very render. A component disabled by then loses its filter call but still gets OnPostRender.
    for (Component* c : comps)
        if (auto* h = dynamic_cast<CameraRenderHooks*>(c); h->hasImageFilter() && c->isActiveAndEnabled())
            filters.push_back(h);
    if (filters.empty()) {
        // With no filter to write it, the destination still has to receive the image.
        Graphics::Blit(source, destination);
    } else {
        RenderTexture* in = source;
        for (std::size_t i = 0; i < filters.size(); ++i) {
            const bool last = i + 1 == filters.size();
            // Three filters run source to T1, T1 to T2, then T2 to destination. Each temporary
            // goes back to the pool once the next filter has read it; `source` is left alone
            // because the caller releases it.
            RenderTexture* out =
                last ? destination : RenderTexture::GetTemporary(source->width, source->height);
            filters[i]->OnRenderImage(in, out);
            if (in != source) RenderTexture::ReleaseTemporary(in);
            in = out;
        }
    }
    for (Component* c : comps) dynamic_cast<CameraRenderHooks*>(c)->OnPostRender();
}

void CameraRendering::RenderAll() {
    World* world = World::Current();
    if (!world) return;
    Graphics::blits().clear();
    std::vector<Camera*> cams;
    for (SceneObject* root : world->roots())
        for (Camera* c : root->GetComponentsInChildren<Camera>())
            if (c->isActiveAndEnabled()) cams.push_back(c);
    std::stable_sort(cams.begin(), cams.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    std::vector<WeakRef<Camera>> live(cams.begin(), cams.end());
    for (auto& ref : live) {
        Camera* c = ref.get();  // an earlier camera's hook may have destroyed it
        if (!c || !c->isActiveAndEnabled()) continue;
        // The size is clamped to at least 1 by 1, so a camera with an empty target or screen still
        // runs its hooks.
        RenderTexture* source =
            RenderTexture::GetTemporary(std::max(1, c->pixelWidth()), std::max(1, c->pixelHeight()));
        RenderCamera(*c, source, c->targetRenderTexture);
        // Released before the next camera starts, so cameras of equal size can share one texture.
        RenderTexture::ReleaseTemporary(source);
    }
}

}  // namespace Engine
