/*
 * Finds the renderers, materials and particle systems below an object and pushes clip limits,
 * sorting orders or scale factors onto them. Clipping walks up the parents for rect masks,
 * intersects them in world and screen space, then writes the result to renderers through a
 * property block and to image materials directly. It keeps nothing between calls, so moving a mask
 * takes effect at the next update. Scaling instead multiplies the live values in place, and is
 * correct only while the last applied scale is remembered.
 */
#include "scene/ParticleEffects.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/Screen.h"
#include "engine/render/Animation.h"
#include "engine/render/Camera.h"
#include "engine/render/Particles.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "scene/CameraManager.h"

namespace Zentho {

namespace {

// The four limits are screen positions scaled so that the visible screen spans -1 to 1, which
// makes the ±1000 defaults clip nothing.
struct ClipBounds {
    float minX = -1000, maxX = 1000, minY = -1000, maxY = 1000;
    Engine::Vec4 rect;  // (left, bottom, right, top) in world units
};

// The rect masks on this object and above it, nearest first.
std::vector<Engine::RectMask2D*> MasksAbove(Engine::SceneObject* obj) {
    std::vector<Engine::RectMask2D*> out;
    for (Engine::Transform* t = obj->transform(); t; t = t->parent())
        for (auto* m : t->sceneObject()->GetComponents<Engine::RectMask2D>()) out.push_back(m);
    return out;
}

// Intersects the masks in both spaces. With a 1920 × 1080 screen, a left edge at pixel 480 gives 2
// * (480 - 960) / 1920 = -0.5. The y axis is negated, so a top edge at pixel 810 gives minY = -2 *
// (810 - 540) / 1080 = -0.5. Without a UI camera the defaults come back.
ClipBounds Narrow(const std::vector<Engine::RectMask2D*>& masks) {
    ClipBounds b;
    Engine::Camera* cam = CameraManager::GetUICamera();
    if (!cam) return b;
    const int w = Engine::Screen::width(), h = Engine::Screen::height();
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const float halfW = static_cast<float>(w / 2), halfH = static_cast<float>(h / 2);
    bool first = true;
    for (auto* mask : masks) {
        const auto corners = mask->worldCorners();
        const Engine::Vec3 c0 = corners[0], c2 = corners[2];
        const Engine::Vec3 p0 = cam->WorldToScreenPoint(c0), p2 = cam->WorldToScreenPoint(c2);
        const float left = 2 * (p0.x - halfW) / fw, right = 2 * (p2.x - halfW) / fw;
        const float minY = -2 * (p2.y - halfH) / fh, maxY = -2 * (p0.y - halfH) / fh;
        // The first mask replaces the defaults outright, because `rect` has no unbounded starting
        // value that could be narrowed.
        if (first) {
            b = {left, right, minY, maxY, {c0.x, c0.y, c2.x, c2.y}};
            first = false;
            continue;
        }
        // Lower limits take the larger value and upper limits the smaller. Masks that don't
        // overlap leave a minimum above its maximum, and that inverted range is passed on as it
        // is.
        b.minX = std::max(b.minX, left);
        b.maxX = std::min(b.maxX, right);
        b.minY = std::max(b.minY, minY);
        b.maxY = std::min(b.maxY, maxY);
        b.rect = {std::max(b.rect.x, c0.x), std::max(b.rect.y, c0.y), std::min(b.rect.z, c2.x),
                  std::min(b.rect.w, c2.y)};
    }
    return b;
}

}  // namespace

void ParticleClip::CheckMask() {
    Engine::SceneObject* obj = sceneObject();
    std::vector<std::shared_ptr<Engine::Material>> materials;
    for (auto* img : obj->GetComponentsInChildren<Engine::Image>())
        if (auto m = std::dynamic_pointer_cast<Engine::Material>(img->material))
            materials.push_back(std::move(m));
    const auto renderers = obj->GetComponentsInChildren<Engine::Renderer>();
    // Leaves before the walk up the parents, as this runs on every update.
    if (materials.empty() && renderers.empty()) return;

    const auto masks = MasksAbove(obj);
    const bool clipping = !masks.empty();
    const ClipBounds b = clipping ? Narrow(masks) : ClipBounds{};
    Engine::MaterialPropertyBlock block;
    block.SetVector("_ClipRect", b.rect);
    block.SetFloat("_VEXA_UI_CLIP_RECT", clipping ? 1.f : 0.f);
    block.SetFloat("_MinX", b.minX);
    block.SetFloat("_MaxX", b.maxX);
    block.SetFloat("_MinY", b.minY);
    block.SetFloat("_MaxY", b.maxY);
    for (auto* r : renderers) r->SetPropertyBlock(block);
    for (auto& m : materials) {
        // Without masks the old rectangle stays in the material and only the switch below goes to
        // 0, whereas renderers receive the default rectangle as well.
        if (clipping) m->SetVector("_ClipRect", b.rect);
        m->SetFloat("_VEXA_UI_CLIP_RECT", clipping ? 1.f : 0.f);
    }
}

const int ParticleDepth::initHash = Engine::Animator::StringToHash("init");

// Stores both arguments first, so that OnEnable can apply the same choice again to renderers added
// since. Renderers that are passed over keep the order they had.
void ParticleDepth::SetOrder(int newOrder, bool includeAll) {
    order = newOrder;
    isIncludeAll = includeAll;
    for (auto* r : sceneObject()->GetComponentsInChildren<Engine::Renderer>(true))
        if (r->isParticleSystem || isIncludeAll) r->sortingOrder = order;
}

void ParticleDepth::OnEnable() {
    SetOrder(order, isIncludeAll);
    for (auto* a : sceneObject()->GetComponentsInChildren<Engine::Animator>(true)) {
        // Uninitialised animators are skipped before their states are queried. The others restart
        // at "init" if layer 0 has it, and the zero step adds no animation time.
        if (!a->isInitialized) continue;
        if (a->HasState(0, "init")) a->Play("init");
        a->Update(0.f);
    }
}

// Applies only the change since the last scale: going from 1 to 2 and then to 3 uses the factors 2
// and 1.5, so a start size of 4 becomes 8 and then 12. Zero and negative scales are ignored here,
// which keeps `prevScale` usable as a divisor.
void ParticleScalerUtil::Update() {
    if (particleScale != prevScale && particleScale > 0) {
        const float factor = particleScale / prevScale;
        ScaleParticleSystems(factor);
        ScaleTrailRenderers(factor);
        prevScale = particleScale;
    }
    if (alsoScaleGameobject) transform()->SetLocalScale({particleScale, particleScale, particleScale});
}

// Each call compounds with earlier ones and leaves `prevScale` alone, so a direct call adds to
// what Update applies.
void ParticleScalerUtil::ScaleParticleSystems(float factor) {
    for (auto* p : sceneObject()->GetComponentsInChildren<Engine::ParticleSystem>()) {
        p->startSpeed *= factor;
        p->startSize *= factor;
        p->gravityModifier *= factor;
    }
}

void ParticleScalerUtil::ScaleTrailRenderers(float factor) {
    for (auto* t : sceneObject()->GetComponentsInChildren<Engine::TrailRenderer>()) {
        t->startWidth *= factor;
        t->endWidth *= factor;
    }
}

}  // namespace Zentho
