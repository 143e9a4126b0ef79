#pragma once
// The UI image: a sprite drawn simple, sliced, tiled or filled; a filled image shows `fillAmount` of
// itself along its fill method.

#include <memory>

#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

namespace Engine {

class Image : public Graphic {
  public:
    enum class Type { Simple, Sliced, Tiled, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    float fillAmount = 1;
    std::shared_ptr<Sprite> sprite;
    float pixelsPerUnit = 100;

    bool hasBorder() const {
        if (!sprite) return false;
        Vec4 b = sprite->border();
        return b.x > 0 || b.y > 0 || b.z > 0 || b.w > 0;
    }

    std::shared_ptr<Component> Clone() const override {
        auto c = std::make_shared<Image>();
        CopyGraphicTo(*c);
        c->type = type;
        c->fillMethod = fillMethod;
        c->fillAmount = fillAmount;
        c->sprite = sprite;
        c->pixelsPerUnit = pixelsPerUnit;
        return c;
    }
};

}  // namespace Engine
