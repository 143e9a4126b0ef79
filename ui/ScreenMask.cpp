#include "ui/ScreenMask.h"

namespace Zentho::ui {

void ScreenMask::SetLandMat(std::shared_ptr<Engine::Material> material) {
    landMat_ = std::move(material);
    if (!landMat_) return;
    landMat_->SetTexture("_ScreenTex", screenTex);
    landMat_->SetTexture("_DecorateTex", decorateTex);
    landMat_->SetTexture("_WaterMask", waterMask);
}

}  // namespace Zentho::ui
