#pragma once
// The screen-compositing component's land material: it keeps the material and hands it the screen
// textures as "_ScreenTex", "_DecorateTex" and "_WaterMask". Main thread.

#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace Zentho::ui {

class ScreenMask : public Engine::Component {
  public:
    std::shared_ptr<Engine::Texture> screenTex;
    std::shared_ptr<Engine::Texture> decorateTex;
    std::shared_ptr<Engine::Texture> waterMask;

    void SetLandMat(std::shared_ptr<Engine::Material> material);
    const std::shared_ptr<Engine::Material>& landMat() const { return landMat_; }

  private:
    std::shared_ptr<Engine::Material> landMat_;
};

}  // namespace Zentho::ui
