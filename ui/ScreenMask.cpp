/*
 * Keeps five layer textures matched to the screen and blends them over the main camera's image.
 * ComputeSize derives the working size, Keep swaps a texture when its size no longer fits and
 * points the layer's camera at the new one, and OnRenderImage hands the textures to the material.
 * Start takes the first set, Update repeats the check each frame, and OnDestroy returns them to
 * the pool. SetMatScreenSize is separate and only reports the screen size to its own renderer's
 * material.
 */
#include "ui/ScreenMask.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/platform/Screen.h"
#include "engine/render/Renderer.h"

namespace Zentho::ui {

using Engine::RenderTexture;

namespace {
constexpr int kDepth = 16;
}

// With a cap of 1920, a 3840 x 1920 screen has ratio 2 and gives 1920 x 960, and 1500 x 3000 has
// ratio 0.5 and gives 960 x 1920. The height is compared only when the width already fits; a
// screen within the cap keeps its size.
std::optional<std::pair<int, int>> ScreenMask::WorkingSize(int width, int height, int maxWidth) {
    if (width <= 0 || height <= 0) return std::nullopt;
    const float ratio = static_cast<float>(width) / static_cast<float>(height);
    const float cap = static_cast<float>(maxWidth);
    if (maxWidth < width) return std::pair{maxWidth, static_cast<int>(std::floor(cap / ratio))};
    if (maxWidth < height) return std::pair{static_cast<int>(std::floor(ratio * cap)), maxWidth};
    return std::pair{width, height};
}

void ScreenMask::ComputeSize() {
    // A zero screen keeps the last size.
    if (auto s = WorkingSize(Engine::Screen::width(), Engine::Screen::height(), maxWidth)) {
        w = s->first;
        h = s->second;
    }
}

void ScreenMask::SetLandMat(std::shared_ptr<Engine::Material> material) {
    landMat_ = std::move(material);
    SetLandParams();
}

// The textures may still be null when SetLandMat runs before Start, which is why Start calls this
// again once they exist. The land material is changed in place, not copied.
void ScreenMask::SetLandParams() {
    if (!landMat_) return;
    landMat_->SetRenderTexture("_ScreenTex", rtLandChannel);
    landMat_->SetRenderTexture("_DecorateTex", rtWater);
    landMat_->SetRenderTexture("_WaterMask", rtWaterMask);
}

bool ScreenMask::Keep(RenderTexture*& rt, Engine::Camera* layer, int width, int height) {
    // Never below 1 x 1, whatever the screen or maxWidth.
    width = std::max(1, width);
    // Clamping comes before the comparison: a working width of 1 halves to 0, and an unclamped 0
    // would never match the 1-pixel texture, so it would be replaced every frame.
    height = std::max(1, height);
    if (rt && rt->width == width && rt->height == height) return false;
    // The slot's own texture goes back: the one this effect took from the pool.
    RenderTexture::ReleaseTemporary(rt);
    rt = RenderTexture::GetTemporary(width, height, kDepth);
    // The camera must follow the swap, or it would go on drawing into a texture already given back
    // to the pool.
    if (layer) layer->targetRenderTexture = rt;
    return true;
}

void ScreenMask::Start() {
    cam = sceneObject()->GetComponent<Engine::Camera>();
    ComputeSize();
    Keep(rtMask, maskCam.get(), w / 2, h / 2);
    Keep(rtNeutralMask, neutralMaskCam.get(), w / 2, h / 2);
    Keep(rtWater, waterCam.get(), w, h);
    Keep(rtWaterMask, waterMaskCam.get(), w / 2, h / 2);
    Keep(rtLandChannel, landChannelCam.get(), w, h);
    if (mat) mat = mat->Copy();
    SetLandParams();
}

void ScreenMask::Update() {
    ComputeSize();
    Keep(rtMask, maskCam.get(), w / 2, h / 2);
    Keep(rtNeutralMask, neutralMaskCam.get(), w / 2, h / 2);
    Keep(rtWater, waterCam.get(), w, h);
    Keep(rtWaterMask, waterMaskCam.get(), w / 2, h / 2);
    // The land channel comes last and stands for all three land textures. They all derive from w
    // and h, so whenever the water or water mask is replaced this one is too, and by then the
    // others are already new.
    if (Keep(rtLandChannel, landChannelCam.get(), w, h)) SetLandParams();
    if (Engine::Camera* main = cam.get())
        for (Engine::Camera* layer :
             {maskCam.get(), waterCam.get(), waterMaskCam.get(), landChannelCam.get(), neutralMaskCam.get()})
            if (layer) layer->orthographicSize = main->orthographicSize;
}

void ScreenMask::OnRenderImage(RenderTexture* source, RenderTexture* destination) {
    // Without a material the image is copied through unchanged, so the camera still shows its
    // picture.
    if (!mat) {
        Engine::Graphics::Blit(source, destination);
        return;
    }
    // Set on every render, because Update may have replaced any of these textures since the last
    // one.
    mat->SetRenderTexture("_MaskTex", rtMask);
    mat->SetRenderTexture("_NeutralMaskTex", rtNeutralMask);
    mat->SetRenderTexture("_WaterTex", rtWater);
    mat->SetRenderTexture("_WaterMaskTex", rtWaterMask);
    Engine::Graphics::Blit(source, destination, mat.get());
}

void ScreenMask::OnDestroy() {
    // The pool's textures go back with the effect; the layer cameras stop drawing into them.
    for (auto [rt, layer] :
         {std::pair{&rtMask, maskCam.get()}, std::pair{&rtNeutralMask, neutralMaskCam.get()},
          std::pair{&rtWater, waterCam.get()}, std::pair{&rtWaterMask, waterMaskCam.get()},
          std::pair{&rtLandChannel, landChannelCam.get()}}) {
        // A camera that was pointed at some other target in the meantime is left alone.
        if (layer && layer->targetRenderTexture == *rt) layer->targetRenderTexture = nullptr;
        RenderTexture::ReleaseTemporary(*rt);
        *rt = nullptr;
    }
}

// The texture slots stay null in the clone, which takes its own in Start; copying the pointers
// would make both effects release the same textures. The land material stays shared, while mat is
// shared only until the clone's Start copies it.
std::shared_ptr<Engine::Component> ScreenMask::Clone() const {
    auto c = std::make_shared<ScreenMask>();
    c->mat = mat;
    c->maskCam = maskCam;
    c->waterCam = waterCam;
    c->waterMaskCam = waterMaskCam;
    c->landChannelCam = landChannelCam;
    c->neutralMaskCam = neutralMaskCam;
    c->maxWidth = maxWidth;
    c->landMat_ = landMat_;
    return c;
}

void SetMatScreenSize::Start() {
    auto* r = sceneObject()->GetComponent<Engine::Renderer>();
    if (!r) return;
    // The object's own instance of its material.
    mat = r->material();
}

void SetMatScreenSize::Update() {
    if (!mat) return;
    const int W = Engine::Screen::width(), H = Engine::Screen::height();
    // sw and sh start at 0, so the first frame with a real screen size writes both values; after
    // that the material is touched only on a change.
    if (W == sw && H == sh) return;
    mat->SetFloat("_ScreenWidth", static_cast<float>(W));
    mat->SetFloat("_ScreenHeight", static_cast<float>(H));
    sw = W;
    sh = H;
}

}  // namespace Zentho::ui
