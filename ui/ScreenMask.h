#pragma once
// The world map's compositing effect on its main camera: the five layer cameras render into temporary render
// textures kept at a working size derived from the screen (at most `maxWidth` on the long side), follow the
// main camera's zoom, and the main image is drawn through `mat` with those textures. The land material gets
// three of them. SetMatScreenSize tells its renderer's material the screen size. Main thread.

#include <memory>
#include <optional>
#include <utility>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/Camera.h"
#include "engine/render/ImageEffects.h"
#include "engine/render/Material.h"

namespace Zentho::ui {

class ScreenMask : public Engine::Component, public Engine::CameraRenderHooks {
  public:
    // Replaced by a private copy when the effect starts, so the shared material is never changed.
    std::shared_ptr<Engine::Material> mat;
    Engine::WeakRef<Engine::Camera> cam;
    Engine::WeakRef<Engine::Camera> maskCam, waterCam, waterMaskCam, landChannelCam, neutralMaskCam;
    Engine::RenderTexture* rtMask = nullptr;
    Engine::RenderTexture* rtWater = nullptr;
    Engine::RenderTexture* rtWaterMask = nullptr;
    Engine::RenderTexture* rtLandChannel = nullptr;
    Engine::RenderTexture* rtNeutralMask = nullptr;
    int w = 0, h = 0;
    int maxWidth = 1920;

    // Stores the land material and, when there is one, hands it the land-channel, water and water-mask
    // textures (whatever exists yet).
    void SetLandMat(std::shared_ptr<Engine::Material> material);
    const std::shared_ptr<Engine::Material>& landMat() const { return landMat_; }

    // The working size for a screen of width x height: the long side capped at `maxWidth`, the ratio kept
    // in single precision and rounded down. A zero or negative screen size gives none.
    static std::optional<std::pair<int, int>> WorkingSize(int width, int height, int maxWidth);

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    bool hasImageFilter() const override { return true; }
    void OnRenderImage(Engine::RenderTexture* source, Engine::RenderTexture* destination) override;
    std::shared_ptr<Engine::Component> Clone() const override;

  private:
    void ComputeSize();
    void SetLandParams();
    // Gives the slot's texture back to the pool and takes one of the wanted size when the size differs;
    // true when it was replaced.
    bool Keep(Engine::RenderTexture*& rt, Engine::Camera* layer, int width, int height);
    std::shared_ptr<Engine::Material> landMat_;
};

class SetMatScreenSize : public Engine::Component {
  public:
    int sw = 0, sh = 0;
    std::shared_ptr<Engine::Material> mat;
    void Start() override;
    void Update() override;
};

}  // namespace Zentho::ui
